import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  GU_END_MS, NEW_MOON_FIX, bjDay, dayNo, dayStartMs, ymdOf, phaseMs, newMoonDay, lunationOf,
  suiOf, lunarOf, phaseOn, dayName, monthName, MONTH_NAME,
} from '../../web/shared/lunar.js';
import { civilAt, utcMs } from '../../web/shared/calendar.js';

const lunarText = (y, m, d) => {
  const l = lunarOf(dayNo(y, m, d));
  return `${l.year} ${l.monthName}${l.dayName}`;
};
const at8 = (ms) => {
  const c = civilAt(ms, 480);
  return `${c.y}-${String(c.m).padStart(2, '0')}-${String(c.d).padStart(2, '0')} ${String(c.h).padStart(2, '0')}:${String(c.mi).padStart(2, '0')}`;
};

test('lunar dates of known days', () => {
  const cases = [
    [[2024, 2, 10], '2024 正月初一'],
    [[2024, 2, 9], '2023 腊月三十'],
    [[2026, 2, 17], '2026 正月初一'],
    [[2023, 3, 22], '2023 闰二月初一'],
    [[2033, 12, 22], '2033 闰冬月初一'],
    [[1906, 4, 24], '1906 四月初一'],
    [[1906, 4, 23], '1906 三月三十'],
    [[2057, 9, 29], '2057 九月初一'],
    [[2057, 9, 28], '2057 八月三十'],
  ];
  for (const [ymd, want] of cases) assert.equal(lunarText(...ymd), want, ymd.join('-'));
});

test('leap months of known years', () => {
  const leapOf = (y) => suiOf(y).filter((m) => m.leap).map((m) => monthName(m.num, true));
  assert.equal(suiOf(2023).length, 13);
  assert.deepEqual(leapOf(2023), ['闰二月']);
  assert.deepEqual(leapOf(2020), ['闰四月']);
  assert.deepEqual(leapOf(2025), ['闰六月']);
  assert.deepEqual(leapOf(1984), ['闰十月']);
  assert.equal(suiOf(2034).length, 13);
  assert.deepEqual(leapOf(2034), ['闰冬月']);
  assert.equal(suiOf(2033).length, 12);
  assert.deepEqual(leapOf(2033), []);
});

test('the two corrected lunations', () => {
  assert.deepEqual({ ...NEW_MOON_FIX }, { '-1159': 1, 714: 1 });
  assert.equal(newMoonDay(-1159), dayNo(1906, 4, 24));
  assert.equal(newMoonDay(714), dayNo(2057, 9, 29));
});

test('month starts on local mean time before 1929', () => {
  for (const [y, m, d] of [[1914, 11, 17], [1916, 2, 3], [1920, 11, 10]]) {
    const l = lunarOf(dayNo(y, m, d));
    assert.equal(l.day, 1, `${y}-${m}-${d}`);
  }
});

test('China clock switches from local mean time to UTC+8 at 1929', () => {
  const switchMs = utcMs(1928, 11, 31, 16);
  assert.equal(bjDay(switchMs), dayNo(1929, 1, 1));
  assert.equal(bjDay(switchMs - 1), dayNo(1928, 12, 31));
  assert.equal(dayStartMs(dayNo(1929, 1, 1)), switchMs);
  assert.equal(dayStartMs(dayNo(1928, 12, 31)), utcMs(1928, 11, 30, 16, 14, 20));
  assert.ok(Math.abs(GU_END_MS - utcMs(1645, 8, 13, 22, 14)) < 60000);
});

test('phases', () => {
  const nm = phaseOn(dayNo(2024, 2, 10));
  assert.equal(nm.kind, '朔');
  assert.equal(at8(nm.ms), '2024-02-10 06:59');
  const fm = phaseOn(dayNo(2024, 2, 24));
  assert.equal(fm.kind, '望');
  assert.equal(at8(fm.ms), '2024-02-24 20:30');
  assert.equal(phaseOn(dayNo(2024, 2, 15)), null);
  // Meeus' example lunation: k = -283, 1977-02-18 03:37:42 TD.
  const jde = phaseMs(-283) / 86400000 + 2440587.5;
  assert.ok(Math.abs(jde - 2443192.65118) < 0.001 + 50 / 86400);
});

test('day and month names', () => {
  const names = { 1: '初一', 9: '初九', 10: '初十', 11: '十一', 19: '十九', 20: '二十', 21: '廿一', 29: '廿九', 30: '三十' };
  for (const [d, want] of Object.entries(names)) assert.equal(dayName(Number(d)), want);
  assert.equal(monthName(11, true), '闰冬月');
  assert.equal(monthName(1, false), '正月');
  assert.equal(monthName(12, false), '腊月');
  assert.equal(MONTH_NAME.length, 12);
});

