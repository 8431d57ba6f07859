import test from 'node:test';
import assert from 'node:assert/strict';
import { clockDate } from '../../web/shared/calendar.js';
import { GAN, ZHI, dayIndexOf, jiaziName } from '../../web/shared/ganzhi.js';
import { paipan, localTzOf } from '../../web/bazi/bazi.js';
import { slotHour, impossible, search, stepTo } from '../../web/bazi/search.js';

const HOUR = 3600000;
const iso = (d) => d.toISOString().slice(0, 16);
const dayPins = (date) => {
  const j = dayIndexOf(date);
  return { '2g': GAN[j % 10], '2z': ZHI[j % 12] };
};
const holds = (chart, pins) =>
  Object.entries(pins).every(([k, ch]) => chart.pillars[Number(k[0])][k[1] === 'g' ? 'gan' : 'zhi'] === ch);

test('slotHour is the even hour of a shichen', () => {
  assert.deepEqual([0, 1, 6, 11].map(slotHour), [0, 2, 12, 22]);
});

test('contradictions are told at once', () => {
  const cases = [
    [{ '0g': '甲', '0z': '丑' }, '年柱「甲丑」干支阴阳不配，六十甲子中无此一组。'],
    [{ '3g': '乙', '3z': '子' }, '时柱「乙子」干支阴阳不配，六十甲子中无此一组。'],
    [{ '2g': '甲', '3z': '子', '3g': '丙' }, '日干「甲」逢子时，时干必是「甲」，与所钉「丙」相违。'],
    [{ '2g': '丁', '3z': '午', '3g': '甲' }, '日干「丁」逢午时，时干必是「丙」，与所钉「甲」相违。'],
    [{ '2g': '甲', '3z': '子', '3g': '甲' }, null],
    // A month pillar the year stem does not allow is no contradiction: it just never matches.
    [{ '0g': '甲', '1g': '甲', '1z': '寅' }, null],
    [{}, null],
  ];
  for (const [pins, message] of cases) assert.equal(impossible(pins), message, JSON.stringify(pins));

  const r = search({ '0g': '甲', '0z': '丑' }, { from: clockDate(2024, 0, 1), tz: 480 });
  assert.deepEqual(r, { results: [], exhausted: true, days: 0, conflict: '年柱「甲丑」干支阴阳不配，六十甲子中无此一组。' });
  const s = stepTo({ '0g': '甲', '0z': '丑' }, clockDate(2024, 0, 1), 1, { tz: 480 });
  assert.deepEqual(s, { hit: null, conflict: '年柱「甲丑」干支阴阳不配，六十甲子中无此一组。', days: 0 });
});

test('nothing pinned returns empty at once', () => {
  assert.deepEqual(search({}, { from: clockDate(2024, 0, 1), tz: 480 }), { results: [], exhausted: false, days: 0, empty: true });
  assert.deepEqual(search({ '0g': '' }, { from: clockDate(2024, 0, 1), tz: 480 }).empty, true);
  assert.deepEqual(stepTo({}, clockDate(2024, 0, 1), 1, { tz: 480 }), { hit: null, conflict: null, days: 0 });
});

test('a pinned hour stem tries 子 and 戌 on 甲 and 己 days, one shichen on others', () => {
  const r = search({ '3g': '甲' }, { from: clockDate(2024, 0, 1), tz: 480, limit: 1000, years: 1 });
  assert.equal(r.exhausted, true);
  assert.equal(r.days, 366);
  const byDay = new Map();
  for (const h of r.results) {
    const day = iso(h.when).slice(0, 10);
    byDay.set(day, [...(byDay.get(day) ?? []), h.shiIndex]);
    assert.equal(h.chart.pillars[3].gan, '甲');
  }
  assert.equal(byDay.size, 366);
  for (const [day, slots] of byDay) {
    const stem = GAN[dayIndexOf(new Date(`${day}T12:00Z`)) % 10];
    assert.deepEqual(slots, stem === '甲' || stem === '己' ? [0, 10] : [slots[0]], `${day} ${stem}`);
  }
});

test('the hits are exactly those of a shichen-by-shichen check, jie days included', () => {
  // 丁卯 month runs from 惊蛰 to 清明 2024; check every even hour around it.
  const pins = { '1g': '丁', '1z': '卯', '3z': '巳' };
  const from = clockDate(2024, 1, 25);
  const until = clockDate(2024, 3, 12).getTime();
  const expected = [];
  for (let t = from.getTime(); t < until; t += 2 * HOUR) {
    if (holds(paipan(new Date(t), 1, 480), pins)) expected.push(iso(new Date(t)));
  }
  const r = search(pins, { from, tz: 480, limit: 100, years: 1 });
  assert.deepEqual(r.results.map((h) => iso(h.when)).filter((w) => w < iso(new Date(until))), expected);
  assert.ok(expected.length >= 30);
  for (const h of r.results) assert.ok(holds(h.chart, pins));
});

test('on the day of a jie the shichen before it keep the old month pillar', () => {
  // 惊蛰 2024 falls at 10:22 at UTC+8, inside 巳 (09:00–11:00, represented by 10:00).
  const day = clockDate(2024, 2, 5);
  const onDay = (month, tz) =>
    search({ ...dayPins(day), '1z': month }, { from: day, tz, limit: 12, years: 1 })
      .results.filter((h) => iso(h.when).startsWith('2024-03-05'))
      .map((h) => h.shiIndex);
  assert.deepEqual(onDay('寅', 480), [0, 1, 2, 3, 4, 5]);
  assert.deepEqual(onDay('卯', 480), [6, 7, 8, 9, 10, 11]);
  // At UTC+7 the jie reads 09:22, before 10:00: 巳 moves to the new month.
  assert.deepEqual(onDay('卯', 420), [5, 6, 7, 8, 9, 10, 11]);
});

