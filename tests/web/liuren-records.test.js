import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, normalizeRecord, readRecords, writeRecords, putRecord, newId } from '../../web/liuren/records.js';

const BAD_STORE = { message: '已存课式格式不符，请保留原数据后检查。' };
const BAD_WRITE = { message: '课式资料不完整，未写入。' };

const good = (over = {}) => ({
  id: 'a',
  clock: [2026, 10, 29, 15, 20],
  tzMin: 480,
  opts: { month: null, hour: null, gui: 'auto', shehai: 'depth' },
  question: '问事',
  note: '',
  ...over,
});

function memory(text) {
  const data = new Map(text === undefined ? [] : [[KEY, text]]);
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
    text: () => data.get(KEY),
  };
}

test('the key', () => assert.equal(KEY, 'liuren.records.v1'));

test('a valid lesson is copied with its own fields only', () => {
  const raw = good({ extra: 1, opts: { month: 3, hour: 11, gui: 'night', shehai: 'meng', more: true } });
  const r = normalizeRecord(raw);
  assert.deepEqual(r, good({ opts: { month: 3, hour: 11, gui: 'night', shehai: 'meng' } }));
  assert.notEqual(r.clock, raw.clock);
  assert.notEqual(r.opts, raw.opts);
  // The edges of every bound pass.
  for (const over of [
    { clock: [1, 1, 1, 0, 0] }, { clock: [3000, 12, 31, 23, 59] }, { clock: [1582, 10, 4, 0, 0] },
    { clock: [1582, 10, 15, 0, 0] }, { clock: [1500, 2, 29, 0, 0] }, { tzMin: -840 }, { tzMin: 840 }, { tzMin: 486 },
    { question: 'x'.repeat(80) }, { note: 'x'.repeat(4000) }, { question: '' },
  ]) assert.ok(normalizeRecord(good(over)), JSON.stringify(over));
});

test('every broken rule gives null', () => {
  const cases = [
    { id: '' }, { id: 3 }, { clock: [2026, 10, 29, 15] }, { clock: [0, 1, 1, 0, 0] }, { clock: [3001, 1, 1, 0, 0] },
    { clock: [1582, 10, 10, 0, 0] }, { clock: [2026, 2, 29, 0, 0] }, { clock: [2026, 13, 1, 0, 0] },
    { clock: [2026, 1, 1, 24, 0] }, { clock: [2026, 1, 1, 0, 60] }, { clock: [2026, 1, 1.5, 0, 0] },
    { tzMin: 841 }, { tzMin: 480.5 }, { tzMin: '480' }, { opts: null },
    { opts: { month: 12, hour: null, gui: 'auto', shehai: 'depth' } },
    { opts: { month: null, hour: -1, gui: 'auto', shehai: 'depth' } },
    { opts: { month: null, hour: null, gui: 'noon', shehai: 'depth' } },
    { opts: { month: null, hour: null, gui: 'auto', shehai: 'deep' } },
    { opts: { hour: null, gui: 'auto', shehai: 'depth' } },
    { question: 'x'.repeat(81) }, { note: 'x'.repeat(4001) }, { question: null },
  ];
  for (const over of cases) assert.equal(normalizeRecord(good(over)), null, JSON.stringify(over));
  assert.equal(normalizeRecord([good()]), null);
  assert.equal(normalizeRecord(null), null);
});

test('reading: missing is empty, a broken store fails whole', () => {
  assert.deepEqual(readRecords(memory()), []);
  assert.deepEqual(readRecords(memory(JSON.stringify([good({ x: 1 }), good({ id: 'b' })]))), [good(), good({ id: 'b' })]);
  assert.throws(() => readRecords(memory('{')), SyntaxError);
  for (const list of [
    {}, [good(), good()], [good({ clock: [1582, 10, 10, 0, 0] })], [good({ tzMin: 841 })],
    [good({ tzMin: 480.5 })], [good({ question: 'x'.repeat(81) })],
    [good({ opts: { month: 12, hour: null, gui: 'auto', shehai: 'depth' } })],
  ]) assert.throws(() => readRecords(memory(JSON.stringify(list))), BAD_STORE);
});

test('writing stores the clean list, or nothing at all', () => {
  const s = memory('[]');
  writeRecords(s, [good({ extra: true }), good({ id: 'b' })]);
  assert.deepEqual(JSON.parse(s.text()), [good(), good({ id: 'b' })]);
  const before = s.text();
  assert.throws(() => writeRecords(s, [good({ id: 'c' }), good({ tzMin: 900 })]), BAD_WRITE);
  assert.throws(() => writeRecords(s, [good(), good()]), BAD_WRITE);
  assert.throws(() => writeRecords(s, 'x'), BAD_WRITE);
  assert.equal(s.text(), before);
});

test('a lesson replaces its namesake in place or goes first', () => {
  const list = [good({ id: 'x' }), good({ id: 'y' }), good({ id: 'z' })];
  assert.deepEqual(putRecord(list, good({ id: 'y', note: 'n' })).map((r) => [r.id, r.note]), [['x', ''], ['y', 'n'], ['z', '']]);
  assert.deepEqual(putRecord(list, good({ id: 'w' })).map((r) => r.id), ['w', 'x', 'y', 'z']);
  assert.equal(list.length, 3);
});

test('ids: the random UUID, or time and base-36 where it is missing', () => {
  assert.equal(newId({ randomUUID: () => 'u-1' }), 'u-1');
  assert.equal(newId({}, () => 1700000000000, () => 0.5), '1700000000000-i');
  assert.match(newId(null, () => 5, Math.random), /^5-[0-9a-z]+$/);
});
