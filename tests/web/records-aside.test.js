// Two accounts taking turns on one device, against the test service: each
// record goes to the account that was signed in when it was saved, the other
// account's records wait aside on the device, and the signed-in account syncs
// at once, also when another page of the device moves the records while an
// exchange is out. The steps are the sync driver's: settle the owner, then exchange.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECORD_KEYS, SHADOW_KEY, clearLocal, syncRound, readShadow, storedShadow, unsynced,
} from '../../web/shared/sync.js';
import { ASIDE_KEY, asideCounts, dropAside, readAside, restoreAside, setAside, settleOwner } from '../../web/shared/records-aside.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { writeAsPage } from './helpers/page-writes.js';
import { startService } from './helpers/records-service.js';

const [MEI, LIU, , BAZI] = RECORD_KEYS;
const j = (o) => JSON.stringify(o);
let service;
let accounts = 0;

before(async () => { service = await startService(); });
after(() => service?.stop());

const newAccount = () => `aside-${process.pid}-${++accounts}`;
const list = (storage, key) => JSON.parse(storage.getItem(key) ?? '[]');
const ids = (storage, key) => list(storage, key).map((r) => r.id);
const save = (storage, key, record) => storage.setItem(key, j([record, ...list(storage, key)]));
const cloud = async (account) => (await service.control(account, 'dump')).records.filter((r) => !r.deleted).map((r) => r.id).sort();

// The driver's steps when `account` is signed in: settle the owner, then exchange until done.
async function signedIn(storage, account) {
  const changed = settleOwner(storage, account);
  const { post } = service.client(account);
  for (let i = 0; i < 10; i++) {
    const out = await syncRound(storage, account, post);
    if (!out.more) return changed;
  }
  throw new Error('sync never settled');
}

// Mended fault: a record saved by the second account while the first one's
// unsent records held the device was counted as the first's: kept at logout
// and pushed into the first account when it signed in again.
test('two accounts take turns on one device: each record reaches only its own account, and no sync waits', async () => {
  const a = newAccount();
  const b = newAccount();
  const other = memoryStorage();
  save(other, BAZI, { id: 'b0' });
  await signedIn(other, b);

  const dev = memoryStorage();
  save(dev, MEI, { id: 'a1' });
  await signedIn(dev, a);
  save(dev, MEI, { id: 'a2' });

  // B signs in while A's a2 is unsent: A's copy goes aside, B syncs at once.
  assert.deepEqual(await signedIn(dev, b), RECORD_KEYS);
  assert.deepEqual([ids(dev, MEI), ids(dev, BAZI)], [[], ['b0']]);
  assert.deepEqual(asideCounts(dev, b), { [MEI]: 1 });
  save(dev, BAZI, { id: 'b1' });
  await signedIn(dev, b);
  save(dev, BAZI, { id: 'b2' });

  // A signs in with B's b2 unsent: B's copy goes aside, A's comes back and goes up.
  await signedIn(dev, a);
  assert.deepEqual([ids(dev, MEI), ids(dev, BAZI)], [['a2', 'a1'], []]);
  assert.deepEqual(await cloud(a), ['a1', 'a2']);
  assert.deepEqual(await cloud(b), ['b0', 'b1']);
  assert.deepEqual(asideCounts(dev, a), { [BAZI]: 1 });

  // B again: A's copy is all on the service and simply goes; B's b2 reaches B.
  await signedIn(dev, b);
  assert.deepEqual(ids(dev, MEI), []);
  assert.deepEqual(ids(dev, BAZI).sort(), ['b0', 'b1', 'b2']);
  assert.deepEqual(await cloud(b), ['b0', 'b1', 'b2']);
  assert.deepEqual(await cloud(a), ['a1', 'a2']);
  assert.equal(dev.getItem(ASIDE_KEY), null);
  assert.equal(unsynced(dev, b), 0);
});

test('signing out sets unsent records aside, and a copy all on the service stays as it is', () => {
  const shadow = { owner: 'p', version: 1, items: { [MEI]: { m: [1, j({ id: 'm' })] } } };
  const dev = memoryStorage({ [MEI]: j([{ id: 'm' }]), [SHADOW_KEY]: j(shadow) });
  assert.deepEqual(settleOwner(dev, null), []);
  assert.equal(dev.getItem(MEI), j([{ id: 'm' }]));
  save(dev, MEI, { id: 'n' });
  assert.deepEqual(settleOwner(dev, null), RECORD_KEYS);
  assert.deepEqual([dev.getItem(MEI), dev.getItem(SHADOW_KEY)], ['[]', null]);
  assert.deepEqual(readAside(dev).get('p'), {
    shadow, stores: Object.fromEntries(RECORD_KEYS.map((k) => [k, k === MEI ? [{ id: 'n' }, { id: 'm' }] : []])), gone: {},
  });
});

