// Saved-record sync between devices through the test service over https:
// each device is its own local storage, the service keeps the accounts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECORD_KEYS, RECORD_MAX, SHADOW_KEY, BATCH, BATCH_BYTES, PIECE_KEY, UNANSWERED_KEY, clearLocal, syncRound, stageSealed, unsynced, readShadow, leftOutText, shadowPartKey, storedShadow,
} from '../../web/shared/sync.js';
import { keysFrom, sealRecord, openRecord, createMaterial } from '../../web/shared/e2e.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { writeAsPage } from './helpers/page-writes.js';
import { REQUEST_MS } from '../../web/shared/time-limit.js';
import { startService } from './helpers/records-service.js';

const [MEI, LIU, REN, BAZI, ZIWEI] = RECORD_KEYS;
const j = (o) => JSON.stringify(o);
let service;
let accounts = 0;

before(async () => { service = await startService(); });
after(() => service?.stop());

const newAccount = () => `acct-${++accounts}`;

// A device signed in to `account`: its storage and the request the account client would hand in.
function device(account, entries = {}) {
  const storage = memoryStorage(Object.fromEntries(Object.entries(entries).map(([k, v]) => [k, typeof v === 'string' ? v : j(v)])));
  const { post } = service.client(account);
  return { account, storage, post, bodies: [], replies: [] };
}

// One exchange; `during` runs after the request went out and before the reply is merged.
async function round(dev, { codec, during } = {}) {
  const post = async (body) => {
    dev.bodies.push(body);
    const reply = await dev.post(body);
    dev.replies.push(reply);
    if (during) during(dev.storage);
    return reply;
  };
  return syncRound(dev.storage, dev.account, post, codec);
}

async function syncAll(dev, options) {
  const outs = [];
  for (let i = 0; i < 20; i++) {
    const out = await round(dev, options);
    outs.push(out);
    if (!out.more) return outs;
  }
  throw new Error('sync never settled');
}

const list = (dev, key) => JSON.parse(dev.storage.getItem(key) ?? '[]');
const edit = (storage, key, id, change) => {
  const items = JSON.parse(storage.getItem(key));
  storage.setItem(key, j(items.map((r) => (r.id === id ? { ...r, ...change } : r))));
};
const live = async (account) => (await service.control(account, 'dump')).records.filter((r) => !r.deleted);

async function e2eCodec(account, seed = 7) {
  const keys = await keysFrom(new Uint8Array(32).fill(seed));
  return {
    keys,
    codec: {
      mode: 'e2e',
      seal: (store, id, json) => sealRecord(keys, account, store, id, json),
      open: (store, id, sealed) => openRecord(keys, account, store, id, sealed),
    },
  };
}

test('a first exchange pushes every local record as new, and another device pulls them on top of its own', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'm1', n: 1 }, { id: 'm2' }], [BAZI]: [{ id: 'b1' }] });
  assert.deepEqual(await round(a), { changed: [], more: false, mode: 'server', skipped: [] });
  assert.deepEqual(a.bodies[0], {
    since: 0, changes: [
      { store: MEI, id: 'm1', data: j({ id: 'm1', n: 1 }), base: 0 },
      { store: MEI, id: 'm2', data: j({ id: 'm2' }), base: 0 },
      { store: BAZI, id: 'b1', data: j({ id: 'b1' }), base: 0 },
    ],
  });
  const shadow = readShadow(a.storage.getItem(SHADOW_KEY));
  assert.equal(shadow.version, 3);
  assert.equal(typeof shadow.epoch, 'string');

  const b = device(acct, { [MEI]: [{ id: 'mine' }] });
  const out = await round(b);
  assert.deepEqual(out.changed, [MEI, BAZI]);
  assert.deepEqual(list(b, MEI), [{ id: 'm1', n: 1 }, { id: 'm2' }, { id: 'mine' }]);
  assert.deepEqual(list(b, BAZI), [{ id: 'b1' }]);
  assert.equal(b.bodies[0].epoch, undefined);
  await round(a);
  assert.deepEqual(a.bodies[1].epoch, shadow.epoch);
  assert.deepEqual(list(a, MEI), [{ id: 'mine' }, { id: 'm1', n: 1 }, { id: 'm2' }]);
  assert.equal(unsynced(a.storage, acct), 0);
  assert.equal(unsynced(b.storage, acct), 0);
});

test('more than a batch of changes goes in rounds of 200, 200 and 50', async () => {
  const many = (p, n) => Array.from({ length: n }, (_, i) => ({ id: `${p}${i}` }));
  const a = device(newAccount(), { [MEI]: many('m', 150), [LIU]: many('l', 250), [ZIWEI]: many('z', 50) });
  const outs = await syncAll(a);
  assert.deepEqual(outs.map((o) => o.more), [true, true, false]);
  assert.deepEqual(a.bodies.map((b) => b.changes.length), [BATCH, BATCH, 50]);
  assert.deepEqual(a.bodies.map((b) => b.since), [0, 200, 400]);
  assert.equal((await live(a.account)).length, 450);
  assert.equal(unsynced(a.storage, a.account), 0);
});

for (const mode of ['server', 'e2e']) {
  test(`two devices change one record (${mode}): the later change becomes the copy "~2" and both devices end with both`, async () => {
    const acct = newAccount();
    let codec;
    if (mode === 'e2e') {
      await service.control(acct, 'mode', { mode: 'e2e' });
      ({ codec } = await e2eCodec(acct));
    }
    const a = device(acct, { [MEI]: [{ id: 'X', n: 0, name: '甲' }] });
    const b = device(acct);
    await round(a, { codec });
    await round(b, { codec });
    assert.deepEqual(list(b, MEI), [{ id: 'X', n: 0, name: '甲' }]);
    edit(a.storage, MEI, 'X', { n: 'A' });
    edit(b.storage, MEI, 'X', { n: 'B' });
    await round(a, { codec });
    await round(b, { codec });
    await round(a, { codec });
    const want = [{ id: 'X~2', n: 'B', name: '甲' }, { id: 'X', n: 'A', name: '甲' }];
    assert.deepEqual(list(b, MEI), want);
    assert.deepEqual(list(a, MEI), want);
    const held = (await live(acct)).map((r) => r.id).sort();
    assert.deepEqual(held, ['X', 'X~2']);
    if (mode === 'e2e') assert.ok((await live(acct)).every((r) => r.sealed && !('data' in r)));
    assert.equal(unsynced(a.storage, acct) + unsynced(b.storage, acct), 0);
  });
}

test('an edit made while the exchange is under way stays, and goes next on the version the reply gave', async () => {
  const a = device(newAccount(), { [MEI]: [{ id: 'X', n: 0 }] });
  await round(a);
  edit(a.storage, MEI, 'X', { n: 1 });
  await round(a, { during: (s) => edit(s, MEI, 'X', { n: 2 }) });
  assert.deepEqual(list(a, MEI), [{ id: 'X', n: 2 }]);
  await round(a);
  assert.deepEqual(a.bodies[2].changes, [{ store: MEI, id: 'X', data: j({ id: 'X', n: 2 }), base: 2 }]);
  assert.deepEqual((await live(a.account)).map((r) => [r.id, r.data]), [['X', j({ id: 'X', n: 2 })]]);
});

// Mended fault: had the shadow taken the reply's version for every listed
// record, device A's unsent edit of X would next go out on device B's version
// as its base; the service would take it as a plain update, and B's edit would
// be gone without a copy. Only records A sent move their base, so A's edit
// meets B's as a conflict: X keeps B's edit and X~2 holds A's.
const unsentEdits = [
  ['edited during the request', () => {}, (a) => round(a, { during: (s) => edit(s, MEI, 'X', { n: 'A' }) })],
  ['waiting beyond the batch', (s) => {
    s.setItem(MEI, j([...Array.from({ length: BATCH }, (_, i) => ({ id: `l${i}` })), ...JSON.parse(s.getItem(MEI))]));
  }, async (a) => {
    edit(a.storage, MEI, 'X', { n: 'A' });
    const first = await round(a);
    assert.equal(first.more, true);
    assert.ok(!a.bodies.at(-1).changes.some((c) => c.id === 'X'));
    assert.ok(a.replies.at(-1).records.some((r) => r.id === 'X'));
  }],
];
for (const [name, extra, act] of unsentEdits) {
  test(`a record this device did not send keeps its base, so another device's edit survives (${name})`, async () => {
    const acct = newAccount();
    const a = device(acct, { [MEI]: [{ id: 'X', n: 0 }] });
    const b = device(acct);
    await round(a);
    await round(b);
    extra(a.storage);
    edit(b.storage, MEI, 'X', { n: 'B' });
    await round(b);
    await act(a);
    assert.deepEqual(list(a, MEI).find((r) => r.id === 'X'), { id: 'X', n: 'A' });
    await syncAll(a);
    const held = Object.fromEntries((await live(acct)).filter((r) => r.id.startsWith('X')).map((r) => [r.id, JSON.parse(r.data).n]));
    assert.deepEqual(held, { X: 'B', 'X~2': 'A' });
    assert.deepEqual(list(a, MEI).filter((r) => r.id.startsWith('X')), [{ id: 'X~2', n: 'A' }, { id: 'X', n: 'B' }]);
  });
}

