import test from 'node:test';
import assert from 'node:assert/strict';
import {
  YUAN, XIA_ZHI, DONG_ZHI, JU_OF_TERM, isYang, yuanOfDay, termAt, termAfter,
  dayNoOfMs, zhirun, rijia, yuejia, nianjia,
} from '../../web/qimen/dingju.js';
import { utcMs, gregDayNo, civilAt } from '../../web/shared/calendar.js';
import { dayJiaziOf } from '../../web/shared/ganzhi.js';
import { TERMS, fullTermTable } from '../../web/shared/solar.js';

const TZ = 480;
const MIN = 60000;

// Qi Men day of a solstice read off its clock face (23:00 and later: next day).
function solsticesOf(from, to) {
  const out = [];
  for (let y = from; y <= to; y++) {
    for (const e of fullTermTable(y)) {
      const idx = TERMS.indexOf(e.name);
      if (idx !== XIA_ZHI && idx !== DONG_ZHI) continue;
      const c = civilAt(e.ms, TZ);
      out.push({ idx, ms: e.ms, day: gregDayNo(c.y, c.m, c.d) + (c.h >= 23 ? 1 : 0), h: c.h });
    }
  }
  return out;
}

const SOL = solsticesOf(1900, 2100);
const chaoOf = (s) => dayJiaziOf(s.day) % 15;
const startOf = (s) => s.day - chaoOf(s) + (chaoOf(s) >= 8 ? 15 : 0);

test('names and solstice indexes', () => {
  assert.deepEqual(YUAN, ['上元', '中元', '下元']);
  assert.equal(TERMS[XIA_ZHI], '夏至');
  assert.equal(TERMS[DONG_ZHI], '冬至');
});

test('isYang: yin from 夏至 through 大雪 only', () => {
  for (const [idx, yang] of [[8, true], [9, false], [20, false], [21, true], [0, true], [23, true], [15, false]]) {
    assert.equal(isYang(idx), yang, `term ${idx}`);
  }
  const yin = [...Array(24).keys()].filter((i) => !isYang(i));
  assert.deepEqual(yin, [9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]);
});

test('JU_OF_TERM: 上元 column and the steps to 中元 and 下元', () => {
  assert.equal(JU_OF_TERM.length, 24);
  assert.equal(JU_OF_TERM.map((r) => r[0]).join(''), '891345456987219765654123');
  // Within a term the yuan step six palaces forward under 阳遁 and three under 阴遁.
  JU_OF_TERM.forEach((row, i) => {
    const k = isYang(i) ? 6 : 3;
    assert.equal(row[1], ((row[0] - 1 + k) % 9) + 1, `term ${i} 中元`);
    assert.equal(row[2], ((row[1] - 1 + k) % 9) + 1, `term ${i} 下元`);
  });
});

test('yuanOfDay: 符头 and yuan', () => {
  for (const [d, fu, yuan] of [[0, 0, 0], [9, 5, 1], [14, 10, 2], [59, 55, 2], [15, 15, 0], [24, 20, 1]]) {
    assert.deepEqual(yuanOfDay(d), { fu, yuan }, `day ${d}`);
  }
  // 上元, 中元, 下元 in blocks of five days from 甲子, twelve blocks a cycle.
  const seq = [];
  for (let d = 0; d < 60; d += 5) seq.push(yuanOfDay(d).yuan);
  assert.deepEqual(seq, [0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2]);
});

test('termAt and termAfter around a term instant and across the new year', () => {
  const t = fullTermTable(2024);
  const lixia = t[6];
  assert.equal(lixia.name, '立夏');
  assert.deepEqual(termAt(lixia.ms), { ...lixia, index: 6 });
  assert.equal(termAt(lixia.ms - 1).name, '谷雨');
  assert.equal(termAt(lixia.ms - 1).index, 5);
  assert.deepEqual(termAfter(lixia.ms - 1), { ...lixia, index: 6 });
  assert.equal(termAfter(lixia.ms).name, '小满');
  // Early January lies in the table of the year before.
  const jan = termAt(utcMs(2025, 0, 2));
  assert.equal(jan.name, '冬至');
  assert.equal(jan.index, 21);
  assert.equal(jan.ms, t[21].ms);
  assert.equal(termAfter(utcMs(2025, 0, 2)).name, '小寒');
  // Late December asks the next year's table for the first term after it.
  const dz = fullTermTable(2024)[21];
  assert.equal(termAfter(dz.ms).name, '小寒');
});

