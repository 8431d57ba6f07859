import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  YEAR_MIN, YEAR_MAX, VERIFIED_MIN, VERIFIED_MAX, TERMS, JIE, sunLongitude, deltaT, termTable,
  fullTermTable, jieAt, lichunOf, yearJiazi, monthJiazi,
} from '../../web/shared/solar.js';
import { civilAt, utcMs } from '../../web/shared/calendar.js';
import { jiaziName, jiaziIndex } from '../../web/shared/ganzhi.js';

const DAY = 86400000;

// Clock face of an instant at UTC+8, to the second.
function face8(ms) {
  const c = civilAt(ms, 480);
  const s = Math.floor((((ms + 480 * 60000) % 60000) + 60000) % 60000 / 1000);
  const p = (v) => String(v).padStart(2, '0');
  return `${String(c.y).padStart(4, '0')}-${p(c.m)}-${p(c.d)} ${p(c.h)}:${p(c.mi)}:${p(s)}`;
}

// Longitude (degrees) reached at an instant, as the solver measures it.
function lonAt(ms) {
  const jd = ms / DAY + 2440587.5;
  return sunLongitude(jd + deltaT(2000 + (jd - 2451545) / 365.25) / 86400);
}

const angleGap = (a, b) => Math.abs(((a - b + 540) % 360) - 180);

test('year range and term names', () => {
  assert.deepEqual([YEAR_MIN, YEAR_MAX, VERIFIED_MIN, VERIFIED_MAX], [1, 3000, 1900, 2100]);
  assert.equal(TERMS.join(''), '立春雨水惊蛰春分清明谷雨立夏小满芒种夏至小暑大暑立秋处暑白露秋分寒露霜降立冬小雪大雪冬至小寒大寒');
  assert.equal(JIE.join(''), '立春惊蛰清明立夏芒种小暑立秋白露寒露立冬大雪小寒');
});

// The series is data: read it from the module text and check it against the printed table.
function seriesOf(name) {
  const src = readFileSync(new URL('../../web/shared/solar.js', import.meta.url), 'utf8');
  const at = src.indexOf(`  ${name}: [`);
  assert.ok(at >= 0, `series ${name} present`);
  const open = src.indexOf('[', at);
  let depth = 0;
  for (let i = open; i < src.length; i++) {
    if (src[i] === '[') depth++;
    else if (src[i] === ']' && --depth === 0) return JSON.parse(src.slice(open, i + 1));
  }
  throw new Error(`series ${name} not closed`);
}

test('the Earth series has the printed counts and telling rows', () => {
  const counts = { L0: 64, L1: 34, L2: 20, L3: 7, L4: 3, L5: 1, B0: 5, B1: 2, R0: 40, R1: 10, R2: 6, R3: 2, R4: 1 };
  const s = {};
  for (const [name, n] of Object.entries(counts)) {
    s[name] = seriesOf(name);
    assert.equal(s[name].length, n, name);
    for (const row of s[name]) assert.ok(row.length === 3 && row.every(Number.isFinite), `${name} row ${row}`);
  }
  assert.deepEqual(s.L0.slice(0, 3), [[175347046, 0, 0], [3341656, 4.6692568, 6283.07585], [34894, 4.6261, 12566.1517]]);
  assert.deepEqual(s.L0.at(-1), [25, 3.16, 4690.48]);
  assert.deepEqual(s.L1.slice(0, 2), [[628331966747, 0, 0], [206059, 2.678235, 6283.07585]]);
  assert.deepEqual(s.L5, [[1, 3.14, 0]]);
  assert.deepEqual(s.B0[0], [280, 3.199, 84334.662]);
  assert.deepEqual(s.R0.slice(0, 2), [[100013989, 0, 0], [1670700, 3.0984635, 6283.07585]]);
  assert.deepEqual(s.R4, [[4, 2.56, 6283.08]]);
});

test('sunLongitude stays in [0, 360) and moves about a degree a day', () => {
  for (let jde = 1721425.5; jde < 2817152.5; jde += 3652.4219 + 0.37) {
    const a = sunLongitude(jde);
    assert.ok(a >= 0 && a < 360, `${jde}: ${a}`);
    const rate = angleGap(sunLongitude(jde + 1), a);
    assert.ok(rate > 0.95 && rate < 1.02, `${jde}: ${rate}`);
  }
});

