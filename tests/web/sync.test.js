// The sync module's own rules: limits and forms, the shadow, snapshots,
// pending changes, the merge of a reply, staging and clearing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECORD_KEYS, RECORD_MAX, ID_MAX, RECORD_BYTES, BATCH, SHADOW_KEY, SEALED_MAX, validId, freshId, validData,
  validSealed, validDigest, readShadow, emptyShadow, snapshot, hasRecords, pendingChanges, applySync, lockedError,
  stageSealed, unsynced, clearLocal, leftOutText, syncRound,
} from '../../web/shared/sync.js';
import { noteDeletion } from '../../web/shared/deletion-notes.js';
import { memoryStorage } from './helpers/memory-storage.js';

const [MEI, LIU, REN, BAZI, ZIWEI] = RECORD_KEYS;
const j = (o) => JSON.stringify(o);

test('the stores, the limits and the forms the service accepts', () => {
  assert.deepEqual(RECORD_KEYS, ['meihua.cases.v1', 'liuyao.records.v1', 'liuren.records.v1', 'bazi.charts.v1', 'ziwei.charts.v1']);
  assert.deepEqual([RECORD_MAX, ID_MAX, RECORD_BYTES, BATCH, SHADOW_KEY, SEALED_MAX], [1000, 100, 65536, 200, 'sync.v1', 262184]);
  const ids = [['', false], ['a', true], ['𝄞'.repeat(50), true], ['a'.repeat(100), true], ['a'.repeat(101), false], [5, false], [null, false]];
  for (const [id, want] of ids) assert.equal(validId(id), want, String(id));

  const long = 'x'.repeat(120);
  assert.equal(freshId(long, () => false), `${long.slice(0, 96)}~2`);
  assert.equal(freshId(long, (c) => c === `${long.slice(0, 96)}~2`), `${long.slice(0, 96)}~3`);
  assert.equal(freshId('X', (c) => ['X~2', 'X~3'].includes(c)), 'X~4');

  const data = [
    ['r', j({ id: 'r', a: 1 }), true],
    ['r', j({ id: 'r', pad: 'x'.repeat(RECORD_BYTES - 19) }), true],
    ['r', j({ id: 'r', pad: 'x'.repeat(RECORD_BYTES - 18) }), false],
    ['r', j({ id: 'r', pad: '字'.repeat(RECORD_BYTES - 19) }), true],
    ['r', j({ id: 's' }), false],
    ['r', j([{ id: 'r' }]), false],
    ['r', 'null', false],
    ['r', '{"id":"r"', false],
    ['r', null, false],
  ];
  for (const [id, d, want] of data) assert.equal(validData(id, d), want, String(d).slice(0, 40));

  const sealed = [['A'.repeat(40), false], ['A'.repeat(41), true], ['A'.repeat(39) + '==', true], ['A'.repeat(SEALED_MAX), true],
    ['A'.repeat(SEALED_MAX + 1), false], ['A'.repeat(40) + '-', false], ['='.repeat(41), false], [undefined, false]];
  for (const [s, want] of sealed) assert.equal(validSealed(s), want, String(s).slice(0, 45));
  const digests = [['A'.repeat(43) + '=', true], ['A'.repeat(44), false], ['A'.repeat(42) + '==', false], ['A'.repeat(43) + '=\n', false]];
  for (const [s, want] of digests) assert.equal(validDigest(s), want, s);
  assert.deepEqual([lockedError().code, lockedError().message], ['locked', '存档已端到端加密，请在账号里输口令解锁。']);
});

test('a stored shadow counts only in its own form', () => {
  const items = { [MEI]: { a: [3, j({ id: 'a' })] } };
  const cases = [
    [j({ owner: 'u', version: 3, items }), { owner: 'u', version: 3, items }],
    [j({ owner: 'u', version: 3, epoch: 'e1', items, more: 1 }), { owner: 'u', version: 3, epoch: 'e1', items }],
    [j({ owner: 'u', version: 3, epoch: 7, items }), { owner: 'u', version: 3, items }],
    [j({ owner: '', version: 0, items: {} }), { owner: '', version: 0, items: {} }],
    [j({ owner: 5, version: 3, items }), null],
    [j({ owner: 'u', version: 2 ** 53, items }), null],
    [j({ owner: 'u', version: 1.5, items }), null],
    [j({ owner: 'u', version: 3, items: null }), null],
    [j({ owner: 'u', version: 3 }), null],
    ['[]', null],
    ['{oops', null],
    [null, null],
  ];
  for (const [raw, want] of cases) assert.deepEqual(readShadow(raw), want, String(raw));
  assert.deepEqual(emptyShadow('u'), { owner: 'u', version: 0, items: {} });
});