test('dayNo fixes the gap and reads month 13 as January of the next year', () => {
  assert.equal(dayNo(1582, 10, 10), dayNo(1582, 10, 15));
  assert.equal(dayNo(2024, 13, 1), dayNo(2025, 1, 1));
  assert.deepEqual(ymdOf(dayNo(1582, 10, 4)), { y: 1582, m: 10, d: 4 });
});

test('the 建丑 eras rename months and end with a leap 冬月', () => {
  // Inside the span the 腊月 of the modern count opens the year as 正月.
  for (const y of [10, 15, 20, 238]) {
    const nums = suiOf(y).filter((m) => !m.leap).map((m) => m.num);
    assert.equal(nums[0], 12, `sui ${y} starts with the renamed 冬月`);
  }
  const endDays = [1729794 - 2440588, 1808699 - 2440588];
  for (const end of endDays) {
    const l = lunarOf(end);
    assert.equal(l.day, 1);
    assert.equal(l.leap, true);
    assert.equal(l.month, 11);
  }
});

test('lunation of a day brackets it', () => {
  for (const n of [-700000, -141427, 0, 19000, 376000]) {
    const k = lunationOf(n);
    assert.ok(newMoonDay(k) <= n && n < newMoonDay(k + 1), String(n));
  }
});

const JINGCHU_START = 1807724 - 2440588;
const ERA_ENDS = [1729794 - 2440588, 1808699 - 2440588];

test('every sui from 1 to 3000 tiles its days with 12 or 13 months', () => {
  let prevEnd = null;
  for (let y = 1; y <= 3001; y++) {
    const months = suiOf(y);
    assert.ok(months.length === 12 || months.length === 13, `sui ${y}: ${months.length}`);
    // The leap 冬月 where the old numbering returned (years 24 and 240) is the
    // era's own extra month, not the leap month of the sui.
    const leaps = months.filter((m) => m.leap && !ERA_ENDS.includes(m.start)).length;
    assert.equal(leaps, months.length === 13 ? 1 : 0, `sui ${y}`);
    for (let i = 0; i < months.length; i++) {
      const m = months[i];
      // Where the issued calendar changed method in 237 (the month renamed 四月
      // opens the new table), the month before it is 28 days long.
      const seam = m.start + m.days === JINGCHU_START;
      assert.ok(m.days === 29 || m.days === 30 || (seam && m.days === 28), `sui ${y} month ${i}: ${m.days}`);
      if (i > 0) assert.equal(m.start, months[i - 1].start + months[i - 1].days);
    }
    if (prevEnd !== null) assert.equal(months[0].start, prevEnd, `sui ${y} joins the one before`);
    const last = months.at(-1);
    prevEnd = last.start + last.days;
  }
});

test('every day of the range has a lunar date', () => {
  const first = dayNo(1, 1, 1), last = dayNo(3000, 12, 31);
  for (let n = first; n <= last; n += 1) {
    if (lunarOf(n) === null) assert.fail(`no lunar date for day ${n}`);
  }
});

test('a day the calendar cannot place gives null, never an error', () => {
  const cases = [
    ['NaN', NaN], ['undefined', undefined], ['text', '甲子'], ['a number as text', '20000'],
    ['a fraction', 20000.5], ['Infinity', Infinity],
    ['the day before the first sui', dayNo(0, 12, 14)], ['the day after the last sui', dayNo(3001, 12, 7)],
    ['a year past the last sui', dayNo(3002, 6, 1)], ['a year before the first', dayNo(-1, 6, 1)],
    ['a day past the date range', 1e9], ['a day before it', -1e9],
  ];
  for (const [what, n] of cases) assert.equal(lunarOf(n), null, what);
});

test('the civil range is placed to its edges and past them, as far as its sui run', () => {
  const cases = [
    [[0, 12, 15], '0 冬月初一', 'the first day of the first sui'],
    [[0, 12, 31], '0 冬月十七', 'the last day of year 0'],
    [[1, 1, 1], '0 冬月十八', 'the first day of the range'],
    [[3000, 12, 31], '3000 冬月十四', 'the last day of the range'],
    [[3001, 1, 1], '3000 冬月十五', 'the day after it, where a next-day 子 hour lands'],
    [[3001, 12, 6], '3001 十月三十', 'the last day of the last sui'],
  ];
  for (const [ymd, want, what] of cases) assert.equal(lunarText(...ymd), want, what);
  assert.equal(suiOf(1)[0].start, dayNo(0, 12, 15));
  const last = suiOf(3001).at(-1);
  assert.equal(last.start + last.days, dayNo(3001, 12, 7));
});