test('the neighbouring years at the edges of the range are asked without throwing', () => {
  const early = termAt(utcMs(1, 0, 2));
  assert.equal(early.name, '冬至');
  assert.equal(new Date(early.ms).getUTCFullYear(), 0);
  const late = termAfter(utcMs(3000, 11, 31, 12));
  assert.equal(late.name, '小寒');
  assert.equal(new Date(late.ms).getUTCFullYear(), 3001);
  for (const dayNo of [gregDayNo(1, 1, 1), gregDayNo(1, 3, 1), gregDayNo(3000, 12, 31)]) {
    const z = zhirun(dayNo, TZ);
    assert.ok(z.termIdx >= 0 && z.termIdx < 24);
    const r = rijia(dayNo, TZ);
    assert.ok(r.ju >= 1 && r.ju <= 9);
  }
});

test('dayNoOfMs: from 23:00 on the clock of the zone the day is the next one', () => {
  const base = gregDayNo(2024, 12, 21);
  for (const [h, mi, tz, want] of [
    [22, 59, 480, base], [23, 0, 480, base + 1], [23, 30, 480, base + 1], [0, 0, 480, base],
    [23, 30, -300, base + 1], [12, 0, 0, base],
  ]) {
    const ms = utcMs(2024, 11, 21, h, mi) - tz * MIN;
    assert.equal(dayNoOfMs(ms, tz), want, `${h}:${mi} at ${tz}`);
  }
});

test('zhirun: each solstice starts its 上元 by its own 超神, with a leap block where the start moves past it', () => {
  let leaps = 0;
  for (let i = 1; i < SOL.length - 1; i++) {
    const s = SOL[i];
    const start = startOf(s);
    const at = zhirun(start, TZ);
    assert.deepEqual(at, { termIdx: s.idx, yuan: 0, run: false, fu: start }, `solstice ${i}`);
    const before = zhirun(start - 1, TZ);
    assert.equal(before.termIdx, (s.idx + 23) % 24);
    assert.equal(before.yuan, 2);
    const leap = chaoOf(s) >= 8 && chaoOf(SOL[i - 1]) < 8;
    assert.equal(before.run, leap, `leap before solstice ${i}`);
    if (leap) {
      leaps++;
      // The leap is a whole fifteen-day block repeating 芒种 or 大雪.
      assert.equal(zhirun(start - 15, TZ).run, true);
      assert.equal(zhirun(start - 16, TZ).run, false);
      assert.equal(zhirun(start - 16, TZ).termIdx, before.termIdx);
    }
  }
  assert.ok(leaps > 5, 'some leaps in two centuries');
});

test('zhirun: the yuan of a day is always the yuan of its own 符头', () => {
  const from = gregDayNo(1999, 1, 1);
  for (let n = from; n < from + 3 * 366; n++) {
    const z = zhirun(n, TZ);
    assert.equal(z.yuan, yuanOfDay(dayJiaziOf(n)).yuan, `day ${n}`);
    assert.ok(z.fu <= n && n < z.fu + 5);
    assert.equal(dayJiaziOf(z.fu) % 5, 0);
    if (z.run) assert.ok(z.termIdx === 8 || z.termIdx === 20);
  }
});

test('zhirun: 超神 7 uses the solstice row seven days early while 拆补 keeps the previous term', () => {
  const s = SOL.find((x) => chaoOf(x) === 7);
  assert.ok(s);
  const z = zhirun(s.day - 7, TZ);
  assert.equal(z.termIdx, s.idx);
  assert.equal(z.yuan, 0);
  assert.equal(isYang(z.termIdx), s.idx === DONG_ZHI);
  assert.equal(zhirun(s.day - 8, TZ).termIdx, s.idx - 1);
  const chaibu = termAt(s.ms - 3 * 86400000);
  assert.equal(chaibu.index, s.idx - 1);
  assert.notEqual(isYang(chaibu.index), isYang(z.termIdx));
});

test('zhirun: 超神 0 starts on the solstice day; 接气 half-years have twelve blocks and no leap', () => {
  const s = SOL.find((x) => chaoOf(x) === 0);
  assert.equal(zhirun(s.day, TZ).termIdx, s.idx);
  assert.equal(zhirun(s.day - 1, TZ).termIdx, s.idx - 1);
  const i = SOL.findIndex((x, k) => k > 0 && chaoOf(x) >= 8 && chaoOf(SOL[k - 1]) >= 8);
  assert.ok(i > 0);
  const a = startOf(SOL[i - 1]);
  const b = startOf(SOL[i]);
  assert.equal(b - a, 180);
  for (let n = a; n < b; n++) assert.equal(zhirun(n, TZ).run, false);
});

