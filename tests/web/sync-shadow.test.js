// The shadow in storage: a head under "sync.v1" and each store's items under
// a key of their own; the older single-object form; parts that are missing,
// unreadable or left over; clearing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECORD_KEYS, SHADOW_KEY, clearLocal, readShadow, shadowPartKey, stageSealed, storedShadow, syncRound, unsynced, writeShadow,
} from '../../web/shared/sync.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { writeAsPage } from './helpers/page-writes.js';

const [MEI, LIU, , BAZI] = RECORD_KEYS;
const j = (o) => JSON.stringify(o);

// A service that takes every change as sent and lists it back with the next version.
function echo(start) {
  let version = start;
  const bodies = [];
  const post = async (body) => {
    bodies.push(body);
    version += 1;
    const records = body.changes.map((c) => ({ store: c.store, id: c.id, version, deleted: c.data === null, data: c.data }));
    return { version, epoch: 'e1', mode: 'server', records };
  };
  return { post, bodies };
}

const oldShadow = {
  owner: 'u', version: 5, epoch: 'e1',
  items: { [MEI]: { m1: [4, j({ id: 'm1' })], m2: [5, j({ id: 'm2' })] }, [BAZI]: { b1: [3, j({ id: 'b1' })] } },
};
const oldDevice = () => memoryStorage({
  [MEI]: j([{ id: 'm1' }, { id: 'm2' }]), [BAZI]: j([{ id: 'b1' }]), [SHADOW_KEY]: j(oldShadow),
});

test('an older shadow with its items inside is read whole, and the next write moves it apart store by store', async () => {
  const dev = oldDevice();
  assert.equal(unsynced(dev, 'u'), 0);
  assert.deepEqual(storedShadow(dev), oldShadow);
  dev.setItem(MEI, j([{ id: 'm1', n: 1 }, { id: 'm2' }]));
  const { post, bodies } = echo(5);
  await syncRound(dev, 'u', post);
  assert.deepEqual(bodies[0], { since: 5, epoch: 'e1', changes: [{ store: MEI, id: 'm1', data: j({ id: 'm1', n: 1 }), base: 4 }] });
  assert.deepEqual(JSON.parse(dev.getItem(SHADOW_KEY)), { owner: 'u', version: 6, epoch: 'e1', items: {}, parts: [MEI, BAZI] });
  assert.equal(dev.getItem(shadowPartKey(BAZI)), j(oldShadow.items[BAZI]));
  assert.deepEqual(storedShadow(dev), {
    ...oldShadow, version: 6, items: { ...oldShadow.items, [MEI]: { m1: [6, j({ id: 'm1', n: 1 })], m2: [5, j({ id: 'm2' })] } },
  });
  assert.equal(unsynced(dev, 'u'), 0);
});

test('a move that the storage refuses halfway leaves the older shadow whole, and the next round sends the edit again', async () => {
  const dev = oldDevice();
  dev.setItem(MEI, j([{ id: 'm1', n: 1 }, { id: 'm2' }]));
  const { post, bodies } = echo(5);
  dev.failAfter = 1;
  await assert.rejects(syncRound(dev, 'u', post), /Quota/);
  dev.failAfter = Infinity;
  assert.equal(dev.getItem(SHADOW_KEY), j(oldShadow));
  assert.deepEqual([...dev.data.keys()].filter((k) => k.startsWith(`${SHADOW_KEY}.`)), []);
  assert.deepEqual(storedShadow(dev), oldShadow);
  assert.equal(unsynced(dev, 'u'), 1);
  await syncRound(dev, 'u', post);
  assert.deepEqual(bodies.map((b) => [b.since, b.changes.map((c) => [c.id, c.base])]), [[5, [['m1', 4]]], [5, [['m1', 4]]]]);
  assert.equal(unsynced(dev, 'u'), 0);
  assert.deepEqual(readShadow(dev.getItem(SHADOW_KEY)).items, {});
});

// A head naming a part that is gone or unreadable: its store reads as never
// synced and the version as 0, so nothing is pushed as deleted and the next
// exchange lists every record again.
test('a part that is missing or unreadable while its head is present deletes nothing and is written again', async () => {
  const cases = [['missing', null], ['not JSON', '{"m1":[4,'], ['a list', '[]'], ['a text', '"m1"'], ['null', 'null']];
  for (const [name, part] of cases) {
    const dev = oldDevice();
    writeShadow(dev, oldShadow);
    if (part === null) dev.removeItem(shadowPartKey(MEI));
    else dev.setItem(shadowPartKey(MEI), part);
    dev.setItem(MEI, j([{ id: 'm1' }]));
    assert.equal(unsynced(dev, 'u'), 1, name);
    await assert.rejects(stageSealed(dev, 'u', async () => ({}), async () => {}), { message: '存档还没与服务器对齐，请稍后再试。' }, name);
    const { post, bodies } = echo(5);
    await syncRound(dev, 'u', post);
    assert.deepEqual(bodies[0], { since: 0, epoch: 'e1', changes: [{ store: MEI, id: 'm1', data: j({ id: 'm1' }), base: 0 }] }, name);
    assert.deepEqual(JSON.parse(dev.getItem(MEI)), [{ id: 'm1' }], name);
    assert.deepEqual(storedShadow(dev).items, { [MEI]: { m1: [6, j({ id: 'm1' })] }, [BAZI]: oldShadow.items[BAZI] }, name);
    assert.equal(unsynced(dev, 'u'), 0, name);
  }
});