// Mended fault: another page wrote the store from a read older than a record
// (another tab's save, or one a round just pulled) and left it out; the next
// round sent its deletion, and a record no one deleted left every device.
test('a store written over from an older read sends no deletion, and the record comes back as the service holds it', async () => {
  const acct = newAccount();
  const a = device(acct, { [BAZI]: [{ id: 'mine' }] });
  const b = device(acct, { [BAZI]: [{ id: 'theirs', n: 1 }] });
  await round(a);
  await round(b);
  await round(a);
  assert.deepEqual(list(a, BAZI), [{ id: 'theirs', n: 1 }, { id: 'mine' }]);
  // A page of device a saves from a read before `theirs` arrived; meanwhile device b edits it.
  a.storage.setItem(BAZI, j([{ id: 'page' }, { id: 'mine' }]));
  assert.equal(unsynced(a.storage, acct), 1);
  edit(b.storage, BAZI, 'theirs', { n: 2 });
  await round(b);
  await round(a);
  assert.deepEqual(a.bodies.at(-1).changes.map((c) => [c.id, c.data === null]), [['page', false]]);
  assert.deepEqual(list(a, BAZI), [{ id: 'theirs', n: 2 }, { id: 'page' }, { id: 'mine' }]);
  assert.equal(unsynced(a.storage, acct), 0);
  // Its next edit goes on the version it came back with: no conflict copy.
  edit(a.storage, BAZI, 'theirs', { n: 3 });
  await round(a);
  await round(b);
  assert.deepEqual((await live(acct)).map((r) => r.data).sort(), [{ id: 'mine' }, { id: 'page' }, { id: 'theirs', n: 3 }].map(j).sort());
  assert.deepEqual(list(b, BAZI).map((r) => r.id).sort(), ['mine', 'page', 'theirs']);

  // Restored from the shadow alone when the reply says nothing of it.
  a.storage.setItem(BAZI, j([{ id: 'mine' }]));
  await round(a);
  assert.deepEqual(a.bodies.at(-1).changes, []);
  assert.deepEqual(list(a, BAZI).map((r) => r.id).sort(), ['mine', 'page', 'theirs']);
});

test('a full reply deletes what it lacks, except in an unreadable store and what changed here meanwhile', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'X' }, { id: 'W' }, { id: 'K' }], [LIU]: [{ id: 'Z' }] });
  const b = device(acct);
  await round(a);
  await round(b);
  writeAsPage(a.storage, MEI, [{ id: 'K' }]);
  writeAsPage(a.storage, LIU, []);
  await round(a);
  await service.control(acct, 'purge');
  b.storage.setItem(LIU, 'not a list');
  await round(b, { during: (s) => edit(s, MEI, 'W', { n: 'kept' }) });
  assert.equal(b.replies.at(-1).full, true);
  assert.deepEqual(list(b, MEI), [{ id: 'W', n: 'kept' }, { id: 'K' }]);
  assert.equal(b.storage.getItem(LIU), 'not a list');
  await round(b);
  assert.deepEqual((await live(acct)).map((r) => r.id).sort(), ['K', 'W']);
});

test('after the records were wiped elsewhere, a reset keeps the stores and the next exchange pushes them all as new', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'X' }], [REN]: [{ id: 'Y' }] });
  await round(a);
  const old = readShadow(a.storage.getItem(SHADOW_KEY));
  await service.control(acct, 'wipe');
  const stores = RECORD_KEYS.map((k) => a.storage.getItem(k));
  assert.deepEqual(await round(a), { changed: [], more: true, mode: 'server', skipped: [] });
  assert.deepEqual(RECORD_KEYS.map((k) => a.storage.getItem(k)), stores);
  const shadow = readShadow(a.storage.getItem(SHADOW_KEY));
  assert.deepEqual([shadow.version, shadow.items], [0, {}]);
  assert.notEqual(shadow.epoch, old.epoch);
  await round(a);
  assert.deepEqual(a.bodies.at(-1).changes.map((c) => [c.id, c.base]), [['X', 0], ['Y', 0]]);
  assert.equal(a.bodies.at(-1).since, 0);
  assert.deepEqual((await live(acct)).map((r) => r.id), ['X', 'Y']);
});

test('another account signing in replaces the device copy only once its own records arrived', async () => {
  const p = newAccount();
  const q = newAccount();
  const other = device(q, { [BAZI]: [{ id: 'q1' }] });
  await round(other);
  const dev = device(p, { [MEI]: [{ id: 'p1' }], [LIU]: 'unreadable' });
  await round(dev);

  // Mended fault: clearing before the request would leave the stores empty
  // when it fails, without telling open tools, which then write P's lists
  // back; with no shadow left, the next exchange pushes them into Q.
  const failing = { ...device(q), storage: dev.storage, post: async () => { throw Object.assign(new Error('连不上服务器'), { code: 'offline' }); } };
  const kept = new Map(dev.storage.data);
  await assert.rejects(round(failing), { code: 'offline' });
  assert.deepEqual(dev.storage.data, kept);

  const signedQ = { ...device(q), storage: dev.storage };
  const out = await round(signedQ);
  assert.deepEqual(signedQ.bodies[0], { since: 0, changes: [] });
  assert.deepEqual(out.changed, [MEI, REN, BAZI, ZIWEI]);
  assert.deepEqual(list(signedQ, MEI), []);
  assert.deepEqual(list(signedQ, BAZI), [{ id: 'q1' }]);
  assert.equal(dev.storage.getItem(LIU), 'unreadable');
  assert.equal(readShadow(dev.storage.getItem(SHADOW_KEY)).owner, q);
  assert.deepEqual((await live(q)).map((r) => r.id), ['q1']);
});

// Mended fault: wiping the device copy on an owner change would delete
// records the previous account never pushed, without a word.
test('another account signing in never wipes records the previous one did not push', async () => {
  const p = newAccount();
  const q = newAccount();
  const dev = device(p, { [MEI]: [{ id: 'p1' }] });
  await round(dev);
  edit(dev.storage, MEI, 'p1', { n: 'unsent' });
  const kept = new Map(dev.storage.data);
  const signedQ = { ...device(q), storage: dev.storage };
  await assert.rejects(round(signedQ), (e) => e.code === 'unsynced' && e.count === 1 && /1 条存档/.test(e.message));
  assert.equal(signedQ.bodies.length, 0);
  assert.deepEqual(dev.storage.data, kept);
  assert.equal((await service.control(q, 'dump')).version, 0);

  // A save during the owner change's request stops it too, before anything is written.
  await round(dev);
  const again = new Map(dev.storage.data);
  await assert.rejects(round(signedQ, { during: (s) => edit(s, MEI, 'p1', { n: 'late' }) }), { code: 'unsynced' });
  edit(dev.storage, MEI, 'p1', { n: 'unsent' });
  assert.deepEqual(dev.storage.data, again);
});

