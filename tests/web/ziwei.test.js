import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  paipan, majorStars, lifeBody, relatedPalaces, PALACE_NAMES, MAJOR_STARS, SIHUA, YEAR_MIN, YEAR_MAX,
} from '../../web/ziwei/ziwei.js';
import { BRIGHTNESS } from '../../web/ziwei/data.js';
import { civilDaysIn, civilDayNo } from '../../web/shared/calendar.js';
import { lunarOf } from '../../web/shared/lunar.js';

const BAD = `请填写有效生辰（${YEAR_MIN}–${YEAR_MAX} 年）`;
const starsOf = (chart, list) => chart.palaces.flatMap((p) => p[list].map((s) => ({ ...s, at: p.index })));
const where = (chart, name) => starsOf(chart, 'major').concat(starsOf(chart, 'minor'), starsOf(chart, 'extra')).find((s) => s.name === name).at;

// A small seeded generator keeps the random births repeatable.
function births(count, seed = 7) {
  let s = seed;
  const next = () => { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648; };
  const out = [];
  while (out.length < count) {
    const year = 1 + Math.floor(next() * 3000);
    const month = 1 + Math.floor(next() * 12);
    const day = 1 + Math.floor(next() * civilDaysIn(year, month));
    if (civilDayNo(year, month, day) === null) continue;
    out.push({
      year, month, day, hour: Math.floor(next() * 24), minute: Math.floor(next() * 60),
      gender: next() < 0.5 ? '男' : '女', leapRule: next() < 0.5 ? 'split' : 'same', ziRule: next() < 0.5 ? 'next' : 'same',
    });
  }
  return out;
}

test('bad births are refused with the one message', () => {
  const ok = { year: 1990, month: 5, day: 20, hour: 10 };
  const bad = [
    {}, { ...ok, year: 0 }, { ...ok, year: 3001 }, { ...ok, year: 1990.5 }, { ...ok, month: 13 }, { ...ok, day: 32 },
    { ...ok, hour: 24 }, { ...ok, minute: 60 }, { ...ok, gender: 'x' }, { ...ok, leapRule: 'x' }, { ...ok, ziRule: 'x' },
    { year: 1582, month: 10, day: 10, hour: 1 }, { year: 1700, month: 2, day: 29, hour: 1 }, { ...ok, hour: '10' },
  ];
  for (const b of bad) assert.throws(() => paipan(b), (e) => e instanceof RangeError && e.message === BAD, JSON.stringify(b));
  assert.doesNotThrow(() => paipan({ year: 1500, month: 2, day: 29, hour: 1 }));
  assert.throws(() => relatedPalaces(12), { message: '宫位须为 0–11' });
  assert.throws(() => relatedPalaces(1.5), { message: '宫位须为 0–11' });
});

test('23:30 follows the zi rule; 0:30 is 子 of its own day', () => {
  const next = paipan({ year: 2024, month: 3, day: 10, hour: 23, minute: 30 });
  const same = paipan({ year: 2024, month: 3, day: 10, hour: 23, minute: 30, ziRule: 'same' });
  const own = lunarOf(civilDayNo(2024, 3, 10));
  const after = lunarOf(civilDayNo(2024, 3, 11));
  assert.equal(next.lunar.day, after.day);
  assert.equal(same.lunar.day, own.day);
  assert.equal(next.time, '子时');
  assert.equal(same.time, '子时');
  for (const ziRule of ['next', 'same']) {
    const c = paipan({ year: 2024, month: 3, day: 10, hour: 0, minute: 30, ziRule });
    assert.equal(c.lunar.day, own.day);
    assert.equal(c.hourIndex, 0);
  }
});

