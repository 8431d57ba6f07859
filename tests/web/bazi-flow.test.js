// The natal tab's flow moves and luck, driven the way the page drives them:
// flowOf gives the state, a move gives the next selection.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { flowOf } from '../../web/bazi/view.js';
import { dayun, dayunOrder } from '../../web/bazi/dayun.js';
import { paipan } from '../../web/bazi/bazi.js';
import { luckOf, guessesOf, selOfYear, MOVES } from '../../web/bazi/flow.js';
import { benOfRecord, benOfLink, keptBen, readBen } from '../../web/bazi/state.js';
import { clockDate, gregDayNo } from '../../web/shared/calendar.js';

const BIRTH = clockDate(1990, 4, 12, 8, 30);
const NOW = Date.UTC(2026, 11, 13, 1, 0);
const TZ = 480;
const LUCK = dayun(BIRTH, TZ, 1);

const state = (luck, sel) => flowOf(luck, sel, 1, NOW, TZ);

/** Moves `kind` n times from `sel`; the states passed through, the first included. */
function walk(luck, sel, kind, dir, n) {
  let f = state(luck, sel);
  const seen = [f];
  for (let i = 0; i < n; i++) {
    const next = MOVES[kind](f, dir);
    assert.ok(next, `${kind} move ${i} stopped`);
    f = state(luck, next);
    seen.push(f);
  }
  return seen;
}

const hourAt = (f) => f.hours[f.hour].at;
const dayNo = (f) => {
  const d = f.ri.days[f.day];
  return gregDayNo(d.y, d.m + 1, d.d);
};

test('hours walk shichen by shichen across a jie; the jie shichen stands in both months; back retraces', () => {
  // Two days before the end of 2030's 寅 month, at 子.
  const start = state(LUCK, { year: 2030, month: 0, step: null, day: null, hour: null });
  const sel = { ...start.sel, day: start.ri.days.length - 2, hour: 0 };
  const fwd = walk(LUCK, sel, 'hour', 1, 40);
  assert.equal(fwd.at(-1).sel.month, 1);
  let splits = 0;
  for (let i = 1; i < fwd.length; i++) {
    const [a, b] = [fwd[i - 1], fwd[i]];
    assert.ok(hourAt(b) > hourAt(a), `hour ${i} goes forward`);
    assert.ok(hourAt(b) - hourAt(a) <= 2 * 3600000, `hour ${i} skips nothing`);
    const dj = (b.cols[4].jiazi - a.cols[4].jiazi + 60) % 60;
    if (b.sel.month !== a.sel.month) {
      splits++;
      assert.equal(dj, 0, 'the shichen of the jie again, in the new month');
    } else {
      assert.equal(dj, 1, `hour pillar ${i} is the next jiazi`);
    }
  }
  assert.equal(splits, 1);

  const back = walk(LUCK, fwd.at(-1).sel, 'hour', -1, 40);
  assert.deepEqual(back.map(hourAt).reverse(), fwd.map(hourAt));
});

test('days walk one civil day at a time across months, the jie day once; back retraces', () => {
  const start = state(LUCK, { year: 2030, month: 11, step: null, day: null, hour: null });
  const sel = { ...start.sel, day: start.ri.days.length - 3 };
  const fwd = walk(LUCK, sel, 'day', 1, 6);
  assert.deepEqual(fwd.map((f) => f.sel.year * 12 + f.sel.month).filter((v, i, a) => a.indexOf(v) === i).length, 2);
  for (let i = 1; i < fwd.length; i++) {
    assert.equal(dayNo(fwd[i]) - dayNo(fwd[i - 1]), 1, `day ${i}`);
    assert.equal((fwd[i].cols[3].jiazi - fwd[i - 1].cols[3].jiazi + 60) % 60, 1, `day pillar ${i}`);
  }
  const back = walk(LUCK, fwd.at(-1).sel, 'day', -1, 6);
  assert.deepEqual(back.map(dayNo).reverse(), fwd.map(dayNo));
});