// Mended fault: pushed as they are, an over-long record or a store past
// RECORD_MAX makes the service refuse the whole exchange, every time, so no
// other record ever syncs again; here they stay on the device, unsent, named.
test('records too long or past the store limit stay on the device and do not hold back the others', async () => {
  const acct = newAccount();
  const big = { id: 'big', text: '长'.repeat(70000) };
  const many = Array.from({ length: 1002 }, (_, i) => ({ id: `r${i}` }));
  const a = device(acct, { [MEI]: [{ id: 'small' }, big], [REN]: many });
  await assert.rejects(a.post({ since: 0, changes: [{ store: MEI, id: 'big', data: j(big), base: 0 }] }), { code: 'bad_record' });

  const outs = await syncAll(a);
  assert.deepEqual(outs.at(-1).skipped, [
    { store: MEI, id: 'big', reason: 'size' }, { store: REN, id: 'r1000', reason: 'count' }, { store: REN, id: 'r1001', reason: 'count' },
  ]);
  assert.match(leftOutText(outs.at(-1).skipped), /梅花卦例里有 1 条太大.*六壬课式超过 1000 条，多出的 2 条没有同步/);
  const held = await live(acct);
  assert.equal(held.length, 1001);
  assert.ok(!held.some((r) => ['big', 'r1000', 'r1001'].includes(r.id)));
  assert.deepEqual(list(a, MEI), [{ id: 'small' }, big]);
  assert.equal(list(a, REN).length, 1002);
  assert.equal(unsynced(a.storage, acct), 3);

  a.storage.setItem(ZIWEI, j([{ id: 'later' }]));
  await syncAll(a);
  assert.ok((await live(acct)).some((r) => r.id === 'later'));
});

// Mended fault: the new records went out before the deletions, so a store at
// RECORD_MAX that lost k records and gained k others asked the service to
// hold more than it may, and was refused with too_many at every exchange.
for (const k of [1, 300]) {
  test(`a full store that deletes k records and adds k new ones sends its deletions first and syncs whole (k = ${k})`, async () => {
    const acct = newAccount();
    const many = (p, n) => Array.from({ length: n }, (_, i) => ({ id: `${p}${i}` }));
    const a = device(acct, { [BAZI]: many('b', RECORD_MAX), [MEI]: [{ id: 'm0' }] });
    await syncAll(a);
    const now = [...many('n', k), ...list(a, BAZI).slice(k)];
    writeAsPage(a.storage, BAZI, now);
    a.storage.setItem(MEI, j([{ id: 'm1' }, { id: 'm0' }]));
    // The service keeps the limit without counting off deletions sent beside the new records.
    const { version } = await service.control(acct, 'dump');
    await assert.rejects(a.post({
      since: version, changes: [{ store: BAZI, id: 'n0', data: j({ id: 'n0' }), base: 0 }, { store: BAZI, id: 'b0', data: null, base: 1 }],
    }), { code: 'too_many' });

    a.bodies.length = 0;
    const outs = await syncAll(a);
    const kinds = (b) => [b.changes.filter((c) => c.store === BAZI && c.data === null).length, b.changes.filter((c) => c.store === BAZI && c.data !== null).length];
    // The deletions go alone, and the other stores do not wait for them.
    assert.deepEqual(kinds(a.bodies[0]), [Math.min(k, BATCH - 1), 0]);
    assert.ok(a.bodies[0].changes.some((c) => c.id === 'm1'));
    assert.ok(outs.length <= Math.ceil((2 * k + 1) / BATCH) + 1, `${outs.length} exchanges`);
    assert.deepEqual(outs.at(-1).skipped, []);
    assert.equal(unsynced(a.storage, acct), 0);
    assert.deepEqual(list(a, BAZI), now);
    const ids = (records) => records.filter((r) => r.store === BAZI).map((r) => r.id).sort();
    assert.deepEqual(ids(await live(acct)), now.map((r) => r.id).sort());
    const b = device(acct);
    await syncAll(b);
    assert.deepEqual(list(b, BAZI).map((r) => r.id).sort(), now.map((r) => r.id).sort());
  });
}

test('switching to end-to-end: the shadow is staged sealed, and another device opens what it pulls', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'm1', t: '乾' }], [ZIWEI]: [{ id: 'z1' }] });
  await round(a);
  const { material, keys } = await createMaterial({ accountId: acct, passphrase: 'passphrase', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012', iter: 100000 });
  const seal = (store, id, json) => sealRecord(keys, acct, store, id, json);
  const { send, enable } = service.client(acct);
  const version = await stageSealed(a.storage, acct, seal, send);

  // A change since the staging refuses the switch.
  const b = device(acct);
  await round(b);
  b.storage.setItem(MEI, j([{ id: 'm1', t: '坤' }]));
  await round(b);
  await assert.rejects(enable({ material, version }), { code: 'records_changed' });
  await round(a);
  await enable({ material, version: await stageSealed(a.storage, acct, seal, send) });
  assert.ok((await live(acct)).every((r) => r.sealed));

  // The stale device pushes plain and is told; with the keys it goes on sealed.
  a.storage.setItem(ZIWEI, j([{ id: 'z1', n: 1 }]));
  await assert.rejects(round(a), { code: 'e2e_on' });
  const codec = { mode: 'e2e', seal, open: (store, id, sealed) => openRecord(keys, acct, store, id, sealed) };
  const out = await round(a, { codec });
  assert.equal(out.mode, 'e2e');
  const c = device(acct);
  await round(c, { codec });
  assert.deepEqual(list(c, MEI), [{ id: 'm1', t: '坤' }]);
  assert.deepEqual(list(c, ZIWEI), [{ id: 'z1', n: 1 }]);
  await assert.rejects(round(device(acct), { codec: { mode: 'e2e' } }), { code: 'locked' });
});

test('a reply that breaks a record rule is refused whole: nothing is written on the device or lost on the service', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'm1', n: 1 }, { id: 'm2', n: 2 }], [BAZI]: [{ id: 'b1' }] });
  await round(a);
  const b = device(acct, { [LIU]: [{ id: 'mine' }] });
  await syncAll(b);
  edit(a.storage, MEI, 'm2', { n: 3 });
  await round(a);
  const everything = (dev) => [...RECORD_KEYS, SHADOW_KEY].map((k) => dev.storage.getItem(k));
  const held = everything(b);
  const ways = [
    // The data names another id: two records of one id on the device, then one overwritten on the service.
    'foreign-id',
    // A full listing with one malformed record, without records, or with records that are not a list.
    'version-text', 'records-missing', 'records-object',
    // More live records than a store holds, and a version below 0.
    'too-many', 'version-below-zero',
  ];
  for (const how of ways) {
    await service.control(acct, 'misbehave', { how });
    await assert.rejects(round(b), { code: 'bad_reply', message: '服务器的存档回复看不懂，请稍后再试。' }, how);
    assert.deepEqual(everything(b), held, how);
    // The next exchange finds nothing new to push either.
    assert.deepEqual(b.bodies.at(-1).changes, [], how);
  }
  await service.control(acct, 'misbehave', { how: null });
  await syncAll(b);
  await syncAll(a);
  const want = [{ id: 'm1', n: 1 }, { id: 'm2', n: 3 }];
  assert.deepEqual(list(b, MEI), want);
  assert.deepEqual(list(a, MEI), want);
  assert.deepEqual(list(b, LIU), [{ id: 'mine' }]);
  assert.deepEqual((await live(acct)).map((r) => [r.id, JSON.parse(r.data)]).sort(),
    [['b1', { id: 'b1' }], ['m1', { id: 'm1', n: 1 }], ['m2', { id: 'm2', n: 3 }], ['mine', { id: 'mine' }]]);
});

test('a service with more deletions of one store to list than a reply may hold answers with every live record', async () => {
  const acct = newAccount();
  const many = (p, n) => Array.from({ length: n }, (_, i) => ({ id: `${p}${i}` }));
  const a = device(acct, { [MEI]: [...many('m', 1000)] });
  const b = device(acct);
  await syncAll(a);
  await syncAll(b);
  for (const now of [[], [{ id: 'x' }], []]) {
    writeAsPage(a.storage, MEI, now);
    await syncAll(a);
  }
  b.storage.setItem(ZIWEI, j([{ id: 'z' }]));
  const outs = await syncAll(b);
  assert.equal(outs.length, 1);
  assert.equal(b.replies.at(-1).full, true);
  assert.deepEqual(list(b, MEI), []);
  assert.deepEqual(list(b, ZIWEI), [{ id: 'z' }]);
});