test('ΔT of the published expressions', () => {
  const cases = [
    [2000, 63.86, 1e-9], [2005, 64.670575, 1e-9], [2005 - 1e-9, 64.7206, 1e-4], [1000, 1574.2, 1e-9],
    [1, 10573.459, 1e-3], [3000, 4435.68, 1e-9],
    // Each interval is closed below: at its first year x = 0 and only the constant remains.
    [1920, 21.2, 1e-12], [1900, -2.79, 1e-12], [1860, 7.62, 1e-12], [1800, 13.72, 1e-12], [1700, 8.83, 1e-12],
    [1600, 120, 1e-12], [0, 10583.6, 1e-9], [1975, 45.45, 1e-12], [1950, 29.07, 1e-12],
    // 2050–2150 carries its linear term; from 2150 on only the parabola.
    [2050, -20 + 32 * 2.3 * 2.3 - 0.5628 * 100, 1e-9], [2150, -20 + 32 * 3.3 * 3.3, 1e-9],
    [-600, -20 + 32 * 24.2 * 24.2, 1e-6],
  ];
  for (const [y, want, tol] of cases) assert.ok(Math.abs(deltaT(y) - want) <= tol, `ΔT(${y}) = ${deltaT(y)}, want ${want}`);
  // 1986 belongs to 1986–2005, not to 1961–1986.
  const at1986 = 63.86 + 0.3345 * -14 - 0.060374 * 196 + 0.0017275 * -2744 + 0.000651814 * 38416 + 0.00002373599 * -537824;
  assert.ok(Math.abs(deltaT(1986) - at1986) < 1e-9, `ΔT(1986) = ${deltaT(1986)}`);
});

test('sectional terms of 2024', () => {
  const t = termTable(2024);
  assert.deepEqual(t.map((e) => e.name), ['小寒', ...JIE.slice(0, 11)]);
  assert.deepEqual(t.map((e) => e.lon), [285, 315, 345, 15, 45, 75, 105, 135, 165, 195, 225, 255]);
  assert.equal(face8(t[0].ms).slice(0, 16), '2024-01-06 04:49');
  assert.equal(face8(t[11].ms).slice(0, 16), '2024-12-06 23:16');
  assert.equal(face8(lichunOf(2024)), '2024-02-04 16:27:04');
  assert.equal(lichunOf(2024), t[1].ms);
});

test('all 24 terms from 立春 2024 to 大寒 2025', () => {
  const t = fullTermTable(2024);
  assert.deepEqual(t.map((e) => e.name), TERMS);
  assert.deepEqual(t.map((e) => e.lon), TERMS.map((_, i) => (315 + 15 * i) % 360));
  assert.equal(face8(t[0].ms), '2024-02-04 16:27:04');
  assert.ok(Math.abs(t[0].ms - lichunOf(2024)) < 1000);
  assert.equal(face8(t[23].ms).slice(0, 16), '2025-01-20 04:00');
});

test('every term of a spread of years lands on its longitude, in order and in season', () => {
  for (const year of [0, 1, 2, 99, 500, 1000, 1582, 1583, 1899, 1900, 2100, 2101, 2500, 2999, 3000, 3001]) {
    const full = fullTermTable(year);
    const jie = termTable(year);
    assert.equal(full.length, 24);
    assert.equal(jie.length, 12);
    for (const e of [...full, ...jie]) {
      assert.ok(Number.isFinite(e.ms), `${year} ${e.name}`);
      assert.ok(angleGap(lonAt(e.ms), e.lon) < 1e-8, `${year} ${e.name} at ${lonAt(e.ms)}`);
    }
    for (let i = 1; i < 24; i++) {
      const gap = (full[i].ms - full[i - 1].ms) / DAY;
      assert.ok(gap > 14.5 && gap < 16, `${year} ${full[i].name} ${gap} days after ${full[i - 1].name}`);
    }
    // The Gregorian calendar keeps the terms in season: 立春 near 4 February in every year.
    const lichunDay = (lichunOf(year) - utcMs(year)) / DAY;
    assert.ok(lichunDay > 31 && lichunDay < 37, `${year} 立春 on day ${lichunDay}`);
    assert.equal(jie[0].name, '小寒');
    assert.ok(jie[0].ms > utcMs(year) && jie[11].ms < utcMs(year + 1), `${year} table inside its year`);
  }
});