test('pending changes: new and changed records, then deletions, store by store; unreadable stores give none', () => {
  const storage = memoryStorage({
    [MEI]: j([{ id: 'b', n: 2 }, { id: 'a', n: 1 }, { id: 'b', n: 'dup' }, { n: 'no id' }, 'text', { id: '' }, { id: '__proto__' }]),
    [LIU]: '{"not":"a list"}',
    [REN]: '',
    [BAZI]: 'not json',
  });
  const snap = snapshot(storage);
  assert.equal(snap[LIU], null);
  assert.equal(snap[BAZI], null);
  assert.deepEqual([...snap[MEI].map.keys()], ['b', 'a', '__proto__']);
  assert.equal(snap[MEI].map.get('b'), j({ id: 'b', n: 2 }));
  assert.deepEqual(snap[REN].list, []);
  assert.equal(hasRecords(snap), true);
  const shadow = {
    owner: 'u', version: 9, items: {
      [MEI]: { a: [4, j({ id: 'a', n: 1 })], b: [5, j({ id: 'b', n: 1 })], gone: [6, j({ id: 'gone' })], lost: [9, j({ id: 'lost' })] },
      [LIU]: { kept: [7, j({ id: 'kept' })] },
      [BAZI]: { kept: [8, j({ id: 'kept' })] },
    },
  };
  // Only a noted deletion goes: `lost` vanished without one, as another page's write from an older read leaves it.
  const notes = new Map([[MEI, new Set(['gone'])], [LIU, new Set(['kept'])]]);
  assert.deepEqual(pendingChanges(snap, shadow, notes), [
    { store: MEI, id: 'b', data: j({ id: 'b', n: 2 }), base: 5 },
    { store: MEI, id: '__proto__', data: j({ id: '__proto__' }), base: 0 },
    { store: MEI, id: 'gone', data: null, base: 6 },
  ]);
  assert.deepEqual(pendingChanges(snap, shadow).map((c) => c.id), ['b', '__proto__']);
  assert.equal(unsynced(storage, 'someone else'), 3);
  assert.equal(hasRecords(snapshot(memoryStorage({ [LIU]: 'x', [MEI]: j([{ n: 1 }]) }))), false);
});

test('records the service would refuse are left out and named, and the rest still go', () => {
  const big = { id: 'big', text: '字'.repeat(RECORD_BYTES) };
  const many = Array.from({ length: RECORD_MAX + 2 }, (_, i) => ({ id: `m${i}` }));
  const storage = memoryStorage({ [MEI]: j([{ id: 'small' }, big]), [REN]: j(many) });
  const pending = pendingChanges(snapshot(storage), emptyShadow('u'));
  assert.equal(pending.length, 1 + RECORD_MAX);
  assert.ok(!pending.some((c) => c.id === 'big' || c.id === `m${RECORD_MAX}` || c.id === `m${RECORD_MAX + 1}`));
  // Still counted as not on the service.
  assert.equal(unsynced(storage, 'u'), RECORD_MAX + 4);
  assert.equal(leftOutText([{ store: MEI, id: 'big', reason: 'size' }, { store: REN, id: 'm1000', reason: 'count' }, { store: REN, id: 'm1001', reason: 'count' }]),
    '梅花卦例里有 1 条太大（超过 65536 字），没有同步；六壬课式超过 1000 条，多出的 2 条没有同步。这些存档仍留在这台设备上。');
  assert.equal(leftOutText([]), '');
});