test('a device in server mode learns at its next exchange that another device switched encryption on', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'm1' }] });
  await round(a);
  const b = device(acct);
  await round(b);
  const { material, keys } = await createMaterial({ accountId: acct, passphrase: 'passphrase', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012', iter: 100000 });
  const seal = (store, id, json) => sealRecord(keys, acct, store, id, json);
  const { send, enable } = service.client(acct);
  await enable({ material, version: await stageSealed(a.storage, acct, seal, send) });
  const codec = { mode: 'e2e', seal, open: (store, id, sealed) => openRecord(keys, acct, store, id, sealed) };
  a.storage.setItem(MEI, j([{ id: 'm2' }, { id: 'm1' }]));
  await round(a, { codec });

  // Nothing to push, and a sealed record to pull: the mode is what it learns first, and nothing is written.
  const held = b.storage.getItem(SHADOW_KEY);
  await assert.rejects(round(b, { codec: { mode: 'server' } }), { code: 'e2e_on' });
  assert.equal(b.storage.getItem(SHADOW_KEY), held);
  await assert.rejects(round(b, { codec: { mode: 'e2e' } }), { code: 'locked' });
  await round(b, { codec });
  assert.deepEqual(list(b, MEI), [{ id: 'm2' }, { id: 'm1' }]);
});

test('a round after one edit parses and serialises again only the edited store, and writes only the shadow head', async () => {
  const many = (p, n) => Array.from({ length: n }, (_, i) => ({ id: `${p}${i}`, n: i }));
  const a = device(newAccount(), { [MEI]: many('m', 30), [LIU]: many('l', 30), [BAZI]: many('b', 30) });
  await syncAll(a);
  const parts = [MEI, LIU, BAZI].map((key) => a.storage.getItem(shadowPartKey(key)));
  edit(a.storage, LIU, 'l7', { n: 'changed' });
  const { parse, stringify } = JSON;
  const parsed = [];
  const serialised = new Set();
  const written = [];
  const setItem = a.storage.setItem;
  a.storage.setItem = (k, v) => { written.push(k); return setItem(k, v); };
  JSON.parse = (text, ...rest) => {
    if (typeof text === 'string' && text.startsWith('[')) parsed.push(text.slice(8, 9));
    else if (typeof text === 'string' && /^\{"(owner|[mlb]\d)/.test(text)) parsed.push('shadow');
    return parse(text, ...rest);
  };
  JSON.stringify = (value, ...rest) => {
    if (typeof value?.id === 'string') serialised.add(value.id[0]);
    return stringify(value, ...rest);
  };
  try {
    await round(a);
    assert.equal(unsynced(a.storage, a.account), 0);
  } finally {
    JSON.parse = parse;
    JSON.stringify = stringify;
    a.storage.setItem = setItem;
  }
  // The edited store once (l), none of the others, and not the shadow it wrote itself.
  assert.deepEqual(parsed, ['l']);
  assert.deepEqual([...serialised], ['l']);
  // The one changed record rides in the head; every part stays as it was.
  assert.deepEqual(written, [SHADOW_KEY]);
  assert.deepEqual([MEI, LIU, BAZI].map((key) => a.storage.getItem(shadowPartKey(key))), parts);
  const head = JSON.parse(a.storage.getItem(SHADOW_KEY));
  assert.deepEqual([head.items, head.parts, Object.keys(head.recent), Object.keys(head.recent[LIU])], [{}, [MEI, LIU, BAZI], [LIU], ['l7']]);
  const shadow = storedShadow(a.storage);
  assert.deepEqual(Object.keys(shadow.items), [MEI, LIU, BAZI]);
  assert.equal(JSON.parse(shadow.items[LIU].l7[1]).n, 'changed');
  assert.equal(Object.keys(shadow.items[MEI]).length, 30);
  // Another page writing a store is seen at once.
  writeAsPage(a.storage, MEI, [{ id: 'm0', n: 'other page' }]);
  assert.equal(unsynced(a.storage, a.account), 30);
});

// Mended fault: the staged set is what replaces the service's records, and a
// store this device cannot read never reaches its shadow; staging from it
// deleted that store's records on the service, and then on every device.
test('staging refuses while a store cannot be read here, and names it; the service keeps that store', async () => {
  const acct = newAccount();
  const b = device(acct, { [MEI]: [{ id: 'm1' }], [LIU]: [{ id: 'l1' }] });
  await round(b);
  const a = device(acct, { [LIU]: '{"broken"' });
  await round(a);
  const { material, keys } = await createMaterial({ accountId: acct, passphrase: 'passphrase', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012', iter: 100000 });
  const { send, enable } = service.client(acct);
  const staged = [];
  const seal = (store, id, json) => sealRecord(keys, acct, store, id, json);
  const refused = await stageSealed(a.storage, acct, seal, async (body) => { staged.push(body); return send(body); })
    .then((version) => enable({ material, version }), (e) => e);
  assert.equal(refused.code, 'unreadable');
  assert.match(refused.message, /六爻卦例/);
  assert.deepEqual(staged, []);
  const state = await service.control(acct, 'dump');
  assert.equal(state.mode, 'server');
  assert.deepEqual(state.records.filter((r) => !r.deleted).map((r) => r.id).sort(), ['l1', 'm1']);
  assert.equal(a.storage.getItem(LIU), '{"broken"');
});

// Mended fault: for a record with an unsent edit here, the shadow kept the
// text this device last agreed on, though its version had moved on; staging
// seals the shadow, so switching on wrote that stale text over the newer
// version another device had sent. The shadow now follows the service's text
// and keeps the old version as the edit's base, so the edit still meets the
// other one as a conflict.
const staleCases = [
  ['edited during the request', async (a) => {
    await round(a, { during: (s) => edit(s, MEI, 'X', { n: 'A' }) });
  }],
  ['held back as too long', async (a) => {
    edit(a.storage, MEI, 'X', { n: 'A', pad: '长'.repeat(70000) });
    const out = await round(a);
    assert.deepEqual(out.skipped, [{ store: MEI, id: 'X', reason: 'size' }]);
  }],
  ['deleted here, changed there', async (a) => {
    await round(a, { during: (s) => s.setItem(MEI, j([{ id: 'Y' }])) });
  }],
];
for (const [name, act] of staleCases) {
  test(`switching on with an unsent edit here never writes stale text over another device's newer version (${name})`, async () => {
    const acct = newAccount();
    const a = device(acct, { [MEI]: [{ id: 'X', n: 0 }, { id: 'Y' }] });
    const b = device(acct);
    await round(a);
    await round(b);
    edit(b.storage, MEI, 'X', { n: 'B' });
    await round(b);
    await act(a);
    const { material, keys } = await createMaterial({ accountId: acct, passphrase: 'passphrase', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012', iter: 100000 });
    const seal = (store, id, json) => sealRecord(keys, acct, store, id, json);
    const { send, enable } = service.client(acct);
    await enable({ material, version: await stageSealed(a.storage, acct, seal, send) });
    const x = (await live(acct)).find((r) => r.id === 'X');
    assert.deepEqual(JSON.parse(await openRecord(keys, acct, MEI, 'X', x.sealed)), { id: 'X', n: 'B' });
  });
}

// Without its shadow part a store cannot tell a record deleted here from one
// never pulled: the record comes back rather than being deleted everywhere.
test('a device whose shadow part of a store is lost keeps that store, pulls it again, and makes no copies', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'm1' }, { id: 'm2' }], [BAZI]: [{ id: 'b1' }] });
  await syncAll(a);
  const b = device(acct);
  await syncAll(b);
  b.storage.setItem(MEI, j([{ id: 'm3' }, ...list(b, MEI)]));
  await syncAll(b);
  a.storage.removeItem(shadowPartKey(MEI));
  a.storage.setItem(MEI, j([{ id: 'm1' }]));
  await syncAll(a);
  assert.equal(a.bodies.at(-1).since, 0);
  assert.deepEqual(a.bodies.at(-1).changes, [{ store: MEI, id: 'm1', data: j({ id: 'm1' }), base: 0 }]);
  assert.deepEqual(list(a, MEI).map((r) => r.id).sort(), ['m1', 'm2', 'm3']);
  assert.deepEqual(list(a, BAZI), [{ id: 'b1' }]);
  assert.deepEqual((await live(acct)).map((r) => r.id).sort(), ['b1', 'm1', 'm2', 'm3']);
  assert.equal(unsynced(a.storage, acct), 0);
});

test('one exchange stays within BATCH_BYTES: a large store goes in pieces, and a record larger than that goes alone, after the others', async () => {
  const bytes = (body) => Buffer.byteLength(JSON.stringify(body));
  // About 370 kB of six-line cases in plain form, over a line known to carry the most.
  const cases = Array.from({ length: 60 }, (_, i) => ({ id: `c${i}`, note: '爻'.repeat(2000) }));
  const a = device(newAccount(), { [LIU]: cases, [PIECE_KEY]: String(BATCH_BYTES) });
  const outs = await syncAll(a);
  assert.deepEqual(outs.map((o) => o.more), [true, false]);
  assert.ok(a.bodies.every((b) => bytes(b) <= BATCH_BYTES), a.bodies.map(bytes).join());
  assert.equal(a.bodies.reduce((n, b) => n + b.changes.length, 0), 60);
  assert.equal((await live(a.account)).length, 60);

  // Sealed, a record near RECORD_BYTES takes more than BATCH_BYTES: it goes alone, once the others went.
  const acct = newAccount();
  await service.control(acct, 'mode', { mode: 'e2e' });
  const { codec } = await e2eCodec(acct);
  const big = { id: 'big', note: '爻'.repeat(65510) };
  const e = device(acct, { [MEI]: [big, { id: 'small' }], [PIECE_KEY]: String(BATCH_BYTES) });
  await syncAll(e, { codec });
  assert.deepEqual(e.bodies.map((b) => b.changes.map((c) => c.id)), [['small'], ['big']]);
  assert.ok(bytes(e.bodies[1]) > BATCH_BYTES);
  assert.deepEqual((await live(acct)).map((r) => r.id).sort(), ['big', 'small']);
});

// An exchange whose answer never came: `taken` says whether the service took
// it. The post then fails as the account client's does for a request that may
// have reached the service.
// With `held`, the body reaches the service only when the test delivers it
// from there, as a slow line delivers one its sender gave up on.
async function unansweredRound(dev, { taken, held, codec }) {
  const post = async (body) => {
    dev.bodies.push(body);
    if (taken) await dev.post(body);
    held?.push(body);
    throw Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: true });
  };
  await assert.rejects(syncRound(dev.storage, dev.account, post, codec), { code: 'offline' });
}

