import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dayNo, ymdOf } from '../../web/ganzhili/almanac.js';
import { FIRST_DAY, LAST_DAY } from '../../web/ganzhili/view.js';
import {
  createState, choose, flipTarget, jumpTarget, keyTarget, wheelSteps, fieldNumber, todayOf, clampDay,
} from '../../web/ganzhili/state.js';
import { clockDate } from '../../web/shared/calendar.js';
import { ringMarkup, branchAngle, termAngle, ringPoint } from '../../web/ganzhili/ring.js';

const ymd = (n) => { const c = ymdOf(n); return `${c.y}-${c.m}-${c.d}`; };
const at = (y, m, d, today = dayNo(2026, 3, 15)) => createState(today, { date: { year: y, month: m, day: d } });

test('today is the wall-clock date of the machine, whatever its zone', () => {
  assert.equal(todayOf(clockDate(2026, 2, 15, 23, 59)), dayNo(2026, 3, 15));
  assert.equal(todayOf(clockDate(2026, 0, 1, 0, 0)), dayNo(2026, 1, 1));
});

test('a state opens on the linked day, else on today', () => {
  const today = dayNo(2026, 3, 15);
  const plain = createState(today);
  assert.deepEqual([plain.sel, plain.view, plain.linked], [today, { y: 2026, m: 3 }, null]);
  const linked = at(2026, 10, 29);
  assert.equal(ymd(linked.sel), '2026-10-29');
  assert.deepEqual(linked.view, { y: 2026, m: 10 });
});

test('choosing another day drops the link and says whether the month turned', () => {
  const s = at(2026, 10, 29);
  assert.deepEqual(choose(s, s.sel), { unlink: false, turned: false });
  assert.ok(s.linked);
  assert.deepEqual(choose(s, s.sel + 3), { unlink: true, turned: true });
  assert.equal(s.linked, null);
  assert.deepEqual(s.view, { y: 2026, m: 11 });
  assert.deepEqual(choose(s, s.sel + 1), { unlink: false, turned: false });
  choose(s, FIRST_DAY - 10);
  assert.equal(s.sel, FIRST_DAY);
  assert.equal(clampDay(LAST_DAY + 1), LAST_DAY);
});

test('a month turn keeps the day of the month, or takes the month\'s last day', () => {
  const cases = [
    [[2024, 1, 31], 1, '2024-2-29'],
    [[2023, 1, 31], 1, '2023-2-28'],
    [[1500, 1, 31], 1, '1500-2-29'],   // Julian leap year
    [[2024, 12, 15], 1, '2025-1-15'],
    [[2024, 1, 15], -1, '2023-12-15'],
    [[1582, 9, 30], 1, '1582-10-30'],
    [[1582, 11, 10], -1, '1582-10-15'], // the gap falls on the 15th
    [[1582, 9, 4], 1, '1582-10-4'],
    [[1, 2, 3], -1, '1-1-3'],
  ];
  for (const [[y, m, d], dir, want] of cases) assert.equal(ymd(flipTarget(at(y, m, d), dir)), want, `${y}-${m}-${d} ${dir}`);
  assert.equal(flipTarget(at(1, 1, 5), -1), null);
  assert.equal(flipTarget(at(3000, 12, 5), 1), null);
});

test('a jump clamps the year and the month', () => {
  const s = at(2024, 1, 31);
  assert.equal(ymd(jumpTarget(s, 0, 1)), '1-1-31');
  assert.equal(ymd(jumpTarget(s, 5000, 1)), '3000-1-31');
  assert.equal(ymd(jumpTarget(s, 2024, 13)), '2024-12-31');
  assert.equal(ymd(jumpTarget(s, 2024, 0)), '2024-1-31');
  assert.equal(ymd(jumpTarget(s, 2023, 2)), '2023-2-28');
});

