import test from 'node:test';
import assert from 'node:assert/strict';
import { clockDate, clockOfCivil, civilOfClock } from '../../web/shared/calendar.js';
import { GAN, ZHI, jiaziIndex, jiaziName } from '../../web/shared/ganzhi.js';
import { termTable, lichunOf } from '../../web/shared/solar.js';
import { paipan, localTzOf } from '../../web/bazi/bazi.js';
import { dayun, dayunOrder, stepOfYear, liunian, liuyue, flowAt, liuri, liushi } from '../../web/bazi/dayun.js';

const MIN = 60000;
const HOUR = 3600000;
const DAY = 86400000;
const J = (gz) => jiaziIndex(GAN.indexOf(gz[0]), ZHI.indexOf(gz[1]));
// The clock face, whole minutes, at which an instant reads at offset tz.
const faceOf = (ms, tz) => new Date(Math.floor((ms + tz * MIN) / MIN) * MIN);
const jieOf = (year, name) => termTable(year).find((e) => e.name === name);
const ymd = (d) => [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()];

test('starting age: three days of span make a year, rounded once', () => {
  // 2024 is a 甲 (yang) year: a male runs forward to the next jie, 惊蛰.
  const jie = jieOf(2024, '惊蛰').ms;
  const cases = [
    [3 * DAY, { years: 1, months: 0, days: 0 }],
    [3 * DAY - MIN, { years: 1, months: 0, days: 0 }],
    [DAY, { years: 0, months: 4, days: 0 }],
    [2 * HOUR, { years: 0, months: 0, days: 10 }],
    [10 * DAY + 12 * HOUR, { years: 3, months: 6, days: 0 }],
  ];
  for (const [span, age] of cases) {
    // The face drops the seconds, which adds under a minute to the span.
    const luck = dayun(faceOf(jie - span, 480), 480, 1);
    assert.equal(luck.forward, true);
    const { years, months, days } = luck.start;
    assert.deepEqual({ years, months, days }, age, `span ${span / HOUR} h`);
  }
});

test('a backward luck counts from the previous jie', () => {
  // 2025 is a 乙 (yin) year: a male runs backward.
  const jie = jieOf(2025, '惊蛰').ms;
  const luck = dayun(faceOf(jie + DAY + 30 * MIN, 480), 480, 1);
  assert.equal(luck.forward, false);
  assert.deepEqual([luck.start.years, luck.start.months, luck.start.days], [0, 4, 2]);
});

test('direction and luck pillars follow year polarity and sex', () => {
  // 庚午 year (yang), 辛巳 month.
  const when = clockDate(1990, 4, 12, 8, 30);
  const male = dayun(when, 480, 1);
  const female = dayun(when, 480, 0);
  assert.equal(paipan(when, 1, 480).pillars[1].jiazi, J('辛巳'));
  assert.equal(male.forward, true);
  assert.equal(female.forward, false);
  assert.deepEqual(male.steps.slice(1, 4).map((s) => jiaziName(s.jiazi)), ['壬午', '癸未', '甲申']);
  assert.deepEqual(female.steps.slice(1, 4).map((s) => jiaziName(s.jiazi)), ['庚辰', '己卯', '戊寅']);
  assert.equal(male.steps.length, 11);
  assert.equal(dayun(when, 480, 1, 3).steps.length, 4);

  // Ten-year steps from the start year, after the childhood span.
  const startYear = civilOfClock(male.start.date).y;
  assert.deepEqual(male.steps[0], { jiazi: null, from: 1990, to: startYear - 1 });
  male.steps.slice(1).forEach((s, k) => {
    assert.equal(s.from, startYear + 10 * k);
    assert.equal(s.to, s.from + 9);
  });
});

test('the start date adds the age to the birth face, rolling months into years', () => {
  // One day before 大雪 2024 makes four months, reaching into 2025.
  const birth = faceOf(jieOf(2024, '大雪').ms - DAY, 480);
  const luck = dayun(birth, 480, 1);
  assert.deepEqual([luck.start.years, luck.start.months, luck.start.days], [0, 4, 0]);
  const d = luck.start.date;
  assert.deepEqual(ymd(d), [2025, 4, ymd(birth)[2]]);
  assert.deepEqual([d.getUTCHours(), d.getUTCMinutes()], [birth.getUTCHours(), birth.getUTCMinutes()]);
  // The first pillar starts in the pillar year of the birth: an empty childhood span.
  const early = dayun(faceOf(jieOf(2024, '惊蛰').ms - 2 * HOUR, 480), 480, 1);
  assert.equal(early.birthYear, 2024);
  assert.ok(early.steps[0].from > early.steps[0].to);
});