// Device `a`'s push of the new record N is taken without an answer; another
// device then renames it (`c.elsewhere`) or deletes it (null), and every
// device and the service end holding `c.ends`.
async function takenUnansweredThenChangedElsewhere(acct, a, c, codec) {
  await unansweredRound(a, { taken: true, codec });
  assert.ok((await live(acct)).some((r) => r.id === N), 'the service took N');
  const b = device(acct);
  await syncAll(b, { codec });
  if (c.elsewhere === null) writeAsPage(b.storage, BAZI, []);
  else edit(b.storage, BAZI, N, c.elsewhere);
  await settle([b, a, b], { codec });
  await allHold(acct, BAZI, [a, b], c.ends, codec);
}

const UNANSWERED = [
  {
    name: 'taken, then edited here meanwhile: the edit goes on the version the service gave, no copy',
    taken: true, meanwhile: (a) => edit(a.storage, MEI, 'X', { n: 2 }), ends: [{ id: 'X', n: 2 }],
  },
  {
    name: 'taken, then deleted here meanwhile: deleted everywhere, nothing brought back',
    taken: true, meanwhile: (a) => writeAsPage(a.storage, MEI, []), ends: [],
  },
  {
    name: 'taken, then edited on another device, nothing here: the device cannot tell which came first, so both stay, its text as the copy',
    taken: true, elsewhere: { n: 'B' }, ends: [{ id: 'X~2', n: 1 }, { id: 'X', n: 'B' }],
  },
  {
    name: 'taken, then edited here and on another device: two real edits, both stay',
    taken: true, meanwhile: (a) => edit(a.storage, MEI, 'X', { n: 2 }), elsewhere: { n: 'B' },
    ends: [{ id: 'X~2', n: 2 }, { id: 'X', n: 'B' }],
  },
  {
    name: 'taken, then deleted here and edited on another device: the other device\'s edit stays',
    taken: true, meanwhile: (a) => writeAsPage(a.storage, MEI, []), elsewhere: { n: 'B' }, ends: [{ id: 'X', n: 'B' }],
  },
  {
    name: 'taken as a copy of another device\'s earlier edit: no second copy',
    taken: true, first: { n: 'B' }, ends: [{ id: 'X~2', n: 1 }, { id: 'X', n: 'B' }],
  },
  {
    name: 'taken as a copy of another device\'s earlier edit, then edited here meanwhile: the edit is the copy\'s, the other device\'s text stays',
    taken: true, first: { n: 'B' }, meanwhile: (a) => edit(a.storage, MEI, 'X', { n: 2 }), ends: [{ id: 'X~2', n: 2 }, { id: 'X', n: 'B' }],
  },
  {
    name: 'taken as a copy of another device\'s earlier edit, then deleted here meanwhile: the copy goes, the other device\'s text stays',
    taken: true, first: { n: 'B' }, meanwhile: (a) => writeAsPage(a.storage, MEI, []), ends: [{ id: 'X', n: 'B' }],
  },
  {
    name: 'taken, nothing more: the record as sent, no copy',
    taken: true, ends: [{ id: 'X', n: 1 }],
  },
  {
    name: 'never taken, edited on another device meanwhile: two real edits keep both, the later as the copy',
    taken: false, elsewhere: { n: 'B' }, ends: [{ id: 'X~2', n: 1 }, { id: 'X', n: 'B' }],
  },
  {
    name: 'never taken, deleted on another device meanwhile: the edit here stays',
    taken: false, elsewhere: null, ends: [{ id: 'X', n: 1 }],
  },
];

for (const c of UNANSWERED) {
  test(`an exchange whose answer never came, ${c.name}`, async () => {
    const acct = newAccount();
    // A second record in the exchange shows whether the service took it: it is listed only then.
    const a = device(acct, { [MEI]: [{ id: 'X', n: 0 }], [BAZI]: [] });
    await round(a);
    // Another device changes X (null: deletes it).
    const elsewhere = async (change) => {
      const b = device(acct);
      await round(b);
      if (change === null) writeAsPage(b.storage, MEI, []);
      else edit(b.storage, MEI, 'X', change);
      await round(b);
    };
    if (c.first) await elsewhere(c.first);
    edit(a.storage, MEI, 'X', { n: 1 });
    a.storage.setItem(BAZI, j([{ id: 'Y' }]));
    await unansweredRound(a, c);
    assert.notEqual(a.storage.getItem(UNANSWERED_KEY), null);
    c.meanwhile?.(a);
    if (c.elsewhere !== undefined) await elsewhere(c.elsewhere);
    const from = a.bodies.length;
    await syncAll(a);
    // The first round after it only asks what the service holds.
    assert.deepEqual(a.bodies[from].changes, []);
    assert.equal(a.storage.getItem(UNANSWERED_KEY), null);
    assert.deepEqual(list(a, MEI), c.ends);
    assert.deepEqual((await live(acct)).filter((r) => r.store === MEI).map((r) => JSON.parse(r.data)).sort((x, y) => y.id.localeCompare(x.id)),
      [...c.ends].sort((x, y) => y.id.localeCompare(x.id)));
    assert.deepEqual(list(a, BAZI), [{ id: 'Y' }]);
    assert.ok((await live(acct)).some((r) => r.id === 'Y'));
    assert.equal(unsynced(a.storage, acct), 0);
  });
}

// Mended fault: device A's push of X met device B's edit, so the service kept
// B's text under X and A's in the copy X~2. A's user changed X again while
// that answer was on its way; the change then went out on B's version and
// wrote over B's text (or deleted it). It is a change of A's own text: it
// goes with the copy.
const MET = [
  { name: 'renamed again', mode: 'server', meanwhile: (s) => edit(s, MEI, 'X', { n: 2 }), ends: { X: 'B', 'X~2': 2 } },
  { name: 'deleted', mode: 'server', meanwhile: (s) => writeAsPage(s, MEI, []), ends: { X: 'B' } },
  { name: 'renamed again', mode: 'e2e', meanwhile: (s) => edit(s, MEI, 'X', { n: 2 }), ends: { X: 'B', 'X~2': 2 } },
  { name: 'deleted', mode: 'e2e', meanwhile: (s) => writeAsPage(s, MEI, []), ends: { X: 'B' } },
];
for (const c of MET) {
  test(`a record ${c.name} while its push that met another device's edit is answered keeps that device's text (${c.mode})`, async () => {
    const acct = newAccount();
    let codec;
    if (c.mode === 'e2e') {
      await service.control(acct, 'mode', { mode: 'e2e' });
      ({ codec } = await e2eCodec(acct));
    }
    const a = device(acct, { [MEI]: [{ id: 'X', n: 0 }] });
    const b = device(acct);
    await round(a, { codec });
    await round(b, { codec });
    edit(b.storage, MEI, 'X', { n: 'B' });
    await round(b, { codec });
    edit(a.storage, MEI, 'X', { n: 1 });
    await round(a, { codec, during: c.meanwhile });
    await syncAll(a, { codec });
    await syncAll(b, { codec });
    const open = async (r) => JSON.parse(r.data ?? await codec.open(r.store, r.id, r.sealed));
    const held = Object.fromEntries(await Promise.all((await live(acct)).map(async (r) => [r.id, (await open(r)).n])));
    assert.deepEqual(held, c.ends);
    const want = Object.entries(c.ends).map(([id, n]) => ({ id, n })).sort((x, y) => x.id.localeCompare(y.id));
    for (const dev of [a, b]) assert.deepEqual([...list(dev, MEI)].sort((x, y) => x.id.localeCompare(y.id)), want);
    assert.equal(unsynced(a.storage, acct) + unsynced(b.storage, acct), 0);
  });
}