test('the merge: new records on top, local edits kept, full replies delete what they lack', () => {
  const storage = memoryStorage({
    [MEI]: j([{ id: 'keep', n: 1 }, { id: 'edited', n: 'mine' }, { id: 'dup', n: 1 }, { id: 'dup', n: 2 }, null]),
    [LIU]: 'unreadable',
    [REN]: j([{ id: 'old' }]),
  });
  const snap = snapshot(storage);
  const shadow = {
    owner: 'u', version: 5, epoch: 'e1', items: {
      [MEI]: { keep: [1, j({ id: 'keep', n: 1 })], edited: [2, j({ id: 'edited', n: 'base' })], dup: [3, j({ id: 'dup', n: 1 })] },
      [LIU]: { x: [4, j({ id: 'x' })] },
      [REN]: { old: [5, j({ id: 'old' })] },
    },
  };
  const result = {
    version: 9, full: true,
    records: [
      { store: MEI, id: 'new1', version: 6, data: j({ id: 'new1' }) },
      { store: MEI, id: 'keep', version: 1, data: j({ id: 'keep', n: 1 }) },
      { store: MEI, id: 'dup', version: 7, data: j({ id: 'dup', n: 'theirs' }) },
      { store: MEI, id: 'new2', version: 8, data: j({ id: 'new2' }) },
      { store: 'other.v1', id: 'z', version: 9, data: j({ id: 'z' }) },
    ],
  };
  const { lists, shadow: next } = applySync({ snap, shadow, sent: [], result });
  // edited: missing from the full reply, but changed here: stays. old: deleted. LIU: unreadable, untouched.
  assert.deepEqual(lists[MEI], [{ id: 'new1' }, { id: 'new2' }, { id: 'keep', n: 1 }, { id: 'edited', n: 'mine' },
    { id: 'dup', n: 'theirs' }, { id: 'dup', n: 2 }, null]);
  assert.deepEqual(lists[REN], []);
  assert.equal(lists[LIU], undefined);
  assert.deepEqual(Object.keys(lists).sort(), [MEI, REN].sort());
  // The service no longer holds `edited`: the shadow says so, and the local edit goes up as new.
  assert.deepEqual(next.items[MEI], { keep: [1, j({ id: 'keep', n: 1 })],
    dup: [7, j({ id: 'dup', n: 'theirs' })], new1: [6, j({ id: 'new1' })], new2: [8, j({ id: 'new2' })] });
  assert.deepEqual(pendingChanges(snap, next).filter((c) => c.id === 'edited'),
    [{ store: MEI, id: 'edited', data: j({ id: 'edited', n: 'mine' }), base: 0 }]);
  assert.deepEqual(next.items[LIU], { x: [4, j({ id: 'x' })] });
  assert.deepEqual([next.owner, next.version, next.epoch], ['u', 9, 'e1']);
  assert.equal(applySync({ snap, shadow, sent: [], result: { version: 9, epoch: 'e2', records: [] } }).shadow.epoch, 'e2');
  assert.equal(applySync({ snap, shadow, sent: [], result: { version: 9, epoch: null, records: [] } }).shadow.epoch, 'e1');
});

// Mended fault: a deletion from the service took only the first copy of its
// id, and the hidden second copy came back and was pushed again.
test('a deletion from the service takes every copy of the id', () => {
  const storage = memoryStorage({ [MEI]: j([{ id: 'dup', n: 1 }, { id: 'keep' }, { id: 'dup', n: 2 }]) });
  const snap = snapshot(storage);
  const shadow = { owner: 'u', version: 5, epoch: 'e1', items: { [MEI]: { dup: [3, j({ id: 'dup', n: 1 })], keep: [4, j({ id: 'keep' })] } } };
  const result = { version: 6, epoch: 'e1', records: [{ store: MEI, id: 'dup', version: 6, deleted: true, data: null }] };
  const { lists, shadow: next } = applySync({ snap, shadow, sent: [], result });
  assert.deepEqual(lists[MEI], [{ id: 'keep' }]);
  assert.deepEqual(Object.keys(next.items[MEI]), ['keep']);
});