test('a part the head does not name is never read, and a shadow written whole drops the parts it no longer has', () => {
  const dev = oldDevice();
  dev.setItem(shadowPartKey(LIU), j({ gone: [9, j({ id: 'gone' })] }));
  assert.deepEqual(storedShadow(dev), oldShadow);
  writeShadow(dev, oldShadow);
  assert.deepEqual(storedShadow(dev), oldShadow);
  writeShadow(dev, { ...oldShadow, items: { [BAZI]: oldShadow.items[BAZI], [MEI]: {} } });
  assert.deepEqual([dev.getItem(shadowPartKey(MEI)), JSON.parse(dev.getItem(SHADOW_KEY)).parts], [null, [BAZI]]);
});

test('clearing removes the head and every part, those left over included', () => {
  const dev = oldDevice();
  writeShadow(dev, oldShadow);
  dev.setItem(shadowPartKey(LIU), j({}));
  clearLocal(dev);
  assert.deepEqual([...dev.data.keys()].filter((k) => k.startsWith(SHADOW_KEY)), []);
  for (const key of RECORD_KEYS) assert.equal(dev.getItem(key), '[]');
});

test('records changed since a part was written ride in the head until they outgrow a sixteenth of it', async () => {
  const records = Array.from({ length: 40 }, (_, i) => ({ id: `r${i}`, note: 'x'.repeat(40) }));
  const dev = memoryStorage({ [LIU]: j(records) });
  const { post } = echo(0);
  await syncRound(dev, 'u', post);
  const part = dev.getItem(shadowPartKey(LIU));
  const writes = [];
  const setItem = dev.setItem;
  dev.setItem = (k, v) => { writes.push(k); return setItem(k, v); };
  const local = JSON.parse(dev.getItem(LIU));
  let whole = 0;
  for (let i = 0; whole === 0; i++) {
    assert.ok(i < 40, 'the part was never written again');
    if (i === 1) local.splice(local.findIndex((r) => r.id === 'r39'), 1);
    else local[i].note = `edit ${i}`;
    writeAsPage(dev, LIU, local);
    // What the round writes.
    writes.length = 0;
    await syncRound(dev, 'u', post);
    const head = JSON.parse(dev.getItem(SHADOW_KEY));
    if (writes.includes(shadowPartKey(LIU))) {
      whole = i;
      assert.equal(head.recent, undefined);
      assert.notEqual(dev.getItem(shadowPartKey(LIU)), part);
    } else {
      assert.equal(dev.getItem(shadowPartKey(LIU)), part);
      assert.equal(Object.keys(head.recent[LIU]).length, i + 1);
      if (i >= 1) assert.equal(head.recent[LIU].r39, null);
    }
    assert.deepEqual(writes.filter((k) => k !== LIU), whole ? [shadowPartKey(LIU), SHADOW_KEY] : [SHADOW_KEY]);
    assert.equal(unsynced(dev, 'u'), 0);
    const items = storedShadow(dev).items[LIU];
    assert.deepEqual(Object.keys(items), local.map((r) => r.id), String(i));
    for (const r of local) assert.equal(items[r.id][1], j(r));
  }
  assert.ok(whole >= 2, `written whole after ${whole + 1} edits`);
});

test('a part written whole before the head was refused leaves a shadow that the next round completes', async () => {
  const records = Array.from({ length: 20 }, (_, i) => ({ id: `r${i}`, note: 'x'.repeat(10) }));
  const dev = memoryStorage({ [LIU]: j(records) });
  const { post, bodies } = echo(0);
  await syncRound(dev, 'u', post);
  const local = JSON.parse(dev.getItem(LIU));
  for (const r of local) r.note = 'changed';
  dev.setItem(LIU, j(local));
  dev.failAfter = 1;
  await assert.rejects(syncRound(dev, 'u', post), /Quota/);
  dev.failAfter = Infinity;
  assert.equal(JSON.parse(dev.getItem(SHADOW_KEY)).version, 1);
  await syncRound(dev, 'u', post);
  assert.equal(bodies.at(-1).since, 1);
  assert.equal(unsynced(dev, 'u'), 0);
  assert.deepEqual(storedShadow(dev).items[LIU], Object.fromEntries(local.map((r) => [r.id, [2, j(r)]])));
});

test('a record whose id names an object property rides in the head like any other', async () => {
  const records = [{ id: '__proto__', n: 0 }, ...Array.from({ length: 30 }, (_, i) => ({ id: `r${i}`, note: 'x'.repeat(40) }))];
  const dev = memoryStorage({ [MEI]: j(records) });
  const { post } = echo(0);
  await syncRound(dev, 'u', post);
  records[0].n = 1;
  dev.setItem(MEI, j(records));
  await syncRound(dev, 'u', post);
  assert.deepEqual(Object.keys(JSON.parse(dev.getItem(SHADOW_KEY)).recent[MEI]), ['__proto__']);
  assert.equal(unsynced(dev, 'u'), 0);
  assert.deepEqual(Object.getOwnPropertyDescriptor(storedShadow(dev).items[MEI], '__proto__').value, [2, j(records[0])]);
});