test('records come back below what the device gained meanwhile, which takes a fresh id where ids clash', () => {
  const dev = memoryStorage({ [MEI]: j([{ id: 'x', n: 1 }, { id: 'y' }]), [LIU]: 'not a list' });
  setAside(dev, 'p');
  assert.equal(dev.getItem(LIU), 'not a list');
  // Saved while signed out: one the same as p's, one another record under p's id.
  dev.setItem(MEI, j([{ id: 'new' }, { id: 'x', n: 2 }, { id: 'y' }]));
  assert.deepEqual(restoreAside(dev, 'p'), [MEI]);
  assert.deepEqual(list(dev, MEI), [{ id: 'new' }, { id: 'x~2', n: 2 }, { id: 'x', n: 1 }, { id: 'y' }]);
  assert.deepEqual(readShadow(dev.getItem(SHADOW_KEY)), { owner: 'p', version: 0, items: {} });
  assert.equal(dev.getItem(ASIDE_KEY), null);
});

test('nothing is emptied when the copy cannot be stored aside, and a store that cannot be read keeps them aside', () => {
  const dev = memoryStorage({ [MEI]: j([{ id: 'x' }]) });
  dev.failAfter = 0;
  assert.throws(() => setAside(dev, 'p'), { code: 'aside_full' });
  assert.equal(dev.getItem(MEI), j([{ id: 'x' }]));
  dev.failAfter = Infinity;
  setAside(dev, 'p');
  // A write refused halfway back: nothing is left half-restored without its shadow.
  dev.setItem(MEI, j([{ id: 'mine' }]));
  const write = dev.setItem;
  dev.setItem = (k, v) => {
    if (k === SHADOW_KEY) throw new Error('QuotaExceededError');
    write(k, v);
  };
  assert.throws(() => restoreAside(dev, 'p'), { code: 'aside_full' });
  dev.setItem = write;
  assert.deepEqual([dev.getItem(MEI), dev.getItem(SHADOW_KEY)], [j([{ id: 'mine' }]), null]);
  assert.ok(readAside(dev).has('p'));
  dev.setItem(MEI, '[]');
  dev.setItem(MEI, '{oops');
  assert.deepEqual(restoreAside(dev, 'p'), []);
  assert.equal(asideCounts(dev, 'q')[MEI], 1);
  dev.setItem(MEI, '[]');
  assert.deepEqual(restoreAside(dev, 'p'), [MEI]);
  assert.deepEqual(list(dev, MEI), [{ id: 'x' }]);

  setAside(dev, 'p');
  dropAside(dev, 'p');
  assert.ok(readAside(dev).has('p'));
  dropAside(dev, 'q');
  assert.equal(dev.getItem(ASIDE_KEY), null);
});

test('the copy set aside keeps every part of the shadow, changes in its head included, and brings them all back', async () => {
  const a = newAccount();
  const dev = memoryStorage();
  for (let i = 0; i < 80; i++) save(dev, i % 2 ? MEI : BAZI, { id: `r${i}`, note: 'x'.repeat(30) });
  await signedIn(dev, a);
  const first = list(dev, MEI)[0];
  dev.setItem(MEI, j([{ ...first, note: 'changed' }, ...list(dev, MEI).slice(1)]));
  await signedIn(dev, a);
  assert.deepEqual(Object.keys(JSON.parse(dev.getItem(SHADOW_KEY)).recent), [MEI]);
  const whole = storedShadow(dev);
  save(dev, BAZI, { id: 'unsent' });
  assert.deepEqual(settleOwner(dev, null), RECORD_KEYS);
  assert.deepEqual([...dev.data.keys()].filter((k) => k.startsWith(SHADOW_KEY)), []);
  assert.deepEqual(readAside(dev).get(a).shadow, whole);
  assert.deepEqual(await signedIn(dev, a), [MEI, BAZI]);
  assert.equal(unsynced(dev, a), 0);
  assert.equal((await cloud(a)).length, 81);
  const back = storedShadow(dev);
  assert.deepEqual(back.items[MEI], whole.items[MEI]);
  assert.deepEqual(Object.keys(back.items[BAZI]).sort(), [...Object.keys(whole.items[BAZI]), 'unsent'].sort());
});

// One exchange whose answer arrives only after `between`, what another page
// of the origin did meanwhile on the shared storage.
async function lateRound(storage, account, between) {
  const { post } = service.client(account);
  return syncRound(storage, account, async (body) => {
    const reply = await post(body);
    await between();
    return reply;
  });
}