test('a sent record edited again during the exchange keeps the new edit and takes the reply as its base', () => {
  const storage = memoryStorage({ [MEI]: j([{ id: 'r', n: 'later' }]) });
  const shadow = { owner: 'u', version: 1, items: { [MEI]: { r: [1, j({ id: 'r', n: 0 })] } } };
  const sent = [{ store: MEI, id: 'r', data: j({ id: 'r', n: 'sent' }), base: 1 }];
  const result = { version: 2, records: [{ store: MEI, id: 'r', version: 2, data: j({ id: 'r', n: 'sent' }) }] };
  const { lists, shadow: next } = applySync({ snap: snapshot(storage), shadow, sent, result });
  assert.deepEqual(lists, {});
  assert.deepEqual(next.items[MEI].r, [2, j({ id: 'r', n: 'sent' })]);
  assert.deepEqual(pendingChanges(snapshot(storage), next), [{ store: MEI, id: 'r', data: j({ id: 'r', n: 'later' }), base: 2 }]);
});

test('staging seals the shadow in order and sends it in batches, always at least one', async () => {
  const seal = async (store, id, json) => ({ sealed: `S(${store}/${id}/${json})`, digest: `D(${id})` });
  const sent = [];
  const send = async (body) => { sent.push(body); };
  const storage = memoryStorage({ [SHADOW_KEY]: j({ owner: 'u', version: 4, items: {} }) });
  assert.equal(await stageSealed(storage, 'u', seal, send), 4);
  assert.deepEqual(sent, [{ fresh: true, items: [] }]);

  const items = { [BAZI]: {}, [MEI]: {} };
  for (let i = 0; i < 250; i++) items[BAZI][`b${i}`] = [i, j({ id: `b${i}` })];
  for (let i = 0; i < 200; i++) items[MEI][`m${i}`] = [i, j({ id: `m${i}` })];
  storage.setItem(SHADOW_KEY, j({ owner: 'u', version: 77, items }));
  sent.length = 0;
  assert.equal(await stageSealed(storage, 'u', seal, send), 77);
  assert.deepEqual(sent.map((b) => [b.fresh, b.items.length]), [[true, 200], [false, 200], [false, 50]]);
  assert.deepEqual(sent[0].items[0], { store: BAZI, id: 'b0', sealed: `S(${BAZI}/b0/${j({ id: 'b0' })})`, digest: 'D(b0)' });
  assert.equal(sent[1].items[50].id, 'm0');
  for (const s of [memoryStorage(), memoryStorage({ [SHADOW_KEY]: j({ owner: 'v', version: 1, items: {} }) })]) {
    await assert.rejects(stageSealed(s, 'u', seal, send), { message: '存档还没与服务器对齐，请稍后再试。' });
  }
});

test('clearing leaves an empty list under every readable record key, and no shadow or deletion note', () => {
  const storage = memoryStorage({ [MEI]: j([{ id: 'a' }]), [SHADOW_KEY]: '{}', other: 'kept' });
  noteDeletion(storage, BAZI, 'gone');
  clearLocal(storage);
  for (const key of RECORD_KEYS) assert.equal(storage.getItem(key), '[]');
  assert.equal(storage.getItem(SHADOW_KEY), null);
  assert.equal(storage.getItem('other'), 'kept');
  assert.deepEqual([...storage.data.keys()].filter((k) => k.startsWith('sync.gone.')), [], 'no deletion note lingers');
  // A store that cannot be read never synced: it is the only copy.
  const odd = memoryStorage({ [MEI]: '{"a":1}', [LIU]: 'broken', [BAZI]: j([{ id: 'b' }]) });
  clearLocal(odd);
  assert.deepEqual(RECORD_KEYS.map((k) => odd.getItem(k)), ['{"a":1}', 'broken', '[]', '[]', '[]']);
});

