// A page's record writer among tabs whose copies of the storage lag each
// other: every write composes from the last write of any tab, deletions leave
// notes, and a deletion frees room in a full storage.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { recordWriter } from '../../web/shared/record-writer.js';
import { deletionNotes, isNoted } from '../../web/shared/deletion-notes.js';
import { onSaved } from '../../web/shared/membership.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { laggingTabs } from './helpers/lagging-tabs.js';
import { memoryIdb } from './helpers/memory-idb.js';
import { WRITES_KEY } from '../../web/shared/write-turns.js';

const KEY = 'bazi.charts.v1';
const read = (s) => JSON.parse(s.getItem(KEY) ?? '[]');
const write = (s, list) => s.setItem(KEY, JSON.stringify(list));
const writerOf = (tab) => recordWriter({ win: tab.win, key: KEY, read, write, storage: () => tab.storage });
const ids = (list) => list.map((r) => r.id).sort();
// Lets the timers and the fake database's callbacks due now run.
const pause = () => new Promise((ok) => { setImmediate(ok); });

// Mended fault: each tab composed its list from its own copy, which lacked
// what another tab had written a moment before, and wrote over it.
test('tabs writing at once from lagging copies keep every save, rename and deletion', async () => {
  const { tabs, truth, settle } = laggingTabs(3, 4);
  const writers = tabs.map(writerOf);
  const add = (w, id) => w.update((list) => [{ id, name: id }, ...list]);
  await Promise.all(writers.map((w, t) => add(w, `x${t}`)));
  const rounds = [];
  for (let i = 0; i < 6; i += 1) {
    for (const [t, w] of writers.entries()) {
      rounds.push(add(w, `r${t}-${i}`));
      rounds.push(w.update((list) => list.map((r) => (r.id === `x${t}` ? { ...r, name: `改${i}` } : r))));
    }
  }
  rounds.push(writers[1].update((list) => list.filter((r) => r.id !== 'x0')));
  await Promise.all(rounds);
  await settle();
  const stored = JSON.parse(truth().get(KEY));
  const want = ['x1', 'x2', ...[0, 1, 2].flatMap((t) => [0, 1, 2, 3, 4, 5].map((i) => `r${t}-${i}`))];
  assert.deepEqual(ids(stored), want.sort());
  assert.deepEqual(stored.filter((r) => r.id.startsWith('x')).map((r) => r.name), ['改5', '改5']);
  for (const tab of tabs) assert.deepEqual(read(tab.storage), stored, 'every copy shows the last write');
  assert.ok(isNoted(tabs[2].storage, KEY, 'x0'));
});

// Mended fault: a tab's wait for its copy to catch up was counted from when
// it asked for its turn, so after queueing behind a long turn of another tab
// it went on at its first look, from a copy that lacked that turn's write.
test('a write queued behind a long turn of another tab still waits for its copy to show that turn', async () => {
  mock.timers.enable({ apis: ['Date'] });
  try {
    const { tabs, truth, settle } = laggingTabs(2, 6);
    const [first, second] = tabs.map(writerOf);
    const long = first.update((list) => {
      // The turn takes its time, as a tab busy drawing a long list does.
      mock.timers.tick(10_000);
      return [{ id: 'a' }, ...list];
    });
    const queued = second.update((list) => [{ id: 'b' }, ...list]);
    await Promise.all([long, queued]);
    await settle();
    assert.deepEqual(ids(JSON.parse(truth().get(KEY))), ['a', 'b']);
  } finally {
    mock.timers.reset();
  }
});

// Mended fault: in the program's engine an open of the turns' database can
// hang after a reload, and every save of the page waited on it for ever.
test('an open of the database that never answers holds a write only for a moment, and the next not at all', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const storage = memoryStorage({ [KEY]: '[]' });
    const hanging = { open: () => ({}) };
    const w = recordWriter({ win: { localStorage: storage, indexedDB: hanging }, key: KEY, read, write });
    let stored = null;
    w.update((list) => [{ id: 'a' }, ...list]).then((list) => { stored = list; });
    await pause();
    assert.equal(stored, null, 'the write waits for the open at first');
    mock.timers.tick(3000);
    await pause();
    assert.deepEqual(stored, [{ id: 'a' }]);
    assert.deepEqual(await w.update((list) => [{ id: 'b' }, ...list]), [{ id: 'b' }, { id: 'a' }]);
  } finally {
    mock.timers.reset();
  }
});