test('a birth in January before 立春 belongs to the year before', () => {
  const luck = dayun(clockDate(1990, 0, 20, 12), 480, 1);
  assert.equal(luck.birthYear, 1989);
  assert.equal(luck.steps[0].from, 1989);
});

test('a birth before 立春 of year 1: the pillar year is 0, the childhood still begins in year 1', () => {
  for (const sex of [1, 0]) {
    const luck = dayun(clockOfCivil(1, 1, 1), 480, sex);
    assert.equal(luck.birthYear, 0);
    const [child, first] = luck.steps;
    assert.deepEqual([child.jiazi, child.from, child.to], [null, 1, first.from - 1], `sex ${sex}`);
    assert.equal(stepOfYear(luck, 0), -1);
    assert.equal(stepOfYear(luck, 1), 0);
  }
});

test('luck order of typed pillars has no start and no years', () => {
  const luck = dayunOrder(J('庚午'), J('辛巳'), 1);
  assert.deepEqual(luck.start, null);
  assert.equal(luck.birthYear, null);
  assert.equal(luck.forward, true);
  assert.equal(luck.steps.length, 10);
  assert.deepEqual(luck.steps[0], { jiazi: J('壬午'), from: null, to: null });
  // Backward across 甲子: 乙丑 month of a yin year, male.
  const back = dayunOrder(J('乙巳'), J('乙丑'), 1, 3);
  assert.deepEqual(back.steps.map((s) => jiaziName(s.jiazi)), ['甲子', '癸亥', '壬戌']);
  assert.equal(stepOfYear(luck, 2000), -1);
});

test('stepOfYear finds the step holding a year, childhood included', () => {
  const luck = dayun(clockDate(1990, 4, 12, 8, 30), 480, 1);
  const last = luck.steps.at(-1).to;
  const cases = [
    [luck.birthYear - 1, -1],
    [luck.birthYear, 0],
    [luck.steps[1].from, 1],
    [luck.steps[1].to, 1],
    [luck.steps[3].from + 5, 3],
    [last, 10],
    [last + 1, -1],
  ];
  for (const [year, index] of cases) assert.equal(stepOfYear(luck, year), index, `year ${year}`);
});

test('flow years and months', () => {
  assert.equal(jiaziName(liunian(2024)), '甲辰');
  assert.equal(jiaziName(liunian(1984)), '甲子');
  assert.equal(jiaziName(liunian(4)), '甲子');
  assert.equal(jiaziName(liunian(1)), '辛酉');

  const months = liuyue(2024);
  assert.equal(months.length, 12);
  assert.deepEqual(months.map((m) => jiaziName(m.jiazi)),
    ['丙寅', '丁卯', '戊辰', '己巳', '庚午', '辛未', '壬申', '癸酉', '甲戌', '乙亥', '丙子', '丁丑']);
  assert.equal(months[0].name, '立春');
  assert.equal(months[0].ms, lichunOf(2024));
  assert.equal(months[11].name, '小寒');
  assert.equal(new Date(months[11].ms).getUTCFullYear(), 2025);
  // The 丑 month ends at the next 立春.
  assert.equal(liuri(2024, 11, 480).to, lichunOf(2025));
});

test('flowAt: the flow year and month holding an instant', () => {
  const lichun = lichunOf(2024);
  const cases = [
    [lichun - 1, { year: 2023, month: 11 }],
    [lichun, { year: 2024, month: 0 }],
    [jieOf(2024, '惊蛰').ms - 1, { year: 2024, month: 0 }],
    [jieOf(2024, '惊蛰').ms, { year: 2024, month: 1 }],
    [jieOf(2025, '小寒').ms + DAY, { year: 2024, month: 11 }],
  ];
  for (const [ms, flow] of cases) assert.deepEqual(flowAt(ms), flow, new Date(ms).toISOString());
});

