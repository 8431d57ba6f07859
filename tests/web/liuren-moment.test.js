import test from 'node:test';
import assert from 'node:assert/strict';
import { monthGeneral, paipan, buildChart, YEAR_MIN, YEAR_MAX } from '../../web/liuren/liuren.js';
import { fullTermTable } from '../../web/shared/solar.js';
import { clockDate, clockOfCivil, localTzOf } from '../../web/shared/calendar.js';

const ZHI = '子丑寅卯辰巳午未申酉戌亥';
const BAD_DATE = { name: 'RangeError', message: '起课日期须在 1—3000 年内，时区须有效。' };

test('year range is the calendrical core\'s', () => {
  assert.equal(YEAR_MIN, 1);
  assert.equal(YEAR_MAX, 3000);
});

test('each principal term hands over to its general at its very instant', () => {
  const byTerm = {
    雨水: '亥登明', 春分: '戌河魁', 谷雨: '酉从魁', 小满: '申传送', 夏至: '未小吉', 大暑: '午胜光',
    处暑: '巳太乙', 秋分: '辰天罡', 霜降: '卯太冲', 小雪: '寅功曹', 冬至: '丑大吉', 大寒: '子神后',
  };
  const principal = fullTermTable(2024).filter((_, i) => i % 2 === 1);
  assert.equal(principal.length, 12);
  let before = '子神后'; // 大寒 2024 is in force until 雨水
  for (const term of principal) {
    const g = monthGeneral(term.ms);
    assert.equal(ZHI[g.index] + g.name, byTerm[term.name], term.name);
    assert.equal(g.term.name, term.name);
    assert.equal(g.term.ms, term.ms);
    assert.ok(g.next.ms > term.ms);
    const earlier = monthGeneral(term.ms - 1);
    assert.equal(ZHI[earlier.index] + earlier.name, before, `just before ${term.name}`);
    before = byTerm[term.name];
  }
});

test('the term in force is found across the turn of the year', () => {
  const table2023 = fullTermTable(2023);
  const dongzhi = table2023.find((t) => t.name === '冬至');
  const dahan2024 = table2023.find((t) => t.name === '大寒');
  // 2024-01-10 lies after 冬至 2023 and before 大寒 2024.
  const mid = monthGeneral(Date.UTC(2024, 0, 10));
  assert.equal(mid.index, 1);
  assert.equal(mid.name, '大吉');
  assert.equal(mid.term.ms, dongzhi.ms);
  assert.equal(mid.next.ms, dahan2024.ms);
  // Late December: 冬至 of the same year, next 大寒 of the next.
  const dec = monthGeneral(Date.UTC(2024, 11, 30));
  assert.equal(dec.term.name, '冬至');
  assert.equal(dec.next.name, '大寒');
  assert.ok(dec.next.ms > Date.UTC(2025, 0, 1));
});

test('month general at the ends of the year range', () => {
  for (const ms of [clockDate(1, 0, 3).getTime(), clockDate(3000, 11, 31, 23).getTime()]) {
    const g = monthGeneral(ms);
    assert.ok(g.term.ms <= ms && ms < g.next.ms);
    assert.ok(Number.isInteger(g.index) && g.index >= 0 && g.index < 12);
  }
});

test('monthGeneral refuses what is no instant', () => {
  for (const bad of [NaN, Infinity, -Infinity, undefined, null, '0', 1e17]) {
    assert.throws(() => monthGeneral(bad), { name: 'RangeError', message: '起课时刻无效。' }, String(bad));
  }
});

test('paipan of a clock date', () => {
  const c = paipan(clockDate(2024, 2, 10, 10, 0), { tzMin: 480 });
  assert.equal(c.dayName, '癸酉');
  assert.equal(ZHI[c.month], '亥');
  assert.equal(ZHI[c.hour], '巳');
  assert.equal(c.general.name, '登明');
  assert.equal(c.general.term.name, '雨水');
  assert.equal(c.general.next.name, '春分');
  assert.equal(c.tzMin, 480);
  assert.equal(c.when, clockDate(2024, 2, 10, 10, 0).getTime());
  assert.equal(c.manualMonth, false);
  assert.equal(c.manualHour, false);
  const core = buildChart({ day: c.day, month: c.month, hour: c.hour });
  assert.equal(c.type, core.type);
  assert.deepEqual(c.steps, core.steps);
});