// Mended faults: in the program's engine a page kept in the back-forward
// cache keeps its turn's transaction, and every other page's save waited for
// it until that page showed again; and a job put off until the page showed
// again was lost when it never did (a tab closed or reloaded at once after a
// save). Leaving lets the turn go and makes each write that had not been
// made, in the order asked, from the storage as it stands, and never again.
test('a page left while its writes wait makes each at once, in order and once, and lets its turn go', async () => {
  const idb = memoryIdb();
  const storage = memoryStorage({ [KEY]: '[]' });
  const win = Object.assign(new EventTarget(), { localStorage: storage, indexedDB: idb });
  const w = recordWriter({ win, key: KEY, read, write });
  const count = () => Number(storage.getItem(WRITES_KEY) ?? 0);
  const transactionStarted = async () => {
    const before = idb.stats.transactions;
    while (idb.stats.transactions === before) await Promise.resolve();
  };
  const cases = [
    ['before the database opened', async () => {}],
    ['while its transaction waited for the count', transactionStarted],
  ];
  for (const [when, leaveAfter] of cases) {
    const { open, closed } = idb.stats;
    const counted = count();
    const runs = [];
    const add = (id) => w.update((list) => { runs.push(id); return [{ id }, ...list]; });
    const first = add(`${when} 1`);
    const second = add(`${when} 2`);
    await leaveAfter();
    win.dispatchEvent(new Event('pagehide'));
    assert.deepEqual(runs, [`${when} 1`, `${when} 2`], `${when}: both are made as the page goes, in order`);
    assert.deepEqual(read(storage).slice(0, 2).map((r) => r.id), [`${when} 2`, `${when} 1`]);
    assert.equal(count(), counted + 2, `${when}: the storage counts both writes`);
    assert.equal((await first)[0].id, `${when} 1`);
    assert.equal((await second)[0].id, `${when} 2`);
    // A write asked for while the page is away waits for it to show.
    let later = null;
    w.update((list) => { runs.push(`${when} later`); return [{ id: `${when} later` }, ...list]; }).then((list) => { later = list; });
    for (let i = 0; i < 5; i += 1) await pause();
    assert.equal(later, null, `${when}: nothing more is written while the page is away`);
    assert.equal(idb.stats.closed, closed + 1, `${when}: the page lets the database go`);
    win.dispatchEvent(new Event('pageshow'));
    for (let i = 0; i < 5 && later === null; i += 1) await pause();
    assert.deepEqual(runs, [`${when} 1`, `${when} 2`, `${when} later`], `${when}: showing again makes no write twice`);
    assert.equal(later[0].id, `${when} later`);
    assert.ok(idb.stats.open > open, `${when}: the page opens the database again`);
  }
});

test('a write tells the sync, and a change that refuses or a store that cannot be read writes nothing', async () => {
  let saves = 0;
  const off = onSaved(() => { saves += 1; });
  const storage = memoryStorage({ [KEY]: JSON.stringify([{ id: 'a' }]) });
  const w = recordWriter({ win: { localStorage: storage }, key: KEY, read, write });
  assert.deepEqual(await w.update((list) => [{ id: 'b' }, ...list]), [{ id: 'b' }, { id: 'a' }]);
  assert.equal(saves, 1);
  await assert.rejects(w.update(() => { throw new Error('卦例已不存在。'); }), /卦例已不存在/);
  storage.setItem(KEY, 'not a list');
  await assert.rejects(w.update((list) => list));
  assert.equal(storage.getItem(KEY), 'not a list');
  assert.equal(saves, 1);
  off?.();
});

// A storage of `room` characters in all, as a browser's quota counts.
function quotaStorage(room, entries) {
  const s = memoryStorage(entries);
  const size = () => [...s.data].reduce((n, [k, v]) => n + k.length + v.length, 0);
  const set = s.setItem;
  s.setItem = (k, v) => {
    const old = s.data.has(k) ? k.length + s.data.get(k).length : 0;
    if (size() - old + k.length + String(v).length > room) throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    set(k, v);
  };
  return s;
}

// Mended fault: the note went in before the shorter list and found no room,
// so no record could be deleted from a full storage.
test('at a full storage a deletion frees its room and is noted, while a save is refused and changes nothing', async () => {
  const list = [{ id: 'a', note: '甲'.repeat(200) }, { id: 'b' }];
  const text = JSON.stringify(list);
  const storage = quotaStorage(KEY.length + text.length, { [KEY]: text });
  const w = recordWriter({ win: { localStorage: storage }, key: KEY, read, write });
  await assert.rejects(w.update((l) => [{ id: 'c' }, ...l]), { name: 'QuotaExceededError' });
  assert.equal(storage.getItem(KEY), text);
  assert.deepEqual(await w.update((l) => l.filter((r) => r.id !== 'a')), [{ id: 'b' }]);
  assert.deepEqual([...deletionNotes(storage)], [[KEY, new Set(['a'])]]);
});

test('a note the storage refuses puts the stored list back as it was', async () => {
  // The record takes less room than its note: the shorter list fits, the note does not.
  const text = JSON.stringify([{ id: 'a' }, { id: 'b' }]);
  const storage = quotaStorage(KEY.length + text.length, { [KEY]: text });
  const w = recordWriter({ win: { localStorage: storage }, key: KEY, read, write });
  await assert.rejects(w.update((l) => l.filter((r) => r.id !== 'a')), { name: 'QuotaExceededError' });
  assert.equal(storage.getItem(KEY), text);
  assert.equal(isNoted(storage, KEY, 'a'), false);
});
