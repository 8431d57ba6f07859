// The Zi Wei page's pure logic: the count, stored state, timing moves, birth
// field steps, hour steps, the intake table, the page state and the line anchors.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { paipan, fortune, decadePeriods } from '../../web/ziwei/ziwei.js';
import { financial, readMode, readCurrent, moveDecade, moveYear, moveMonth, followPalace } from '../../web/ziwei/flow.js';
import { setBirthPart, stepBirthPart } from '../../web/ziwei/birth-controls.js';
import { anchorOf } from '../../web/ziwei/lines.js';
import * as flow from '../../web/ziwei/flow.js';
import { createState, chartRecord, isLinked, markedPalace } from '../../web/ziwei/state.js';
import { clockOfCivil, civilOfClock } from '../../web/shared/calendar.js';

test('counts in financial numerals', () => {
  const cases = [[0, '零'], [1, '壹'], [10, '壹拾'], [105, '壹佰零伍'], [1010, '壹仟零壹拾'], [10000, '壹万'], [10001, '壹万零壹'],
    [11000, '壹万壹仟'], [100010, '壹拾万零壹拾'], [100000000, '壹亿'], [100001000, '壹亿零壹仟'], [110000000, '壹亿壹仟万']];
  for (const [n, text] of cases) assert.equal(financial(n), text, String(n));
});

test('stored tab and current record', () => {
  assert.deepEqual(['shi', 'ming', 'pan', 'x', null].map(readMode), ['shi', 'ming', 'pan', 'shi', 'shi']);
  const r = { name: '甲', year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '女', leapRule: 'same', ziRule: 'next' };
  assert.equal(readCurrent(JSON.stringify(r)).id, 'current');
  assert.equal(readCurrent(JSON.stringify({ ...r, id: 'k' })).id, 'k');
  for (const bad of [null, '{', '[]', JSON.stringify({ ...r, hour: 25 })]) assert.equal(readCurrent(bad), null);
});