test('from 23:00 the lesson takes the next day and the hour 子', () => {
  const c = paipan(clockDate(2024, 2, 10, 23, 30), { tzMin: 480 });
  assert.equal(c.dayName, '甲戌');
  assert.equal(c.hour, 0);
});

test('the zone offset decides which side of a term the moment falls', () => {
  // 春分 2024 is 2024-03-20 11:06 at UTC+8. The face 11:30 is after it at +8,
  // but at +14 it is the evening of the 19th in UTC, still before it.
  const face = clockDate(2024, 2, 20, 11, 30);
  assert.equal(paipan(face, { tzMin: 480 }).general.name, '河魁');
  assert.equal(paipan(face, { tzMin: 840 }).general.name, '登明');
  assert.equal(paipan(face, { tzMin: 840 }).dayName, paipan(face, { tzMin: 480 }).dayName);
});

test('a month general or hour fixed by hand', () => {
  const when = clockDate(2024, 2, 10, 10, 0);
  const c = paipan(when, { tzMin: 480, month: 3, hour: 7, gui: 'night', shehai: 'meng' });
  assert.equal(c.month, 3);
  assert.equal(c.hour, 7);
  assert.equal(c.manualMonth, true);
  assert.equal(c.manualHour, true);
  assert.equal(c.general.index, 11); // still the one of the moment
  assert.equal(c.gui, 'night');
  assert.equal(c.shehai, 'meng');
  assert.equal(c.daytime, false);
  assert.throws(() => paipan(when, { tzMin: 480, month: 12 }), { message: '日柱、月将、占时或取法无效。' });
  assert.throws(() => paipan(when, { tzMin: 480, gui: 'noon' }), { message: '日柱、月将、占时或取法无效。' });
});

test('without tzMin the machine\'s offset at that clock moment is used, in whole minutes', () => {
  for (const [y, m0] of [[2024, 0], [2024, 6], [1850, 5], [1, 5]]) {
    const when = clockDate(y, m0, 15, 12, 0);
    const c = paipan(when);
    assert.ok(Number.isInteger(c.tzMin), `${y}-${m0 + 1}`);
    assert.equal(c.tzMin, localTzOf(when));
    assert.equal(c.dayName, paipan(when, { tzMin: 480 }).dayName);
  }
});

test('dates and zones outside the range are refused', () => {
  const ok = clockDate(2024, 2, 10, 10, 0);
  const cases = [
    [clockOfCivil(1, 1, 1), {}],
    [clockOfCivil(1, 1, 2, 12), {}],
    [clockDate(3001, 0, 1), {}],
    [new Date(NaN), {}],
    ['2024-03-10', {}],
    [ok.getTime(), {}],
    [undefined, {}],
    [ok, { tzMin: 841 }],
    [ok, { tzMin: -841 }],
    [ok, { tzMin: NaN }],
    [ok, { tzMin: Infinity }],
    [ok, { tzMin: '480' }],
  ];
  for (const [date, opts] of cases) {
    assert.throws(() => paipan(date, opts), BAD_DATE, `${String(date)} ${JSON.stringify(opts)}`);
  }
});

test('the first accepted days and the bounds of the zone', () => {
  // Julian 0001-01-03 is proleptic Gregorian 0001-01-01.
  const first = paipan(clockOfCivil(1, 1, 3), { tzMin: 480 });
  assert.ok(first.general.term.ms <= first.when - 480 * 60000);
  const last = paipan(clockDate(3000, 11, 31, 23, 59), { tzMin: -840 });
  assert.equal(last.tzMin, -840);
  assert.equal(paipan(clockDate(2024, 2, 10), { tzMin: 840 }).tzMin, 840);
  assert.equal(paipan(clockDate(2024, 2, 10), { tzMin: 7.5 }).tzMin, 7.5);
  assert.equal(paipan(clockDate(2024, 2, 10), null).gui, 'auto');
});
