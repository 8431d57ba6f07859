import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  STORAGE_KEY, localBirth, birthValues, birthOfValues, sameRecord, normalizeRecord, readRecords, writeRecords,
} from '../../web/ziwei/records.js';

const rec = (over = {}) => ({
  id: 'a', name: '张三', year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next', ...over,
});

function memory(text) {
  const m = new Map(text === undefined ? [] : [[STORAGE_KEY, text]]);
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => m.set(k, String(v)),
    text: () => m.get(STORAGE_KEY),
  };
}

test('records are dropped for each broken field, kept in field order otherwise', () => {
  const bad = [
    { name: 'x'.repeat(21) }, { id: '' }, { id: 'i'.repeat(101) }, { leapRule: 'SPLIT' }, { ziRule: 'both' },
    { year: 1582, month: 10, day: 10 }, { gender: 'm' }, { hour: 24 }, { minute: 7.5 }, { year: 3001 }, { day: 31, month: 4 },
  ];
  for (const over of bad) assert.equal(normalizeRecord(rec(over)), null, JSON.stringify(over));
  for (const v of [null, [], 'x', 3]) assert.equal(normalizeRecord(v), null);
  const kept = normalizeRecord({ extra: 1, ...rec({ name: 'n'.repeat(20), id: 'i'.repeat(100) }) });
  assert.deepEqual(Object.keys(kept), ['id', 'name', 'year', 'month', 'day', 'hour', 'minute', 'gender', 'leapRule', 'ziRule']);
});

test('a record lacking a field the engine would default is refused, and stays in the store', () => {
  for (const key of ['minute', 'gender', 'leapRule', 'ziRule']) {
    const { [key]: _, ...half } = rec();
    assert.equal(normalizeRecord(half), null, key);
    const s = memory(JSON.stringify([half, rec({ id: 'b' })]));
    assert.deepEqual(readRecords(s).map((r) => r.id), ['b'], key);
    writeRecords(s, readRecords(s));
    assert.deepEqual(JSON.parse(s.text()), [rec({ id: 'b' }), half], key);
  }
});

test('the last hour of the range is a valid record under the next-day 子 rule', () => {
  const last = rec({ year: 3000, month: 12, day: 31, hour: 23, minute: 30 });
  assert.deepEqual(normalizeRecord(last), last);
  assert.deepEqual(readRecords(memory(JSON.stringify([last]))), [last]);
  assert.ok(normalizeRecord(rec({ year: 1, month: 1, day: 1, hour: 0, minute: 0 })));
});

test('a wall time that a machine zone skips is still a valid record', () => {
  // 1991-04-14 02:30 skipped on China's summer clock; 2021-03-14 02:30 in New York.
  assert.ok(normalizeRecord(rec({ year: 1991, month: 4, day: 14, hour: 2, minute: 30 })));
  assert.ok(normalizeRecord(rec({ year: 2021, month: 3, day: 14, hour: 2, minute: 30 })));
  assert.ok(normalizeRecord(rec({ year: 1582, month: 10, day: 4, hour: 23, minute: 0 })));
});

test('reading drops bad and repeated records, keeps the first of an id', () => {
  const s = memory(JSON.stringify([rec(), rec({ name: '李四' }), { junk: true }, rec({ id: 'b', day: 1 })]));
  const list = readRecords(s);
  assert.deepEqual(list.map((r) => [r.id, r.name]), [['a', '张三'], ['b', '张三']]);
  assert.deepEqual(readRecords(memory()), []);
  assert.throws(() => readRecords(memory('{"a":1}')));
  assert.throws(() => readRecords(memory('{oops')));
});

test('writing keeps what reading dropped and never writes over an unreadable store', () => {
  const s = memory(JSON.stringify([rec(), { id: 'future', fields: 'of a newer kind' }]));
  writeRecords(s, [rec({ id: 'c' })]);
  assert.deepEqual(JSON.parse(s.text()).map((r) => r.id), ['c', 'future']);
  for (const text of ['{oops', '{}']) {
    const broken = memory(text);
    assert.throws(() => writeRecords(broken, [rec()]));
    assert.equal(broken.text(), text);
  }
  // A deletion takes the hidden repeat of the id with it.
  const twice = memory(JSON.stringify([rec(), rec({ id: 'b' }), rec({ name: '李四' })]));
  writeRecords(twice, readRecords(twice).filter((r) => r.id !== 'a'));
  assert.deepEqual(JSON.parse(twice.text()).map((r) => r.id), ['b']);
  const refusing = { getItem: () => null, setItem: () => { throw new Error('quota'); } };
  assert.throws(() => writeRecords(refusing, [rec()]), /quota/);
});

test('sameRecord counts the name; the form texts round trip', () => {
  assert.equal(sameRecord(rec(), rec({ id: 'other' })), true);
  assert.equal(sameRecord(rec(), rec({ name: '李四' })), false);
  assert.equal(sameRecord(rec(), rec({ ziRule: 'same' })), false);
  assert.deepEqual(birthValues(rec({ year: 3, month: 1, day: 2, hour: 0, minute: 5 })), { date: '3-01-02', time: '00:05' });
  assert.deepEqual(birthOfValues('3-01-02', '00:05'), { year: 3, month: 1, day: 2, hour: 0, minute: 5 });
  assert.equal(birthOfValues('x', '00:05'), null);
  // Local fields: a moment near midnight stays on its local day in every zone.
  const late = new Date(2024, 0, 31, 23, 59, 30);
  assert.deepEqual(localBirth(late), { date: '2024-01-31', time: '23:59' });
});