// Each device in turn syncs until it has nothing more to send.
async function settle(devices, options) {
  for (const dev of devices) await syncAll(dev, options);
}

// While `job` runs, the storage refuses to write each key `refused` accepts, as a full one does.
async function refusingWrites(storage, refused, job) {
  const { setItem } = storage;
  storage.setItem = (key, value) => {
    if (refused(key)) throw new Error('QuotaExceededError');
    setItem(key, value);
  };
  try {
    return await job();
  } finally {
    storage.setItem = setItem;
  }
}

// A record's id as a page makes it.
const N = '5f0c2a7e-9b1d-4e3a-8c6f-0d2e4b6a8c1e';

// Each live record of `store` on the service as id → its field n, opened where sealed.
async function heldNs(account, store, codec) {
  const open = async (r) => JSON.parse(r.data ?? await codec.open(r.store, r.id, r.sealed));
  const held = (await live(account)).filter((r) => r.store === store);
  return Object.fromEntries(await Promise.all(held.map(async (r) => [r.id, (await open(r)).n])));
}

// The service and every device hold `ends` (id → n) in `store`, and nothing is left unsent.
async function allHold(account, store, devices, ends, codec) {
  assert.deepEqual(await heldNs(account, store, codec), ends);
  const byId = (x, y) => x.id.localeCompare(y.id);
  const want = Object.entries(ends).map(([id, n]) => ({ id, n })).sort(byId);
  for (const dev of devices) {
    assert.deepEqual([...list(dev, store)].map(({ id, n }) => ({ id, n })).sort(byId), want);
    assert.equal(unsynced(dev.storage, account), 0);
  }
}

// An account in `mode` and the codec its devices sync with (none when plain).
async function accountIn(mode) {
  const acct = newAccount();
  if (mode !== 'e2e') return { acct, codec: undefined };
  await service.control(acct, 'mode', { mode: 'e2e' });
  return { acct, ...(await e2eCodec(acct)) };
}

// Mended fault: a record this device made went out, the service took it and
// the answer was lost; another device then changed or deleted it. Back on
// line, this device pushed it again as new, and it came back as a copy (or
// after its deletion). An id this device made, which the service had never
// listed, can be there only through its push. Where the device cannot know
// that (on its first sync, or after a reset, when every record goes as new
// and may have come from elsewhere), both texts stay.
const MADE = [
  { name: 'made here, then renamed on another device: the rename stands, no copy', elsewhere: { n: 'B' }, ends: { [N]: 'B' } },
  { name: 'made here, then deleted on another device: it stays deleted', elsewhere: null, ends: {} },
  {
    name: 'pushed on the first sync, then renamed on another device: both stay', first: true, elsewhere: { n: 'B' }, ends: { [N]: 'B', [`${N}~2`]: 1 },
  },
  {
    name: 'pushed after a reset, in an exchange after the first, then renamed on another device: both stay',
    reset: true, elsewhere: { n: 'B' }, ends: { [N]: 'B', [`${N}~2`]: 1 },
  },
];
for (const mode of ['server', 'e2e']) {
  for (const c of MADE) {
    test(`a new record whose push was taken without an answer, ${c.name} (${mode})`, async () => {
      const { acct, codec } = await accountIn(mode);
      const older = Array.from({ length: c.reset ? BATCH : 1 }, (_, i) => ({ id: `o${i}` }));
      // N is the last store's, so that after a reset it goes after the first exchange.
      const a = device(acct, { [MEI]: older, ...(c.first ? { [BAZI]: [{ id: N, n: 1 }] } : {}) });
      if (!c.first) {
        await round(a, { codec });
        if (c.reset) {
          await service.control(acct, 'wipe');
          if (codec) await service.control(acct, 'mode', { mode: 'e2e' });
          await round(a, { codec });
        }
        a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
        if (c.reset) assert.equal((await round(a, { codec })).more, true);
      }
      await takenUnansweredThenChangedElsewhere(acct, a, c, codec);
    });
  }
}

// Mended fault: a record counted as this device's own push wherever the
// shadow and the list of ids known elsewhere both lacked it, and then the
// service's text went over the device's. Each case lost the user's text, on
// every device and on the service.
const ONE_PUSH = [
  {
    name: 'a body the page gave up on lands after the push of a rename was refused: both texts stay',
    async run({ acct, codec, a }) {
      a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
      const held = [];
      await unansweredRound(a, { held, codec });
      edit(a.storage, BAZI, N, { n: 2 });
      // The next round only asks, and the service does not hold N yet.
      await round(a, { codec });
      await unansweredRound(a, { taken: false, codec });
      await a.post(held[0]);
      await syncAll(a, { codec });
      await allHold(acct, BAZI, [a], { [N]: 1, [`${N}~2`]: 2 }, codec);
    },
  },
  {
    name: 'a record pulled while the storage refused the shadow, edited here and on another device: both edits stay',
    async run({ acct, codec, a }) {
      const b = device(acct);
      await syncAll(b, { codec });
      b.storage.setItem(BAZI, j([{ id: N, n: 0 }]));
      await syncAll(b, { codec });
      await refusingWrites(a.storage, (key) => key.startsWith(SHADOW_KEY), () => assert.rejects(round(a, { codec }), /Quota/));
      assert.deepEqual(list(a, BAZI), [{ id: N, n: 0 }]);
      edit(a.storage, BAZI, N, { n: 'A' });
      await unansweredRound(a, { taken: false, codec });
      edit(b.storage, BAZI, N, { n: 'B' });
      await settle([b, a, b], { codec });
      await allHold(acct, BAZI, [a, b], { [N]: 'B', [`${N}~2`]: 'A' }, codec);
    },
  },
  {
    name: 'the natal chart, of an id every device gives it, pushed while refused as another device holds its own: both stay',
    async run({ acct, codec, a }) {
      const natal = 'legacy-benming-v1';
      a.storage.setItem(BAZI, j([{ id: natal, n: 'A' }]));
      await unansweredRound(a, { taken: false, codec });
      const b = device(acct, { [BAZI]: [{ id: natal, n: 'B' }] });
      await settle([b, a, b], { codec });
      await allHold(acct, BAZI, [a, b], { [natal]: 'B', [`${natal}~2`]: 'A' }, codec);
    },
  },
  {
    name: 'made here, its push taken without an answer, renamed on another device while the next ask was out: the rename stands',
    async run({ acct, codec, a }) {
      a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
      await unansweredRound(a, { taken: true, codec });
      const b = device(acct);
      await syncAll(b, { codec });
      edit(b.storage, BAZI, N, { n: 'B' });
      await syncAll(b, { codec });
      await syncAll(a, { codec });
      await allHold(acct, BAZI, [a, b], { [N]: 'B' }, codec);
    },
  },
  {
    name: 'made here and taken in a round whose shadow the storage refused, then renamed while its push is refused: the rename stands on it',
    async run({ acct, codec, a }) {
      a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
      await refusingWrites(a.storage, (key) => key.startsWith(SHADOW_KEY), () => assert.rejects(round(a, { codec }), /Quota/));
      edit(a.storage, BAZI, N, { n: 2 });
      await unansweredRound(a, { taken: false, codec });
      await syncAll(a, { codec });
      await allHold(acct, BAZI, [a], { [N]: 2 }, codec);
    },
  },
  {
    name: 'made while the storage is full, then renamed while its push is refused: the rename stays',
    async run({ acct, codec, a }) {
      a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
      a.storage.failAfter = 0;
      await assert.rejects(round(a, { codec }), /Quota/);
      a.storage.failAfter = Infinity;
      edit(a.storage, BAZI, N, { n: 2 });
      await unansweredRound(a, { taken: false, codec });
      await syncAll(a, { codec });
      const ns = Object.values(await heldNs(acct, BAZI, codec));
      assert.ok(ns.includes(2), `the service holds ${ns}`);
      assert.equal(unsynced(a.storage, acct), 0);
    },
  },
];
for (const mode of ['server', 'e2e']) {
  for (const c of ONE_PUSH) {
    test(`${c.name} (${mode})`, async () => {
      const { acct, codec } = await accountIn(mode);
      // A device whose shadow has a version: new records of its own count as made here.
      const a = device(acct, { [MEI]: [{ id: 'o' }] });
      await round(a, { codec });
      await c.run({ acct, codec, a });
    });
  }
}

