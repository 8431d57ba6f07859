// The case journal and the page snapshot: what they accept, what they refuse,
// and that a store they cannot read is never written over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KEY, normalizeRecord, readRecords, writeRecords, parseTime, timeValue, timeSay, timeOf, sortRecords,
} from '../../web/meihua/records.js';
import { clockOf, dateOf, readChartState } from '../../web/meihua/chart-state.js';
import { clockDate } from '../../web/shared/calendar.js';

function memory(text = null, { refuse = false } = {}) {
  const data = new Map(text === null ? [] : [[KEY, text]]);
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => {
      if (refuse) throw new Error('QuotaExceededError');
      data.set(k, String(v));
    },
    text: () => data.get(KEY) ?? null,
  };
}

const rec = (over = {}) => ({
  id: 'a', name: '问行', event: '', time: [2026, 3, 5, 9, 5], mode: 'xiang',
  chart: { upper: 'qian', lower: 'xun', clock: [2026, 2, 5, 9, 5, 0, 0] }, ...over,
});

test('normalizeRecord keeps the fields in order, trims, and refuses what breaks a rule', () => {
  const clean = normalizeRecord({ extra: 1, ...rec({ name: '  问行 ', event: ' 事 ', chart: { lower: 'xun', x: 1, upper: 'qian', clock: [2026, 2, 5, 9, 5, 0, 0] } }) });
  assert.deepEqual(Object.keys(clean), ['id', 'name', 'event', 'time', 'mode', 'chart']);
  assert.deepEqual(Object.keys(clean.chart), ['upper', 'lower', 'clock']);
  assert.equal(clean.name, '问行');
  assert.equal(clean.event, '事');
  const refused = [
    rec({ id: '' }),
    rec({ name: 'x'.repeat(41) }),
    rec({ event: 'x'.repeat(4001) }),
    rec({ time: [1899, 12, 31, 23, 0] }),
    rec({ time: [2026, 2, 29, 10, 0] }),
    rec({ time: [2026, 3, 5, 24, 0] }),
    rec({ mode: 'li' }),
    rec({ chart: { upper: 'sky', lower: 'xun', clock: [2026, 2, 5, 9, 5, 0, 0] } }),
    rec({ mode: 'shi', chart: { upper: 'qian', lower: 'xun', clock: [2101, 0, 1, 0, 0, 0, 0] } }),
    rec({ chart: { upper: 'qian', lower: 'xun', clock: [2026, 1, 29, 10, 0, 0, 0] } }),
    rec({ chart: { upper: 'qian', lower: 'xun', clock: [2026, 1, 5, 10, 0, 0] } }),
    rec({ chart: { upper: 'qian', lower: 'xun', clock: [2026, 1, 5, 10, 0, 1.5, 0] } }),
    rec({ chart: { upper: 'qian', lower: 'xun', clock: [99, 1, 5, 10, 0, 0, 0] } }),
    null, [], 'a',
  ];
  for (const r of refused) assert.equal(normalizeRecord(r), null, JSON.stringify(r));
  assert.ok(normalizeRecord(rec({ name: 'x'.repeat(40) })));
  assert.ok(normalizeRecord(rec({ chart: { upper: 'qian', lower: 'xun', clock: [1500, 2, 1, 10, 0, 0, 0] } })));
  assert.ok(normalizeRecord(rec({ chart: { upper: 'qian', lower: 'xun', clock: [2024, 1, 29, 10, 0, 0, 0] } })));
});

test('a case written in any zone stays valid: an hour a zone skips is still a time', () => {
  // 2026-03-08 02:30 does not exist in New York; the journal keeps it anyway.
  const r = rec({ time: [2026, 3, 8, 2, 30], chart: { upper: 'qian', lower: 'xun', clock: [2026, 2, 8, 2, 30, 0, 0] } });
  assert.ok(normalizeRecord(r));
  assert.deepEqual(readRecords(memory(JSON.stringify([r])))[0].time, [2026, 3, 8, 2, 30]);
});

test('a journal with one bad record, a repeated id or bad text does not read, and stays as it was', () => {
  const bad = [
    JSON.stringify([rec(), rec({ id: 'b', chart: { upper: 'sky', lower: 'xun', clock: [2026, 2, 5, 9, 5, 0, 0] } })]),
    JSON.stringify([rec(), rec()]),
    JSON.stringify({ a: 1 }),
  ];
  for (const text of bad) {
    const s = memory(text);
    assert.throws(() => readRecords(s), { message: '已存卦例格式不符，请保留原数据后检查。' });
    assert.equal(s.text(), text);
  }
  assert.throws(() => readRecords(memory('{oops')), SyntaxError);
  assert.deepEqual(readRecords(memory()), []);
});