test('a step goes strictly beyond the shichen of the start; a search may stay in it', () => {
  const day = clockDate(2024, 2, 10);
  const pins = { ...dayPins(day), '3z': '未' };
  const at1350 = clockDate(2024, 2, 10, 13, 50);

  assert.equal(iso(search(pins, { from: at1350, tz: 480, limit: 1 }).results[0].when), '2024-03-10T14:00');
  const next = stepTo(pins, at1350, 1, { tz: 480 });
  assert.equal(iso(next.hit.when), '2024-05-09T14:00');
  assert.equal(next.conflict, null);
  assert.equal(next.days, 61);

  // From the hit itself, both ways lead 60 days off.
  assert.equal(iso(stepTo(pins, next.hit.when, 1, { tz: 480 }).hit.when), '2024-07-08T14:00');
  assert.equal(iso(stepTo(pins, next.hit.when, -1, { tz: 480 }).hit.when), '2024-03-10T14:00');
  // Backward from inside the same shichen: the step skips it, the search keeps it.
  const at1430 = clockDate(2024, 2, 10, 14, 30);
  assert.equal(iso(stepTo(pins, at1430, -1, { tz: 480 }).hit.when), '2024-01-10T14:00');
  assert.equal(iso(search(pins, { from: at1430, tz: 480, dir: -1, limit: 1 }).results[0].when), '2024-03-10T14:00');
});

test('backward scans visit later hours first', () => {
  const day = clockDate(2024, 2, 10);
  const r = search(dayPins(day), { from: clockDate(2024, 2, 10, 13, 50), tz: 480, dir: -1, limit: 3, exclusive: true });
  assert.deepEqual(r.results.map((h) => iso(h.when)), ['2024-03-10T12:00', '2024-03-10T10:00', '2024-03-10T08:00']);
  assert.equal(r.exhausted, false);
});

test('子 is reported at 00:00 of its own day, also from 23:00 of the evening before', () => {
  const next = clockDate(2024, 2, 11);
  const pins = { ...dayPins(next), '3z': '子' };
  const late = clockDate(2024, 2, 10, 23, 30);
  for (const dir of [1, -1]) {
    const r = search(pins, { from: late, tz: 480, dir, limit: 1 });
    assert.equal(iso(r.results[0].when), '2024-03-11T00:00', `dir ${dir}`);
  }
  assert.notEqual(iso(stepTo(pins, late, 1, { tz: 480 }).hit.when), '2024-03-11T00:00');
  const r = search({ '3z': '子' }, { from: clockDate(2024, 0, 1), tz: 480, limit: 40 });
  for (const h of r.results) assert.equal(h.when.getUTCHours(), 0);
});

test('scans end at the year range', () => {
  const end = search({ '3g': '甲' }, { from: clockDate(3000, 11, 20), tz: 480, limit: 1000 });
  assert.equal(end.exhausted, true);
  assert.equal(end.days, 12);
  assert.equal(iso(end.results.at(-1).when).slice(0, 10), '3000-12-31');
  assert.ok(end.results.every((h) => h.when.getUTCFullYear() === 3000));

  const last = search({ '3g': '甲' }, { from: clockDate(3000, 11, 31, 23, 30), tz: 480 });
  assert.deepEqual([last.results.length, last.exhausted], [0, true]);
  assert.equal(stepTo({ '3g': '甲' }, clockDate(3000, 11, 31, 22), 1, { tz: 480 }).hit, null);

  const start = search({ '3g': '甲' }, { from: clockDate(1, 0, 10), tz: 480, dir: -1, limit: 1000 });
  assert.equal(start.exhausted, true);
  assert.equal(start.days, 10);
  assert.equal(iso(start.results.at(-1).when).slice(0, 10), '0001-01-01');
  assert.ok(start.results.every((h) => h.when.getUTCFullYear() === 1));
});

test('the span in years bounds a scan that finds nothing', () => {
  // A 甲 year has a 丙寅 month, never a 甲寅 one.
  const never = { '0g': '甲', '1g': '甲', '1z': '寅' };
  const r = search(never, { from: clockDate(2000, 5, 1), tz: 480, years: 3 });
  assert.deepEqual([r.results.length, r.exhausted], [0, true]);
  // 2000-06-01 to the end of 2002.
  assert.equal(r.days, 214 + 365 + 365);
  const s = stepTo(never, clockDate(2000, 5, 1), -1, { tz: 480, years: 2 });
  assert.equal(s.hit, null);
  // 2000-06-01 back to the start of 1999.
  assert.equal(s.days, 153 + 365);
});

test('hits carry the chart of the search sex and offset', () => {
  const r = search({ '0g': '甲', '0z': '辰' }, { from: clockDate(2024, 5, 1), tz: 540, sex: 0, limit: 2 });
  assert.equal(r.results.length, 2);
  for (const h of r.results) {
    assert.equal(h.chart.sex, 0);
    assert.equal(h.chart.tzMin, 540);
    assert.equal(jiaziName(h.chart.pillars[0].jiazi), '甲辰');
    assert.equal(h.when.getUTCHours(), slotHour(h.shiIndex));
  }
});

test('without an offset the machine offset at the start is used', () => {
  const from = clockDate(2024, 2, 1);
  const pins = { '1z': '卯', '3z': '巳' };
  const seen = (r) => r.results.map((h) => [iso(h.when), h.chart.tzMin]);
  assert.deepEqual(seen(search(pins, { from, limit: 3 })), seen(search(pins, { from, limit: 3, tz: localTzOf(from) })));
  assert.deepEqual(stepTo(pins, from, 1).hit.when, stepTo(pins, from, 1, { tz: localTzOf(from) }).hit.when);
});