// A push of a new record that goes nowhere: the line refuses it, the service
// answers it with an error (a lapsed sign-in), or it is never sent (the keys
// are locked).
const NOWHERE = {
  refused: (a, codec) => unansweredRound(a, { taken: false, codec }),
  'answered with an error': (a, codec) => assert.rejects(
    syncRound(a.storage, a.account, (body) => service.call('/api/records/sync', body, null), codec),
    { status: 401 },
  ),
  'never sent, the keys locked': (a) => assert.rejects(syncRound(a.storage, a.account, a.post, { mode: 'e2e' }), { code: 'locked' }),
};

// Mended fault: a new record's first push went nowhere, and its next push,
// taken without an answer, no longer counted as one this device made; so a
// rename or deletion made on another device before this one asked came back
// as a copy nobody made, or brought the record back. The device knows what
// it pushed: only a push that may still land leaves its text behind.
const FIRST_NOWHERE = [
  { how: 'refused', elsewhere: { n: 'B' }, ends: { [N]: 'B' } },
  { how: 'refused', elsewhere: null, ends: {} },
  { how: 'answered with an error', elsewhere: { n: 'B' }, ends: { [N]: 'B' } },
  { how: 'answered with an error', elsewhere: null, ends: {} },
  { how: 'never sent, the keys locked', e2e: true, elsewhere: { n: 'B' }, ends: { [N]: 'B' } },
  { how: 'never sent, the keys locked', e2e: true, elsewhere: null, ends: {} },
  // Renamed here before the next push: the text that went nowhere leaves nothing.
  { how: 'answered with an error', here: 2, elsewhere: { n: 'B' }, ends: { [N]: 'B' } },
  { how: 'never sent, the keys locked', e2e: true, here: 2, elsewhere: null, ends: {} },
  // The refused push may land yet, and the device cannot tell which text the other device renamed: both stay.
  { how: 'refused', here: 2, elsewhere: { n: 'B' }, ends: { [N]: 'B', [`${N}~2`]: 2 } },
];
for (const mode of ['server', 'e2e']) {
  for (const c of FIRST_NOWHERE.filter((x) => mode === 'e2e' || !x.e2e)) {
    const then = c.elsewhere === null ? 'deleted' : 'renamed';
    test(`a new record whose first push was ${c.how}${c.here ? ', renamed here' : ''}, then its next push taken without an answer, then ${then} on another device (${mode})`, async () => {
      const { acct, codec } = await accountIn(mode);
      const a = device(acct, { [MEI]: [{ id: 'o' }] });
      await round(a, { codec });
      a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
      await NOWHERE[c.how](a, codec);
      if (c.here) edit(a.storage, BAZI, N, { n: c.here });
      if (c.how === 'refused') {
        // The next round only asks, and the service does not hold N.
        await round(a, { codec });
        assert.deepEqual(a.bodies.at(-1).changes, []);
      }
      await takenUnansweredThenChangedElsewhere(acct, a, c, codec);
    });
  }
}

// Mended fault: a new record's push was held on the line past the page's
// limit and the user deleted the record; the next round asked and the service
// did not list it yet, so when the body landed the record came back on every
// device. A listed text this device pushed is its own push landing: the
// change made here since stands on it.
const HELD_BODY = [
  { name: 'deleted here, the next round asks before the body lands: it stays deleted', here: null, ask: true, ends: {} },
  { name: 'deleted here, the body lands before the next round: it stays deleted', here: null, ends: {} },
  { name: 'renamed here, the body lands before the next round: the rename stands on it', here: 2, ends: { [N]: 2 } },
  { name: 'renamed here, the rename lands before the body: the late body never writes over it', here: 2, push: true, ends: { [N]: 2, [`${N}~2`]: 1 } },
  {
    name: 'pushed again and answered, then deleted here, the deletion answered before the body lands: it stays deleted',
    resent: true, here: null, push: true, ends: {},
  },
];
for (const mode of ['server', 'e2e']) {
  for (const c of HELD_BODY) {
    test(`a new record whose push is held on the line, ${c.name} (${mode})`, async () => {
      const { acct, codec } = await accountIn(mode);
      const a = device(acct, { [MEI]: [{ id: 'o' }] });
      await round(a, { codec });
      a.storage.setItem(BAZI, j([{ id: N, n: 1 }]));
      const held = [];
      await unansweredRound(a, { held, codec });
      if (c.resent) await syncAll(a, { codec });
      if (c.here === null) writeAsPage(a.storage, BAZI, []);
      else edit(a.storage, BAZI, N, { n: c.here });
      if (c.ask) await round(a, { codec });
      if (c.push) await syncAll(a, { codec });
      assert.equal((await live(acct)).some((r) => r.id === N), c.push === true && c.here !== null, 'whether the service holds N before the body lands');
      await a.post(held[0]);
      const b = device(acct);
      await settle([a, b], { codec });
      await allHold(acct, BAZI, [a, b], c.ends, codec);
    });
  }
}

// Devices A and B of a new account hold X; B then renamed it to B, which A has not seen.
async function renamedOnB() {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'X', n: 0 }] });
  const b = device(acct);
  await round(a);
  await syncAll(b);
  edit(b.storage, MEI, 'X', { n: 'B' });
  await syncAll(b);
  return { acct, a, b };
}

// Mended fault: a push of an edit that had met another device's text went
// without an answer, and the service put it in a copy. The next round asked,
// and its reply showed the copy but not the record, unchanged since; so the
// record kept the edit here, went again, and became a second copy of it.
test('an unanswered push taken as a copy of a record the next answer does not list makes no second copy', async () => {
  const { acct, a, b } = await renamedOnB();
  // B's text comes while the user edits X here: the edit stays on the version it was made on.
  await round(a, { during: (s) => edit(s, MEI, 'X', { n: 1 }) });
  await unansweredRound(a, { taken: true });
  await syncAll(a);
  await syncAll(b);
  await allHold(acct, MEI, [a, b], { X: 'B', 'X~2': 1 });
});

// Mended fault: an answer the storage refused part way left the device
// unaware that its push was taken, so the next round pushed it again and the
// service kept a second copy of the same text.
test('after an answer the storage could not take whole, the next round asks first, and the text that went is not copied twice', async () => {
  const { acct, a, b } = await renamedOnB();
  edit(a.storage, MEI, 'X', { n: 1 });
  await refusingWrites(a.storage, (key) => key === MEI, () => assert.rejects(round(a), /Quota/));
  const from = a.bodies.length;
  await syncAll(a);
  assert.deepEqual(a.bodies[from].changes, []);
  await syncAll(b);
  await allHold(acct, MEI, [a, b], { X: 'B', 'X~2': 1 });
});