test('a jie at 23:20 on the clock: the next date stands in both months', () => {
  // Pick the offset at which 惊蛰 2024 reads 23:19 or 23:20.
  const jie = jieOf(2024, '惊蛰').ms;
  const tz = -183;
  const face = faceOf(jie, tz);
  assert.deepEqual([ymd(face), face.getUTCHours()], [[2024, 3, 4], 23]);

  const before = liuri(2024, 0, tz);
  const after = liuri(2024, 1, tz);
  assert.equal(before.to, jie);
  assert.equal(after.from, jie);
  const key = (d) => `${d.y}-${d.m + 1}-${d.d}`;
  assert.equal(key(before.days.at(-1)), '2024-3-5');
  assert.equal(key(after.days[0]), '2024-3-5');
  assert.ok(!after.days.some((d) => key(d) === '2024-3-4'));
  assert.equal(after.days[0].jiazi, before.days.at(-1).jiazi);
  // Days follow one by one with their pillars.
  after.days.slice(1).forEach((d, i) => assert.equal(d.jiazi, (after.days[i].jiazi + 1) % 60));

  // Its 子 hour holds the jie: in the later month it starts a whole minute after it.
  const later = liushi(after.days[0], after.from, after.to, tz);
  assert.equal(later[0].ok, true);
  assert.equal(later[0].at, (Math.floor(jie / MIN) + 1) * MIN);
  assert.ok(later.every((h) => h.ok));
  const earlier = liushi(before.days.at(-1), before.from, before.to, tz);
  assert.deepEqual(earlier.map((h) => h.ok), [true, ...Array(11).fill(false)]);
});

test('flow hours of a jie day in daytime: hours before the jie are not in the later month', () => {
  const jie = jieOf(2024, '惊蛰').ms; // 10:22 at UTC+8, in the 巳 hour
  const ri = liuri(2024, 1, 480);
  const hours = liushi(ri.days[0], ri.from, ri.to, 480);
  assert.deepEqual(hours.map((h) => h.ok), [false, false, false, false, false, true, true, true, true, true, true, true]);
  assert.equal(hours[5].at, (Math.floor(jie / MIN) + 1) * MIN);
  assert.equal(hours[6].at, faceless(2024, 2, 5, 11, 480));
  // Hour pillars of a 戊 day (ri.days[0] is 戊辰): 壬子 first.
  assert.equal(jiaziName(ri.days[0].jiazi), '戊辰');
  assert.deepEqual(hours.slice(0, 2).map((h) => jiaziName(h.jiazi)), ['壬子', '癸丑']);
});

// Instant of a clock face read at offset tz.
function faceless(y, m0, d, h, tz) {
  return clockDate(y, m0, d, h).getTime() - tz * MIN;
}

test('flow days and hours of years 1–99 stay in those years', () => {
  const ri = liuri(50, 3, 480);
  assert.ok(ri.days.length >= 30 && ri.days.length <= 33);
  for (const d of ri.days) assert.equal(d.y, 50);
  const hours = liushi(ri.days[3], ri.from, ri.to, 480);
  assert.equal(new Date(hours[6].at + 480 * MIN).getUTCFullYear(), 50);
  assert.equal(hours[6].at, faceless(50, ri.days[3].m, ri.days[3].d, 11, 480));
});

test('without an offset the days follow the machine clock', () => {
  const tz = localTzOf(clockDate(2024, 5, 20));
  assert.deepEqual(liuri(2024, 4), liuri(2024, 4, tz));
  const ri = liuri(2024, 4, tz);
  assert.deepEqual(liushi(ri.days[2], ri.from, ri.to), liushi(ri.days[2], ri.from, ri.to, tz));
  // A month across a change of summer time (in zones that have one) still has each date once.
  const spring = liuri(2024, 1);
  spring.days.slice(1).forEach((d, i) => {
    const prev = spring.days[i];
    assert.equal(Date.UTC(d.y, d.m, d.d) - Date.UTC(prev.y, prev.m, prev.d), DAY);
  });
  for (const day of spring.days) {
    const hours = liushi(day, spring.from, spring.to);
    hours.slice(1).forEach((h, i) => assert.ok(h.at > hours[i].at || !h.ok || !hours[i].ok));
  }
});