test('grid keys move by days, weeks and months, and Home goes to today', () => {
  const s = at(2024, 2, 27);
  assert.equal(ymd(keyTarget(s, 'ArrowLeft')), '2024-2-26');
  assert.equal(ymd(keyTarget(s, 'ArrowRight')), '2024-2-28');
  assert.equal(ymd(keyTarget(s, 'ArrowUp')), '2024-2-20');
  assert.equal(ymd(keyTarget(s, 'ArrowDown')), '2024-3-5');
  assert.equal(ymd(keyTarget(s, 'PageUp')), '2024-1-27');
  assert.equal(ymd(keyTarget(s, 'PageDown')), '2024-3-27');
  assert.equal(ymd(keyTarget(s, 'Home')), '2026-3-15');
  assert.equal(keyTarget(s, 'a'), null);
  // ArrowDown from the last week turns the month; across the gap the days run on.
  assert.deepEqual(choose(s, keyTarget(s, 'ArrowDown')).turned, true);
  const gap = at(1582, 10, 4);
  assert.equal(ymd(keyTarget(gap, 'ArrowRight')), '1582-10-15');
  assert.equal(ymd(keyTarget(at(3000, 12, 31), 'PageDown')), '3000-12-31');
});

test('wheel deltas add up to whole steps; down is forward', () => {
  let r = wheelSteps(0, 39, 40);
  assert.deepEqual(r, { acc: 39, steps: 0 });
  r = wheelSteps(r.acc, 1, 40);
  assert.deepEqual(r, { acc: 0, steps: 1 });
  assert.deepEqual(wheelSteps(0, 120, 40), { acc: 0, steps: 3 });
  assert.deepEqual(wheelSteps(10, -90, 40), { acc: 0, steps: -2 });
});

test('a field commits whole numbers only', () => {
  assert.equal(fieldNumber('0'), 0);
  assert.equal(fieldNumber(' 13 '), 13);
  assert.equal(fieldNumber(''), null);
  assert.equal(fieldNumber('1a'), null);
});

test('the ring: branches clockwise from 子 at the top, terms turned one and a half branches', () => {
  const svg = ringMarkup();
  assert.deepEqual([...svg.matchAll(/<circle [^>]*r="(\d+)"/g)].map((m) => Number(m[1])), [182, 146, 100]);
  const texts = new Map([...svg.matchAll(/<text x="([-\d.]+)" y="([-\d.]+)" font-size="(\d+)"[^>]*?(?: transform="rotate\(([-\d.]+)[^"]*")?>([^<]+)<\/text>/g)]
    .map((m) => [m[5], { x: Number(m[1]), y: Number(m[2]), size: Number(m[3]), rot: m[4] === undefined ? null : Number(m[4]) }]));
  assert.equal(texts.size, 12 + 24 + 4);
  const near = (t, [x, y]) => Math.abs(t.x - x) < 0.01 && Math.abs(t.y - y) < 0.01;
  assert.ok(near(texts.get('子'), [200, 77]));
  assert.ok(near(texts.get('卯'), [323, 200]));
  assert.ok(near(texts.get('午'), [200, 323]));
  assert.ok(near(texts.get('冬至'), [200, 36]));
  assert.ok(near(texts.get('春分'), [364, 200]));
  assert.ok(near(texts.get('夏至'), [200, 364]));
  assert.ok(near(texts.get('朔'), [200, 138]));
  assert.ok(near(texts.get('望'), [200, 262]));
  // 立春 stands north-east, between 丑 and 寅, turned by 45°.
  const lichun = texts.get('立春');
  assert.ok(lichun.x > 200 && lichun.y < 200);
  assert.equal(lichun.rot, 45);
  assert.equal(texts.get('冬至').rot, 360);
  assert.equal(texts.get('子').size, 18);
  assert.equal(texts.get('立春').size, 11);
  assert.ok(Math.abs(termAngle(21) - branchAngle(0) - 2 * Math.PI) < 1e-9);
  assert.deepEqual(ringPoint(0, 0), [200, 200]);
});