test('jieAt finds the latest sectional term, looking back into the year before', () => {
  const lichun = lichunOf(2024);
  const j = jieAt(utcMs(2024, 0, 2));
  assert.deepEqual([j.name, j.year, j.index], ['大雪', 2023, 10]);
  assert.equal(j.ms, termTable(2023)[11].ms);
  const at = jieAt(lichun);
  assert.deepEqual([at.name, at.year, at.index, at.lon, at.ms], ['立春', 2024, 0, 315, lichun]);
  const before = jieAt(lichun - 1);
  assert.deepEqual([before.name, before.year, before.index], ['小寒', 2024, 11]);
  const first = jieAt(utcMs(1, 0, 1));
  assert.deepEqual([first.name, first.year, first.index], ['大雪', 0, 10]);
  assert.equal(jieAt(NaN), null);
  assert.equal(jieAt(Infinity), null);
});

test('year pillars change at 立春', () => {
  const lichun = lichunOf(2024);
  assert.deepEqual(yearJiazi(lichun - 1, 2024), { jiazi: 39, year: 2023 });
  assert.deepEqual(yearJiazi(lichun, 2024), { jiazi: 40, year: 2024 });
  assert.equal(jiaziName(39), '癸卯');
  assert.equal(jiaziName(40), '甲辰');
  assert.deepEqual(yearJiazi(lichunOf(1), 1), { jiazi: 57, year: 1 });
  assert.equal(jiaziName(57), '辛酉');
  assert.deepEqual(yearJiazi(lichunOf(1) - 1, 1), { jiazi: 56, year: 0 });
  assert.deepEqual(yearJiazi(lichunOf(3000), 3000), { jiazi: 56, year: 3000 });
  assert.equal(yearJiazi(NaN, 2024), null);
  assert.equal(yearJiazi(lichun, NaN), null);
});

test('month pillars follow the sectional terms and 五虎遁', () => {
  const at = monthJiazi(lichunOf(2024), 0);
  assert.deepEqual([at.jiazi, at.jie.index, at.jie.name], [2, 0, '立春']);
  assert.equal(jiaziName(monthJiazi(utcMs(2024, 0, 10), 9).jiazi), '乙丑');
  // The months of the 甲辰 year, 立春 2024 to 大寒 2025: one hour after each sectional term.
  const months = [];
  for (const e of fullTermTable(2024)) {
    if (JIE.includes(e.name)) months.push(jiaziName(monthJiazi(e.ms + 3600000, 0).jiazi));
  }
  assert.deepEqual(months, ['丙寅', '丁卯', '戊辰', '己巳', '庚午', '辛未', '壬申', '癸酉', '甲戌', '乙亥', '丙子', '丁丑']);
  // Every year stem opens with the stem 五虎遁 gives it.
  const opening = ['丙寅', '戊寅', '庚寅', '壬寅', '甲寅', '丙寅', '戊寅', '庚寅', '壬寅', '甲寅'];
  for (let g = 0; g < 10; g++) assert.equal(jiaziName(monthJiazi(lichunOf(2024) + 1, g).jiazi), opening[g]);
  for (let g = 0; g < 10; g++) assert.notEqual(monthJiazi(utcMs(1, 0, 1), g).jiazi, -1);
  assert.equal(jiaziIndex(2, 2), 2);
  assert.equal(monthJiazi(NaN, 0), null);
});

test('term tables are cached: the same list comes back and it cannot be changed', () => {
  const a = termTable(1777);
  assert.equal(termTable(1777), a);
  assert.equal(fullTermTable(1777), fullTermTable(1777));
  assert.throws(() => { a[0].ms = 0; }, TypeError);
  assert.throws(() => { a.push({}); }, TypeError);
});

test('both term tables give a sectional term the very same instant', async () => {
  const { fullTermTable, termTable } = await import('../../web/shared/solar.js');
  for (const y of [1, 500, 1582, 1900, 1984, 2024, 2100, 3000]) {
    const full = fullTermTable(y);
    const jie = [...termTable(y), ...termTable(y + 1)];
    for (const e of full.filter((_, i) => i % 2 === 0)) {
      assert.ok(jie.some((j) => j.name === e.name && j.ms === e.ms), `${y} ${e.name}`);
    }
  }
});