// Mended fault: every exchange carried up to BATCH_BYTES again and again, so
// over a line that cannot carry that much within the time limits no record
// ever moved.
test('over a line that carries only small exchanges, each one without an answer halves the next, and answers let them grow again', async () => {
  const bytes = (body) => Buffer.byteLength(JSON.stringify(body));
  // About 370 kB of six-line cases; the line gives up on any body over 40 kB before the service sees it.
  const cases = Array.from({ length: 60 }, (_, i) => ({ id: `c${i}`, note: '爻'.repeat(2000) }));
  const a = device(newAccount(), { [LIU]: cases });
  let narrow = 40_000;
  const sizes = [];
  const post = async (body) => {
    sizes.push([bytes(body), bytes(body) <= narrow]);
    if (bytes(body) > narrow) throw Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: true });
    return a.post(body);
  };
  for (let i = 0; i < 60 && unsynced(a.storage, a.account) > 0; i++) await syncRound(a.storage, a.account, post).catch(() => {});
  assert.equal((await live(a.account)).length, 60);
  const pushes = sizes.filter(([n]) => n > 200);
  for (let k = 1; k < pushes.length; k++) {
    if (!pushes[k - 1][1]) assert.ok(pushes[k][0] <= pushes[k - 1][0] / 2 + 8000, `after ${pushes[k - 1][0]} came ${pushes[k][0]}`);
  }
  // The line widens: answered exchanges grow back to the full bound.
  narrow = Infinity;
  const more = Array.from({ length: 60 }, (_, i) => ({ id: `d${i}`, note: '卦'.repeat(2000) }));
  a.storage.setItem(LIU, j([...more, ...list(a, LIU)]));
  const from = sizes.length;
  for (let i = 0; i < 20 && unsynced(a.storage, a.account) > 0; i++) await syncRound(a.storage, a.account, post);
  const grown = sizes.slice(from).map(([n]) => n);
  assert.ok(grown.every((n, k) => k === 0 || n >= grown[k - 1] || k === grown.length - 1), grown.join());
  assert.ok(Math.max(...grown) > 100_000, grown.join());
});

// A line on a clock of its own, as the program's forwarding meets it: `up`
// and `down` in bytes per second (0: at once), and the whole exchange within
// `whole` ms, else the page is told that no connection was had. Like a real
// line's queues, it still delivers a body its sender gave up on, and the
// service takes it. In a `browser` the page gives up on a body not through
// within its limit, and the service never sees it. Gives the rounds' `post`
// and `now`, and the time spent.
function lineFor(dev, { up = 0, down = 0, whole = 15_000, browser = false }) {
  const bytes = (value) => Buffer.byteLength(JSON.stringify(value));
  const takes = (n, rate) => (rate ? (n * 1000) / rate : 0);
  const line = { ms: 0, pushes: [] };
  line.now = () => line.ms;
  line.post = async (body) => {
    const upMs = takes(bytes(body), up);
    if (body.changes.length) line.pushes.push(bytes(body));
    if (line.refuse?.(body)) {
      line.ms += 100;
      throw Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: true });
    }
    if (browser && upMs > REQUEST_MS) {
      line.ms += REQUEST_MS;
      throw Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: true });
    }
    const reply = await dev.post(body);
    const ms = upMs + takes(bytes(reply), down);
    if (browser) whole = Infinity;
    line.ms += Math.min(ms, whole);
    if (ms > whole) throw Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: true });
    return reply;
  };
  return line;
}

// Rounds as the driver runs them, each failed one followed by a wait, until
// nothing waits on the device; at most `rounds`.
async function settleOver(dev, line, rounds = 200) {
  let n = 0;
  for (; n < rounds; n++) {
    if (unsynced(dev.storage, dev.account) === 0 && dev.storage.getItem(UNANSWERED_KEY) === null) return n;
    await syncRound(dev.storage, dev.account, line.post, undefined, { now: line.now }).catch(() => { line.ms += 5000; });
  }
  return n;
}

// Mended fault: the first exchange carried 256 kB; the service took it, but
// its answer, which lists what was pushed, could not come down within the
// forwarding's 15 s, and every later round asked for that same answer again.
// And an exchange came back to a size that had just failed, each failure
// costing the limit and a wait.
const LINES = [
  { name: '10 kB/s down, fast up', rates: { down: 10_000 }, note: '爻'.repeat(3000) },
  { name: '16 kB/s both ways', rates: { up: 16_000, down: 16_000 }, note: '爻'.repeat(3000) },
  { name: 'in a browser, 10 kB/s up', rates: { up: 10_000, browser: true }, note: '爻'.repeat(4000) },
];

for (const c of LINES) {
  test(`a store far larger than one exchange can carry reaches the service, at about the line's own pace: ${c.name}`, async () => {
    const cases = Array.from({ length: 40 }, (_, i) => ({ id: `case${i}`, name: `卦${i}`, note: c.note }));
    const a = device(newAccount(), { [LIU]: cases });
    const line = lineFor(a, c.rates);
    assert.ok(await settleOver(a, line) < 200, 'the rounds never settled');
    assert.equal((await live(a.account)).length, 40);
    assert.deepEqual(list(a, LIU), cases);
    // The line's own time for the records, up and down, as one exchange's worth each way.
    const total = Buffer.byteLength(JSON.stringify(cases));
    const own = (c.rates.up ? (total * 1000) / c.rates.up : 0) + (c.rates.down ? (total * 1000) / c.rates.down : 0);
    assert.ok(line.ms < 2 * own, `took ${Math.round(line.ms / 1000)} s where the line needs ${Math.round(own / 1000)} s`);
  });
}

test('after many pushes the line refused, the exchanges grow back once it carries them', async () => {
  const acct = newAccount();
  const a = device(acct, { [LIU]: Array.from({ length: 40 }, (_, i) => ({ id: `case${i}`, n: 0 })) });
  const line = lineFor(a, {});
  await settleOver(a, line);
  // The line refuses every push, while the rounds that only ask are answered.
  line.refuse = (body) => body.changes.length > 0;
  for (let k = 0; k < 25; k++) {
    writeAsPage(a.storage, LIU, list(a, LIU).map((r) => ({ ...r, n: k + 1 })));
    for (let r = 0; r < 2; r++) await syncRound(a.storage, acct, line.post, undefined, { now: line.now }).catch(() => {});
  }
  line.refuse = null;
  line.pushes.length = 0;
  // 40 edits of about 10 kB each.
  writeAsPage(a.storage, LIU, list(a, LIU).map((r) => ({ ...r, note: '卦'.repeat(3000) })));
  await settleOver(a, line);
  assert.ok(line.pushes.length <= 8, `${line.pushes.length} exchanges: ${line.pushes.join(', ')}`);
  assert.deepEqual((await live(acct)).map((r) => JSON.parse(r.data)).sort((x, y) => x.id.localeCompare(y.id)),
    list(a, LIU).sort((x, y) => x.id.localeCompare(y.id)));
});

test('a record the line cannot carry within the limit holds back no other', async () => {
  const acct = newAccount();
  const big = { id: 'big', note: '爻'.repeat(20000) };
  const small = Array.from({ length: 10 }, (_, i) => ({ id: `s${i}`, note: '爻'.repeat(1000) }));
  const a = device(acct, { [LIU]: [big, ...small] });
  // 60 kB of the big one take 20 s at 3 kB/s; the others pass.
  const line = lineFor(a, { up: 3_000 });
  line.refuse = (body) => body.changes.some((c) => c.id === 'big');
  await settleOver(a, line, 30);
  assert.deepEqual((await live(acct)).map((r) => r.id).sort(), small.map((r) => r.id).sort());
  assert.equal(unsynced(a.storage, acct), 1);
  assert.deepEqual(list(a, LIU), [big, ...small]);
});

test('a request that surely never reached the service leaves no note; a note holds only for the shadow it was made on', async () => {
  const acct = newAccount();
  const a = device(acct, { [MEI]: [{ id: 'X', n: 0 }] });
  await round(a);
  edit(a.storage, MEI, 'X', { n: 1 });
  const refused = async () => {
    throw Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: false });
  };
  await assert.rejects(syncRound(a.storage, acct, refused), { code: 'offline' });
  assert.equal(a.storage.getItem(UNANSWERED_KEY), null);

  await unansweredRound(a, { taken: false });
  assert.notEqual(a.storage.getItem(UNANSWERED_KEY), null);
  // Signed out: the device copy goes, and the note with it.
  clearLocal(a.storage);
  assert.equal(a.storage.getItem(UNANSWERED_KEY), null);
  // A note left from another shadow is not applied: the next round pushes at once.
  a.storage.setItem(MEI, j([{ id: 'X', n: 2 }]));
  await round(a);
  a.storage.setItem(UNANSWERED_KEY, j({ owner: acct, mark: 'another', changes: [] }));
  edit(a.storage, MEI, 'X', { n: 3 });
  await round(a);
  assert.deepEqual(a.bodies.at(-1).changes.map((c) => JSON.parse(c.data)), [{ id: 'X', n: 3 }]);
});