test('the first and last hours of the range chart under both 子 rules', () => {
  // 3000-12-31 from 23:00 under the next-day rule takes the lunar date of 3001-01-01.
  const cases = [
    [{ year: 1, month: 1, day: 1, hour: 0, minute: 0 }, 'next', '0 冬月十八'],
    [{ year: 1, month: 1, day: 1, hour: 0, minute: 0 }, 'same', '0 冬月十八'],
    [{ year: 3000, month: 12, day: 31, hour: 23, minute: 30 }, 'next', '3000 冬月十五'],
    [{ year: 3000, month: 12, day: 31, hour: 23, minute: 59 }, 'next', '3000 冬月十五'],
    [{ year: 3000, month: 12, day: 31, hour: 23, minute: 59 }, 'same', '3000 冬月十四'],
  ];
  for (const [b, ziRule, want] of cases) {
    const c = paipan({ ...b, ziRule });
    assert.equal(`${c.lunar.year} ${c.lunar.monthName}${c.lunar.dayName}`, want, `${JSON.stringify(b)} ${ziRule}`);
    assert.equal(c.time, '子时');
  }
});

test('leap months: split at day 16, same keeps the repeated month', () => {
  // 2023-03-22 opens the leap second month; day 16 of it is 2023-04-06.
  const day15 = { year: 2023, month: 4, day: 5, hour: 8 };
  const day16 = { year: 2023, month: 4, day: 6, hour: 8 };
  assert.equal(paipan(day15).birthMonth, 2);
  assert.equal(paipan({ ...day15, leapRule: 'same' }).birthMonth, 2);
  assert.equal(paipan(day16).birthMonth, 3);
  assert.equal(paipan({ ...day16, leapRule: 'same' }).birthMonth, 2);
  // The day stars count the real lunar day (16) under both rules.
  for (const c of [paipan(day16), paipan({ ...day16, leapRule: 'same' })]) {
    assert.equal(c.lunar.day, 16);
    const d = c.lunar.day;
    assert.equal(where(c, '三台'), (where(c, '左辅') + d - 1) % 12);
    assert.equal(where(c, '八座'), (where(c, '右弼') - (d - 1) + 24) % 12);
    assert.equal(where(c, '恩光'), (where(c, '文昌') + d - 2) % 12);
    assert.equal(where(c, '天贵'), (where(c, '文曲') + d - 2) % 12);
  }
});

test('month 13 places like the first month', () => {
  assert.deepEqual(lifeBody(13, 5), lifeBody(1, 5));
});

test('紫微 from day and bureau', () => {
  // Day 1 in 火六局: supplement 5 (odd), so five back from 寅 gives 酉.
  // 1990-01-27 is the first day of the first lunar month; at 02:00 its chart is 火六局.
  const bureau6 = paipan({ year: 1990, month: 1, day: 27, hour: 2, gender: '男' });
  assert.deepEqual([bureau6.bureau.number, bureau6.lunar.day], [6, 1]);
  assert.equal(where(bureau6, '紫微'), 9);
  // A day divisible by the bureau needs no supplement: 寅 + q − 1.
  for (const c of births(300).map((b) => paipan(b))) {
    if (c.lunar.day % c.bureau.number === 0) assert.equal(where(c, '紫微'), (2 + c.lunar.day / c.bureau.number - 1) % 12);
  }
});

test('gap days and year 0', () => {
  const a = paipan({ year: 1582, month: 10, day: 4, hour: 12 });
  const b = paipan({ year: 1582, month: 10, day: 15, hour: 12 });
  assert.equal(civilDayNo(1582, 10, 15) - civilDayNo(1582, 10, 4), 1);
  assert.ok(a.lunar.day + 1 === b.lunar.day || b.lunar.day === 1);
  const y0 = paipan({ year: 1, month: 1, day: 5, hour: 12 });
  assert.equal(y0.lunar.year, 0);
  assert.equal(y0.yearGanzhi, '庚申');
});