const chart = paipan({ year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男' });
const periods = decadePeriods(chart);
const none = { decade: null, year: null, month: null };

test('timing rows from nothing, before the first decade and at the ends', () => {
  // This year before the first decade: the first decade, and month › takes its first year, 正月.
  assert.deepEqual(moveDecade(chart, none, 1, 1991), { decade: periods[0].index, year: null, month: null });
  const m = moveMonth(chart, none, 1, 1991);
  assert.deepEqual(m, { decade: periods[0].index, year: 1995, month: 1 });
  assert.equal(followPalace(fortune(chart, m.decade, m.year, m.month)), fortune(chart, m.decade, 1995, 1).monthly.life);
  assert.deepEqual(moveYear(chart, none, -1, 2026), { decade: periods[3].index, year: 2034, month: null });
  // 腊月 of a decade's last year moves on to 正月 of the next decade.
  assert.deepEqual(moveMonth(chart, { decade: periods[0].index, year: 2004, month: 12 }, 1, 2026), { decade: periods[1].index, year: 2005, month: 1 });
  // At the end of the last decade nothing moves on.
  const last = periods.at(-1);
  const end = { decade: last.index, year: last.years[1], month: 12 };
  for (const move of [moveDecade, moveYear, moveMonth]) assert.equal(move(chart, end, 1, 2026), null);
  assert.ok(moveMonth(chart, end, -1, 2026));
  assert.equal(moveDecade(chart, { ...none, decade: periods[0].index }, -1, 2026), null);
  // A decade change clears year and month; a year change keeps the month.
  assert.deepEqual(moveDecade(chart, { decade: periods[0].index, year: 1996, month: 3 }, 1, 2026), { decade: periods[1].index, year: null, month: null });
  assert.deepEqual(moveYear(chart, { decade: periods[0].index, year: 2004, month: 3 }, 1, 2026), { decade: periods[1].index, year: 2005, month: 3 });
  assert.equal(followPalace(fortune(chart, periods[2].index)), periods[2].index);
});

test('birth fields clamp, carry and cross the 1582 gap', () => {
  const b = { year: 1582, month: 10, day: 15, hour: 1, minute: 0 };
  assert.deepEqual(stepBirthPart(b, 'hour', -2), { year: 1582, month: 10, day: 4, hour: 23, minute: 0 });
  assert.deepEqual(stepBirthPart(b, 'day', -1), { ...b, day: 4 });
  assert.deepEqual(setBirthPart({ ...b, day: 4 }, 'day', 9), { ...b, day: 15 });
  assert.deepEqual(setBirthPart(b, 'day', 9), { ...b, day: 4 });
  assert.deepEqual(setBirthPart({ year: 2024, month: 1, day: 31, hour: 0, minute: 0 }, 'month', 2).day, 29);
  assert.deepEqual(setBirthPart(b, 'minute', 99).minute, 59);
  assert.deepEqual(setBirthPart(b, 'year', 5000).year, 3000);
  const end = { year: 3000, month: 12, day: 31, hour: 22, minute: 0 };
  assert.deepEqual(stepBirthPart(end, 'hour', 2), end);
  assert.deepEqual(stepBirthPart({ year: 1, month: 1, day: 1, hour: 0, minute: 0 }, 'minute', -1), { year: 1, month: 1, day: 1, hour: 0, minute: 0 });
  // A wall hour that machine zones skip is stepped through like any other.
  assert.deepEqual(stepBirthPart({ year: 2021, month: 3, day: 14, hour: 1, minute: 30 }, 'hour', 1), { year: 2021, month: 3, day: 14, hour: 2, minute: 30 });
  assert.deepEqual(stepBirthPart({ year: 2024, month: 2, day: 29, hour: 23, minute: 59 }, 'minute', 1), { year: 2024, month: 3, day: 1, hour: 0, minute: 0 });
});

test('line anchors sit on the side facing the centre, moved 9px in', () => {
  const centre = { left: 100, right: 300, top: 100, bottom: 300 };
  const corner = anchorOf({ left: 0, right: 100, top: 0, bottom: 100 }, centre);
  assert.ok(Math.abs(corner.x - (100 + 9 / Math.SQRT2)) < 1e-9 && Math.abs(corner.y - (100 + 9 / Math.SQRT2)) < 1e-9);
  const side = anchorOf({ left: 300, right: 400, top: 150, bottom: 250 }, centre);
  assert.deepEqual(side, { x: 291, y: 200 });
  const bottom = anchorOf({ left: 200, right: 300, top: 300, bottom: 400 }, centre);
  const len = Math.hypot(50, 100);
  assert.ok(Math.abs(bottom.x - (250 - (50 / len) * 9)) < 1e-9 && Math.abs(bottom.y - (300 - (100 / len) * 9)) < 1e-9);
});

test('hour steps stop at the ends of the year range', () => {
  const { stepShiMoment, stepRecordHour } = flow;
  const last = clockOfCivil(3000, 12, 31, 22, 0);
  assert.equal(stepShiMoment(last, 1), null);
  assert.equal(civilOfClock(stepShiMoment(last, -1)).h, 20);
  assert.equal(stepShiMoment(clockOfCivil(1, 1, 1, 1, 0), -1), null);
  const r = { name: '末', year: 3000, month: 12, day: 31, hour: 22, minute: 0, gender: '男', leapRule: 'split', ziRule: 'next' };
  assert.equal(stepRecordHour(r, 1), null);
  assert.deepEqual(stepRecordHour({ ...r, hour: 20 }, 1), r);
  // Two hours back from 01:00 crosses into the day before.
  assert.deepEqual(stepRecordHour({ ...r, month: 3, day: 1, hour: 1 }, -1), { ...r, month: 2, day: 28, hour: 23 });
});

test('the timing badge names the finest chosen layer', () => {
  const { timingOf, fortuneBadge } = flow;
  const d = periods[3].index;
  const cases = [
    [none, ''],
    [{ decade: d, year: null, month: null }, `${chart.palaces[d].name}限`],
    [{ decade: d, year: 2026, month: null }, '丙午年'],
    [{ decade: d, year: 2026, month: 3 }, `丙午${fortune(chart, d, 2026, 3).monthly.name}`],
  ];
  for (const [t, badge] of cases) assert.equal(fortuneBadge(chart, timingOf(chart, t)), badge, JSON.stringify(t));
});

test('the intake table runs from 命宫 against the palace order, and its totals add up', () => {
  const { rows, most } = flow.intakeRows(chart);
  assert.deepEqual(rows.map((r) => r.pos), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11].map((k) => (chart.life - k + 12) % 12));
  const flights = chart.palaces.flatMap((p) => p.flying);
  for (const r of rows) {
    assert.equal(r.counts.reduce((a, b) => a + b, 0), r.total);
    assert.equal(r.total, flights.filter((f) => f.to === r.pos && !f.self).length);
    assert.equal(r.self, flights.filter((f) => f.to === r.pos && f.self).length);
  }
  assert.equal(most, Math.max(...rows.map((r) => r.total)));
  // Every palace stem flies four transformations somewhere.
  assert.equal(rows.reduce((a, r) => a + r.total + r.self, 0), 48);
});

test('the page state: the board record of each tab and a taiji mark bound to its palace', () => {
  const state = createState(clockOfCivil(2026, 3, 15, 10, 20));
  assert.deepEqual(chartRecord(state), { name: '', year: 2026, month: 3, day: 15, hour: 10, minute: 20, gender: '男', leapRule: 'split', ziRule: 'next' });
  state.mode = 'pan';
  assert.equal(chartRecord(state), null);
  state.current = { id: 'linked', name: '' };
  assert.equal(isLinked(state), true);
  state.mark = { origin: 4, palace: 9 };
  state.selected = 4;
  assert.equal(markedPalace(state), 9);
  state.selected = 5;
  assert.equal(markedPalace(state), null);
});