test('a case that cannot be cast is left out on reading, and every write keeps it as it was', () => {
  // A clock past the dates this calendar can place, as an import or another device may bring.
  const far = rec({ id: 'far', name: '远', chart: { upper: 'qian', lower: 'xun', clock: [300000, 0, 1, 10, 0, 0, 0] } });
  const text = JSON.stringify([rec(), far, rec({ id: 'b' })]);
  const s = memory(text);
  assert.deepEqual(readRecords(s).map((r) => r.id), ['a', 'b']);
  assert.equal(s.text(), text);
  // Deleting a case and saving a new one both carry it over untouched.
  writeRecords(s, [rec({ id: 'c' }), rec({ id: 'b' })]);
  assert.deepEqual(JSON.parse(s.text()).map((r) => r.id), ['c', 'b', 'far']);
  assert.deepEqual(JSON.parse(s.text())[2], far);
  assert.deepEqual(readRecords(s).map((r) => r.id), ['c', 'b']);
});

test('writeRecords checks the whole list before it writes', () => {
  const s = memory(JSON.stringify([rec()]));
  const before = s.text();
  for (const list of [[rec(), rec()], [rec({ mode: 'x' })], 'nope']) {
    assert.throws(() => writeRecords(s, list), { message: '卦例资料不完整，未写入。' });
    assert.equal(s.text(), before);
  }
  assert.throws(() => writeRecords(memory(null, { refuse: true }), [rec()]), /Quota/);
  writeRecords(s, [rec({ id: 'b', extra: 1 }), rec()]);
  assert.deepEqual(readRecords(s).map((r) => r.id), ['b', 'a']);
  assert.equal(JSON.parse(s.text())[0].extra, undefined);
});

test('times: field values in and out, the spoken form and the sort', () => {
  assert.deepEqual(parseTime('2026-03-05T09:05:30'), [2026, 3, 5, 9, 5]);
  for (const v of ['2026-3-5T09:05', '1899-12-31T10:00', '2026-02-29T10:00', '', null]) assert.equal(parseTime(v), null, v);
  assert.equal(timeValue([2026, 3, 5, 9, 5]), '2026-03-05T09:05');
  assert.equal(timeSay([2026, 3, 5, 9, 5]), '2026年3月5日 09:05');
  assert.deepEqual(timeOf(clockDate(2026, 2, 5, 9, 5)), [2026, 3, 5, 9, 5]);
  const list = [
    rec({ id: 'old', time: [2025, 1, 1, 0, 0] }),
    rec({ id: 'same1', time: [2026, 3, 5, 9, 5] }),
    rec({ id: 'new', time: [2026, 3, 5, 9, 6] }),
    rec({ id: 'same2', time: [2026, 3, 5, 9, 5] }),
  ];
  assert.deepEqual(sortRecords(list).map((r) => r.id), ['new', 'same1', 'same2', 'old']);
  assert.deepEqual(list.map((r) => r.id)[0], 'old');
});

const snap = (over = {}) => ({
  version: 1, mode: 'xiang', chart: { upper: 'qian', lower: 'xun', clock: [2026, 9, 29, 15, 20, 0, 0] },
  picked: { upper: 'qian', lower: 'xun' }, input: '乾巽', shi: 'auto', follow: true,
  when: [2026, 9, 29, 15, 20, 5, 0], scrollY: 120, ...over,
});

test('readChartState cleans a snapshot and refuses a bad one', () => {
  assert.deepEqual(readChartState(JSON.stringify(snap())), snap());
  const li = readChartState(snap({ mode: 'li', caseId: 'c1' }));
  assert.equal(li.caseId, 'c1');
  assert.equal(readChartState(snap({ caseId: 'c1' })).caseId, undefined);
  const bad = [
    snap({ version: 2 }), snap({ shi: '01' }), snap({ shi: '13' }), snap({ picked: { upper: 'qian' } }),
    snap({ scrollY: -1 }), snap({ scrollY: Infinity }), snap({ mode: 'li' }), snap({ mode: 'li', caseId: '' }),
    snap({ mode: 'shi', chart: { upper: 'qian', lower: 'xun', clock: [1899, 0, 1, 0, 0, 0, 0] } }),
    snap({ chart: { upper: 'qian', lower: 'xun', clock: [99, 0, 1, 0, 0, 0, 0] } }),
    snap({ when: [2026, 1, 30, 0, 0, 0, 0] }), snap({ follow: 'yes' }), snap({ input: 3 }),
    snap({ picked: { upper: 'sky', lower: null } }),
  ];
  for (const s of bad) assert.equal(readChartState(s), null, JSON.stringify(s));
  for (const t of ['{', 'null', '[]', '']) assert.equal(readChartState(t), null);
  assert.ok(readChartState(snap({ shi: '12', picked: { upper: null, lower: null } })));
  assert.ok(readChartState(snap({ chart: { upper: 'qian', lower: 'xun', clock: [1500, 0, 1, 0, 0, 0, 0] } })));
});

test('stored clocks round-trip a clock date, early years included', () => {
  for (const d of [clockDate(2026, 2, 8, 2, 30), clockDate(150, 0, 31, 23, 59), new Date(Date.UTC(2024, 1, 29, 10, 0, 7, 450))]) {
    assert.equal(dateOf(clockOf(d)).getTime(), d.getTime());
  }
  assert.deepEqual(clockOf(dateOf([150, 0, 31, 23, 59, 0, 0])), [150, 0, 31, 23, 59, 0, 0]);
});