test('a solstice at 23:00 or later is counted on the next day', () => {
  const s = SOL.find((x) => x.h >= 23);
  assert.ok(s, 'a late-evening solstice exists');
  assert.equal(dayNoOfMs(s.ms, TZ), s.day);
  assert.equal(zhirun(startOf(s), TZ).termIdx, s.idx);
});

test('rijia: anchors on the nearest 甲子 of each solstice, sixty days a yuan', () => {
  let after = 0;
  for (let i = 1; i < SOL.length - 1; i++) {
    const s = SOL[i];
    const r = dayJiaziOf(s.day);
    const anchor = r <= 30 ? s.day - r : s.day + 60 - r;
    if (r > 30) after++;
    const yang = s.idx === DONG_ZHI;
    assert.deepEqual(rijia(anchor, TZ), { yang, yuan: 0, ju: yang ? 1 : 9, anchor });
    assert.notEqual(rijia(anchor - 1, TZ).anchor, anchor);
    const next = SOL[i + 1];
    const nr = dayJiaziOf(next.day);
    const nextAnchor = nr <= 30 ? next.day - nr : next.day + 60 - nr;
    for (const [k, ju] of (yang ? [[1, 7], [2, 4], [3, 1]] : [[1, 3], [2, 6], [3, 9]])) {
      if (anchor + 60 * k < nextAnchor) {
        const got = rijia(anchor + 60 * k, TZ);
        assert.equal(got.yuan, k % 3);
        assert.equal(got.ju, ju);
      }
    }
  }
  assert.ok(after > 0);
});

test('rijia: 31 days after a 甲子 anchors 29 days after; exactly 30 anchors before', () => {
  const s31 = SOL.find((x) => dayJiaziOf(x.day) === 31);
  assert.equal(rijia(s31.day + 29, TZ).anchor, s31.day + 29);
  assert.notEqual(rijia(s31.day, TZ).anchor, s31.day + 29);
  const s30 = SOL.find((x) => dayJiaziOf(x.day) === 30);
  assert.equal(rijia(s30.day, TZ).anchor, s30.day - 30);
});

test('yuejia: ju by the 符头 year, month pillar as starting pillar', () => {
  const at = (y, m, d) => utcMs(y, m - 1, d, 12) - TZ * MIN;
  for (const [y, yuan, ju] of [[2024, 2, 4], [2019, 0, 1], [2021, 0, 1], [2023, 0, 1], [2029, 1, 7]]) {
    const r = yuejia(at(y, 6, 1), y);
    assert.equal(r.yang, false);
    assert.equal(r.yuan, yuan, `${y}`);
    assert.equal(r.ju, ju, `${y}`);
  }
  assert.equal(yuejia(at(2023, 6, 1), 2023).fuYear, 35);
  const march = yuejia(at(2024, 3, 1), 2024);
  assert.equal(march.pillar, 2);
  assert.equal(march.fuYear, 40);
  // January 2024 is still 癸卯, whose 符头 is 己亥.
  assert.equal(yuejia(at(2024, 1, 15), 2024).ju, 1);
});

test('nianjia: 180-year cycle of yuan from 1864, changing at 立春', () => {
  const lc1984 = fullTermTable(1984)[0].ms;
  const lc2044 = fullTermTable(2044)[0].ms;
  assert.deepEqual(nianjia(lc1984 + MIN, 1984), { yang: false, yuan: 2, ju: 7, pillar: 0, year: 1984 });
  assert.equal(nianjia(lc2044 - MIN, 2044).ju, 7);
  assert.equal(nianjia(lc2044 + MIN, 2044).ju, 1);
  const jan = nianjia(utcMs(1984, 0, 15) - TZ * MIN, 1984);
  assert.equal(jan.year, 1983);
  assert.equal(jan.yuan, 1);
  assert.equal(jan.ju, 4);
  const mid = (y) => utcMs(y, 5, 1) - TZ * MIN;
  for (const [y, yuan] of [[1864, 0], [1923, 0], [1924, 1], [1983, 1], [2043, 2], [2044, 0], [1863, 2], [1684, 0], [1683, 2]]) {
    assert.equal(nianjia(mid(y), y).yuan, yuan, `${y}`);
  }
});
