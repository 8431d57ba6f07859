// The six-line case store: cleaning, all-or-nothing reading, the backup object and merging.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, normalize, decode, read, write, merge, backupOf, newId } from '../../web/liuyao/records.js';

const base = { id: 'a', time: '2026-10-29T15:20', values: [7, 8, 9, 6, 6, 7], question: '问', note: '记', use: '妻财', method: '铜钱摇卦' };
const MSG_LIST = '请导入六爻备份文件，一次最多 1000 条。';
const MSG_BAD = '备份含无效日期、爻值或重复编号，未导入任何记录。';

function memory(initial) {
  const m = new Map(initial === undefined ? [] : [[KEY, initial]]);
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => m.set(k, String(v)),
    text: () => m.get(KEY),
  };
}

test('normalize keeps fields in order and cleans what it may', () => {
  assert.deepEqual(Object.keys(normalize({ ...base, at: '2026-11-01T09:00', tzMin: 480, extra: 1 })),
    ['id', 'time', 'values', 'question', 'note', 'use', 'method', 'at', 'tzMin']);
  const cases = [
    [{ question: 'q'.repeat(100) }, (r) => r.question.length === 80],
    [{ note: 'n'.repeat(5000) }, (r) => r.note.length === 4000],
    [{ question: 5, note: null }, (r) => r.question === '' && r.note === ''],
    [{ method: '梅花' }, (r) => r.method === '手工录爻'],
    [{ method: '示例' }, (r) => r.method === '示例'],
    [{ use: '父亲' }, (r) => r.use === ''],
    [{ tzMin: 900 }, (r) => !('tzMin' in r)],
    [{ tzMin: 1.5 }, (r) => !('tzMin' in r)],
    [{ tzMin: -300 }, (r) => r.tzMin === -300],
    [{ at: '2024-02-30T10:00' }, (r) => !('at' in r)],
  ];
  for (const [patch, ok] of cases) assert.ok(ok(normalize({ ...base, ...patch })), JSON.stringify(patch));
  assert.ok(!('at' in normalize(base)), 'reading never adds a time of the matter');
});

test('a question, a note or an imported id cut to its length never keeps half a character', () => {
  const cases = [
    ['question', `${'问'.repeat(79)}🀄🀄`, 80, `${'问'.repeat(79)}`],
    ['question', `${'问'.repeat(78)}🀄🀄`, 80, `${'问'.repeat(78)}🀄`],
    ['note', `${'记'.repeat(3999)}😀`, 4000, `${'记'.repeat(3999)}`],
    ['note', `${'记'.repeat(3998)}😀记`, 4000, `${'记'.repeat(3998)}😀`],
  ];
  for (const [field, text, max, want] of cases) {
    const got = normalize({ ...base, [field]: text })[field];
    assert.equal(got, want, `${field} of ${text.length}`);
    assert.ok(got.length <= max);
  }
  const long = normalize({ ...base, id: `${'L'.repeat(79)}😀${'L'.repeat(19)}` });
  const renamed = merge([long], [{ ...long, note: 'x' }])[1];
  assert.equal(renamed.id, `${'L'.repeat(79)}-导入1`);
  assert.ok(normalize(renamed));
});

test('normalize refuses what cannot be cast', () => {
  for (const patch of [{ id: '' }, { id: 'x'.repeat(101) }, { id: 7 }, { values: [7, 8, 9, 6, 6, 5] },
    { values: [7, 8, 9] }, { time: '2024-02-30T10:00' }, { time: '1899-12-31T23:00' }, { time: '2026-10-29 15:20' }]) {
    assert.equal(normalize({ ...base, ...patch }), null, JSON.stringify(patch));
  }
  for (const bad of [null, 'a', [base], 5]) assert.equal(normalize(bad), null);
  assert.ok(normalize({ ...base, id: 'x'.repeat(100) }));
});

test('a case whose time the machine zone skips stays valid in every zone', () => {
  // 02:30 on 2024-03-10 does not exist in New York; the case must still read there.
  assert.ok(normalize({ ...base, time: '2024-03-10T02:30', at: '2024-03-10T02:10' }).at);
});

test('decode: plain list, backup object, limits, all or nothing', () => {
  assert.deepEqual(decode(JSON.stringify([base])), [normalize(base)]);
  assert.deepEqual(decode(JSON.stringify(backupOf([]))), []);
  assert.deepEqual(decode(JSON.stringify({ format: 'liuyao-v1', records: [base] })), [normalize(base)]);
  for (const t of ['{"format":"meihua-v1","records":[]}', '{}', '"x"', 'not json', JSON.stringify(Array(1001).fill(base))]) {
    assert.throws(() => decode(t), { message: MSG_LIST }, t.slice(0, 40));
  }
  assert.throws(() => decode(JSON.stringify([base, { ...base, values: [5, 7, 7, 7, 7, 7], id: 'b' }])), { message: MSG_BAD });
  assert.throws(() => decode(JSON.stringify([base, base])), { message: MSG_BAD });
});

test('read and write: a bad list is never stored, a good one is stored clean', () => {
  const s = memory();
  assert.deepEqual(read(s), []);
  const out = write(s, [{ ...base, question: 'q'.repeat(90) }]);
  assert.equal(out[0].question.length, 80);
  assert.deepEqual(JSON.parse(s.text()), out);
  const before = s.text();
  assert.throws(() => write(s, [...out, { ...base, id: 'b', values: [5, 5, 5, 5, 5, 5] }]), { message: MSG_BAD });
  assert.equal(s.text(), before);
  assert.throws(() => read(memory('[{"id":"x"}]')), { message: MSG_BAD });
  const failing = { getItem: () => null, setItem: () => { throw new Error('full'); } };
  assert.throws(() => write(failing, [base]), { message: 'full' });
});

test('merge appends new cases, skips identical ones and renames taken ids', () => {
  const a = normalize(base);
  const changed = normalize({ ...base, note: '新' });
  assert.deepEqual(merge([a], [a]), [a]);
  const once = merge([a], [changed]);
  assert.deepEqual(once.map((r) => r.id), ['a', 'a-导入1']);
  const twice = merge(once, [normalize({ ...base, note: '再' })]);
  assert.deepEqual(twice.map((r) => r.id), ['a', 'a-导入1', 'a-导入2']);
  const long = normalize({ ...base, id: 'L'.repeat(100) });
  assert.equal(merge([long], [{ ...long, note: 'x' }])[1].id, `${'L'.repeat(80)}-导入1`);
  const many = Array.from({ length: 1000 }, (_, i) => ({ ...a, id: `r${i}` }));
  assert.throws(() => merge(many, [{ ...a, id: 'new' }]), { message: '合并后超过 1000 条，请先导出备份并整理卦例。' });
});

test('newId: randomUUID when there, a UUID-shaped fallback when not', () => {
  const shape = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  assert.match(newId(), shape);
  assert.match(newId({ getRandomValues: (b) => b.fill(255) }), shape);
  assert.match(newId({}), shape);
  assert.match(newId({ randomUUID: () => { throw new Error('insecure'); }, getRandomValues: (b) => b }), shape);
  assert.notEqual(newId({}), newId({}));
});