test('in end-to-end mode without keys, upserts stop before sending and deletions still go', async () => {
  const bodies = [];
  const post = async (body) => { bodies.push(body); return { version: 3, mode: 'e2e', records: [] }; };
  const shadow = { owner: 'u', version: 2, items: { [MEI]: { a: [1, j({ id: 'a' })], b: [2, j({ id: 'b' })] } } };
  const storage = memoryStorage({ [MEI]: j([{ id: 'b' }]), [SHADOW_KEY]: j(shadow) });
  noteDeletion(storage, MEI, 'a');
  assert.deepEqual(await syncRound(storage, 'u', post, { mode: 'e2e' }),
    { changed: [], more: false, mode: 'e2e', skipped: [] });
  assert.deepEqual(bodies, [{ since: 2, changes: [{ store: MEI, id: 'a', data: null, base: 1 }] }]);

  storage.setItem(MEI, j([{ id: 'b', n: 1 }]));
  const before = new Map(storage.data);
  await assert.rejects(syncRound(storage, 'u', post, { mode: 'e2e' }), { code: 'locked' });
  assert.equal(bodies.length, 1);
  assert.deepEqual(storage.data, before);

  // A sealed record in the reply cannot be opened without keys: nothing is written.
  storage.setItem(MEI, j([{ id: 'b' }]));
  const quiet = new Map(storage.data);
  const sealedReply = async () => ({ version: 9, records: [{ store: MEI, id: 'z', version: 9, deleted: false, sealed: 'A'.repeat(60) }] });
  await assert.rejects(syncRound(storage, 'u', sealedReply, { mode: 'e2e' }), { code: 'locked' });
  assert.deepEqual(storage.data, quiet);
});

test('every part of a reply is checked before anything is written, and one fault refuses it whole', async () => {
  const rec = (id, more = {}) => ({ store: MEI, id, version: 3, deleted: false, data: j({ id }), ...more });
  const sealed = 'A'.repeat(44);
  const good = { version: 3, epoch: 'e1', mode: 'server', records: [rec('a'), rec('b', { deleted: true, data: null })] };
  const faults = [
    ['a version in text', { ...good, version: '3' }],
    ['an epoch that is not text', { ...good, epoch: 7 }],
    ['an unknown mode', { ...good, mode: 'plain' }],
    ['full as text', { ...good, full: 'true' }],
    ['reset as a number', { ...good, reset: 1 }],
    ['a record that is not an object', { ...good, records: [rec('a'), null] }],
    ['one id twice in a store', { ...good, records: [rec('a'), rec('a', { version: 4 })] }],
    ['a record version below 0', { ...good, records: [rec('a', { version: -1 })] }],
    ['a record version with a fraction', { ...good, records: [rec('a', { version: 1.5 })] }],
    ['deleted as text', { ...good, records: [rec('a', { deleted: 'yes' })] }],
    ['data that does not parse', { ...good, records: [rec('a', { data: '{"id":"a"' })] }],
    ['data that is a list', { ...good, records: [rec('a', { data: '[{"id":"a"}]' })] }],
    ['data too long', { ...good, records: [rec('a', { data: j({ id: 'a', pad: 'x'.repeat(RECORD_BYTES) }) })] }],
    ['sealed text and data both', { ...good, records: [rec('a', { sealed })] }],
    ['a sealed text of the wrong form', { ...good, records: [rec('a', { data: undefined, sealed: 'not sealed' })] }],
    ['more live records of a store than it holds', { ...good, records: Array.from({ length: RECORD_MAX + 1 }, (_, i) => rec(`r${i}`)) }],
    ['more deletions of a store than a reply lists', {
      ...good, records: Array.from({ length: RECORD_MAX + 1 }, (_, i) => rec(`r${i}`, { deleted: true, data: null })),
    }],
  ];
  const entries = { [MEI]: j([{ id: 'a', n: 1 }]), [SHADOW_KEY]: j({ owner: 'u', version: 2, items: { [MEI]: { a: [2, j({ id: 'a', n: 1 })] } } }) };
  for (const [name, reply] of faults) {
    const storage = memoryStorage(entries);
    await assert.rejects(syncRound(storage, 'u', async () => reply), { code: 'bad_reply' }, name);
    assert.deepEqual([storage.getItem(MEI), storage.getItem(SHADOW_KEY)], [entries[MEI], entries[SHADOW_KEY]], name);
  }
  const storage = memoryStorage(entries);
  await syncRound(storage, 'u', async () => good);
  assert.deepEqual(JSON.parse(storage.getItem(MEI)), [{ id: 'a' }]);
  // The same id in two stores is two records; a store this device does not know is passed over.
  const elsewhere = { ...good, records: [rec('a'), rec('a', { store: BAZI }), rec('a', { store: 'other.v1' })] };
  await syncRound(storage, 'u', async () => elsewhere);
  assert.deepEqual(JSON.parse(storage.getItem(BAZI)), [{ id: 'a' }]);
});