test('months and years carry the luck step with them and stop at the charted range', () => {
  const cases = [
    // [selection, kind, dir, year, month, step]
    [{ year: 1997, month: 11, step: 0 }, 'month', 1, 1998, 0, 1],
    [{ year: 1998, month: 0, step: 1 }, 'month', -1, 1997, 11, 0],
    [{ year: 2007, month: 5, step: 1 }, 'year', 1, 2008, 5, 2],
    [{ year: 2026, month: 3, step: 3 }, 'month', 1, 2026, 4, 3],
  ];
  for (const [s, kind, dir, year, month, step] of cases) {
    const sel = MOVES[kind](state(LUCK, { ...s, day: 4, hour: 3 }), dir);
    assert.deepEqual(sel, { year, month, step, day: null, hour: null }, `${kind} ${dir} from ${s.year}/${s.month}`);
  }
  assert.equal(MOVES.year(state(LUCK, { year: 2999, month: 0, step: null }), 1), null);
  assert.equal(MOVES.year(state(LUCK, { year: 2998, month: 0, step: null }), 1).year, 2999);
  assert.equal(MOVES.month(state(LUCK, { year: 2999, month: 11, step: null }), 1), null);
  assert.equal(MOVES.month(state(LUCK, { year: 1, month: 0, step: null }), -1), null);
});

test('luck steps: into the first from before birth, back into the last from beyond, out of range is no move; a typed chart keeps its year', () => {
  const first = MOVES.step(state(LUCK, { year: 1985, month: 4, step: null }), 1);
  assert.deepEqual(first, { year: 1990, month: 4, step: 0, day: null, hour: null });
  const into = MOVES.step(state(LUCK, { year: 1995, month: 4, step: 0 }), 1);
  assert.deepEqual(into, { year: 1998, month: 4, step: 1, day: null, hour: null });
  assert.equal(MOVES.step(state(LUCK, { year: 1995, month: 4, step: 0 }), -1), null);
  assert.equal(MOVES.step(state(LUCK, { year: 2090, month: 4, step: 10 }), 1), null);
  const late = MOVES.step(state(LUCK, { year: 2200, month: 0, step: null }), -1);
  assert.deepEqual([late.step, late.year], [10, LUCK.steps[10].from]);

  const typed = dayunOrder(6, 17, 1);
  assert.deepEqual(MOVES.step(state(typed, { year: 2026, month: 2, step: null }), 1), { year: 2026, month: 2, step: 0, day: null, hour: null });
  assert.equal(MOVES.step(state(typed, { year: 2026, month: 2, step: null }), -1), null);
  assert.equal(MOVES.step(state(typed, { year: 2026, month: 2, step: 3 }), 1).year, 2026);
});

test('a typed chart borrows the last guessed birth not after now, or the one picked', () => {
  const ben = { pillars: paipan(BIRTH, 1, TZ).pillars.map((p) => ({ gan: p.gan, zhi: p.zhi })), sex: 1, birth: null };
  const list = guessesOf(ben.pillars);
  const mine = list.findIndex((d) => d.getTime() === clockDate(1990, 4, 12, 8).getTime());
  assert.ok(mine >= 0, 'the birth itself is among the guesses');
  const now = clockDate(2026, 11, 13, 9);
  const last = list.reduce((k, d, i) => (d <= now ? i : k), -1);
  const r = luckOf(ben, null, now);
  assert.equal(r.guessIdx, last);
  assert.deepEqual(r.luck.guess, { list, idx: last });
  assert.equal(luckOf(ben, mine, now).luck.start.years, 8);
  assert.equal(luckOf(ben, list.length, clockDate(1800, 0, 1)).guessIdx, 0);
  // A chart with a birth ignores guesses.
  const born = { ...ben, birth: { year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: TZ } };
  assert.deepEqual(luckOf(born, 3, now), { luck: LUCK, guessIdx: 3 });
  assert.deepEqual(selOfYear(LUCK, 2030), { year: 2030, month: 0, step: 4, day: null, hour: null });
});

test('a natal chart from a record or a link is kept and read back as it was', () => {
  const birth = { year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: TZ };
  const fromRecord = benOfRecord({ id: 'a', name: 'x', sex: 0, type: 'birth', ...birth });
  assert.deepEqual(fromRecord.pillars.map((p) => p.gan + p.zhi), ['庚午', '辛巳', '丁丑', '甲辰']);
  assert.deepEqual(readBen(keptBen(fromRecord)), fromRecord);
  const typed = benOfRecord({ id: 'b', name: '', sex: 1, type: 'pillars', pillars: ['甲子', '丙寅', '戊辰', '庚申'] });
  assert.deepEqual(readBen(keptBen(typed)), typed);

  const link = benOfLink({ type: 'birth', clock: { year: 1990, month: 5, day: 12, hour: 8, minute: 30 }, tz: TZ, sex: null });
  assert.deepEqual(link.pillars, fromRecord.pillars);
  assert.equal(link.sex, null);
  assert.deepEqual(link.birth, birth);
});