test('properties of many random births', () => {
  for (const b of births(1500)) {
    const c = paipan(b);
    const major = starsOf(c, 'major'), minor = starsOf(c, 'minor'), extra = starsOf(c, 'extra');
    assert.equal(major.length, 14);
    assert.equal(minor.length, 14);
    assert.equal(extra.length, 38);
    assert.equal(new Set(major.concat(minor, extra).map((s) => s.name)).size, 66);
    assert.equal(c.palaces.filter((p) => p.isBody).length, 1);
    assert.equal(c.palaces[c.body].isBody, true);
    assert.equal(c.palaces[c.life].name, '命宫');
    assert.deepEqual(c.palaces.map((p) => p.name).sort(), [...PALACE_NAMES].sort());
    assert.ok(c.laiyin >= 2 && c.laiyin <= 11 && c.palaces[c.laiyin].stem === c.yearGanzhi[0]);
    assert.equal(c.transformations.length, 4);
    for (const t of c.transformations) {
      const holder = c.palaces[t.palace];
      assert.ok([...holder.major, ...holder.minor].some((s) => s.name === t.star && s.hua === t.hua));
    }
    assert.equal(c.palaces[(c.life - 7 + 12) % 12].name, '交友');
    assert.equal(c.palaces[where(c, '天伤')].name, '交友');
    assert.equal(c.palaces[where(c, '天使')].name, '疾厄');
    // 天府 mirrors 紫微 across the 寅–申 axis.
    assert.equal((where(c, '紫微') + where(c, '天府')) % 12, 4);
    assert.equal(where(c, '擎羊'), (where(c, '禄存') + 1) % 12);
    assert.equal(where(c, '陀罗'), (where(c, '禄存') + 11) % 12);
    // Decades tile the ages from the bureau number on.
    const firsts = c.palaces.map((p) => p.decade[0]).sort((x, y) => x - y);
    assert.deepEqual(firsts, Array.from({ length: 12 }, (_, i) => c.bureau.number + 10 * i));
    assert.equal(c.palaces[c.life].decade[0], c.bureau.number);
    // No star stands where its brightness table has no grade.
    for (const s of major.concat(minor)) if (BRIGHTNESS[s.name]) assert.notEqual(s.brightness, '', s.name);
    for (const p of c.palaces) {
      assert.equal(p.flying.length, 4);
      for (const f of p.flying) assert.ok(Number.isInteger(f.to));
      for (const s of p.extra) assert.equal(s.hua, '');
    }
  }
});

test('majorStars offsets and relatedPalaces order', () => {
  const m = majorStars(2);
  assert.deepEqual(m.map((s) => s.name), MAJOR_STARS);
  assert.deepEqual(m.slice(0, 6).map((s) => s.branch), [2, 1, 11, 10, 9, 6]);
  assert.deepEqual(m.slice(6).map((s) => s.branch), [2, 3, 4, 5, 6, 7, 8, 0]);
  assert.deepEqual(relatedPalaces(10), [10, 2, 6, 4]);
  assert.equal(SIHUA.length, 10);
});

test('a known chart', () => {
  // 1990-05-20 10:00, female: lunar 庚午 year, 四月廿六, 巳 hour.
  const c = paipan({ year: 1990, month: 5, day: 20, hour: 10, gender: '女' });
  assert.equal(c.yearGanzhi, '庚午');
  assert.equal(c.lunar.monthName + c.lunar.dayName, '四月廿六');
  assert.equal(c.time, '巳时');
  // 寅 + 3 − 5 = 子 for the life palace; 寅 + 3 + 5 = 戌 for the body.
  assert.equal(c.life, 0);
  assert.equal(c.body, 10);
  assert.equal(c.palaces[0].stem, '戊');
  assert.deepEqual(c.bureau, { name: '火六局', number: 6 });
  assert.equal(c.forward, false); // a yang year and a woman run backward
  assert.deepEqual(c.transformations.map((t) => t.star + t.hua), ['太阳禄', '武曲权', '太阴科', '天同忌']);
  assert.equal(c.lifeMaster, '贪狼');
  assert.equal(c.bodyMaster, '火星');
});