// Mended fault: a round's late answer wrote its old shadow over what another
// page had done meanwhile. After a logout the account's records were pushed as
// deletions at its next sign-in (or, when they had been kept aside, stayed
// aside for good); after another account signed in, that account's charts
// were set aside as the first one's and pushed into it.
test('a late answer after another page signed out or in writes nothing, and every record stays with its own account', async () => {
  const cases = [
    { name: 'signed out', synced: true, between: (dev) => clearLocal(dev), other: [] },
    { name: 'signed out keeping unsent records aside', synced: false, between: (dev, a) => setAside(dev, a), other: [] },
    {
      name: 'another account signed in and saved',
      synced: true,
      between: async (dev, a, b) => {
        clearLocal(dev);
        save(dev, BAZI, { id: 'b1' });
        await signedIn(dev, b);
      },
      after: async (dev, b) => {
        save(dev, BAZI, { id: 'b2' });
        await signedIn(dev, b);
      },
      other: ['b1', 'b2'],
    },
  ];
  for (const { name, synced, between, after: then, other } of cases) {
    const a = newAccount();
    const b = newAccount();
    const dev = memoryStorage();
    for (const id of ['c1', 'c2', 'c3']) save(dev, BAZI, { id });
    if (synced) await signedIn(dev, a);
    save(dev, BAZI, { id: 'c4' });
    const out = await lateRound(dev, a, () => between(dev, a, b));
    assert.equal(out.dropped, true, name);
    await then?.(dev, b);
    await signedIn(dev, a);
    assert.deepEqual(await cloud(a), ['c1', 'c2', 'c3', 'c4'], name);
    assert.deepEqual(await cloud(b), other, name);
    assert.deepEqual(ids(dev, BAZI).sort(), ['c1', 'c2', 'c3', 'c4'], name);
    assert.deepEqual([storedShadow(dev).owner, unsynced(dev, a), dev.getItem(ASIDE_KEY)], [a, 0, null], name);
  }
});

// Mended fault: the late answer rolled the shadow back past a record another
// page had pushed meanwhile; its next edit became a conflict copy "~2" and its
// deletion did not hold.
test('a late answer after another page synced the same account writes nothing: an edit and a deletion then make no copy', async () => {
  const a = newAccount();
  const dev = memoryStorage();
  save(dev, BAZI, { id: 'c1' });
  await signedIn(dev, a);
  save(dev, BAZI, { id: 'c2' });
  const out = await lateRound(dev, a, async () => {
    save(dev, BAZI, { id: 'n', text: 'first' });
    await signedIn(dev, a);
  });
  assert.equal(out.dropped, true);
  dev.setItem(BAZI, j(list(dev, BAZI).map((r) => (r.id === 'n' ? { id: 'n', text: 'edited' } : r))));
  await signedIn(dev, a);
  const text = async () => (await service.control(a, 'dump')).records.filter((r) => !r.deleted).map((r) => [r.id, r.data]);
  assert.deepEqual((await text()).find(([id]) => id === 'n'), ['n', j({ id: 'n', text: 'edited' })]);
  writeAsPage(dev, BAZI, list(dev, BAZI).filter((r) => r.id !== 'n'));
  await signedIn(dev, a);
  await signedIn(dev, a);
  assert.deepEqual(await cloud(a), ['c1', 'c2']);
  assert.deepEqual(ids(dev, BAZI).sort(), ['c1', 'c2']);
  assert.equal(unsynced(dev, a), 0);
});

// Mended fault: the deletion notes went with the device copy set aside, so a
// record deleted while the sign-in had ended came back from its shadow when
// the account signed in again, on the device and on the service.
test('a deletion not yet sent goes aside with the copy and reaches the account when it signs in again, directly or after another', async () => {
  for (const between of [null, newAccount()]) {
    const a = newAccount();
    const dev = memoryStorage();
    save(dev, MEI, { id: 'keep' });
    save(dev, MEI, { id: 'gone' });
    await signedIn(dev, a);
    // The sign-in ends on the service; the user deletes a record; the page learns it is signed out.
    writeAsPage(dev, MEI, list(dev, MEI).filter((r) => r.id !== 'gone'));
    settleOwner(dev, null);
    assert.deepEqual(ids(dev, MEI), []);
    if (between) await signedIn(dev, between);
    await signedIn(dev, a);
    assert.deepEqual(ids(dev, MEI), ['keep']);
    assert.deepEqual(await cloud(a), ['keep']);
    assert.equal(unsynced(dev, a), 0);
  }
});
