// Four tabs of one device (two Four Pillars, one six-line, one plum-blossom)
// save, rename and delete records through their tools' own forms every
// 150–850 ms for two minutes, while another device adds, edits and deletes
// records of its own through the service (the account holds many, so each
// tab redraws long lists) and the tab in view syncs as a person moves between
// them. Each tab's copy of the storage trails another tab's write by a
// moment, so the tabs keep writing their stores from reads that miss each
// other's last change. Each writer touches only its own records, so no change
// of one can rightly undo another's, nor make a conflict copy. Once all
// settle, and again after every tab is reloaded: every record is in every tab
// and on the service under its last name, no deleted one is anywhere, and no
// id holds a copy's `~`. Run with Web Locks and without them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevices, signIn, comeBack } from './account-devices.js';
import {
  BAZI, LIUYAO, MEIHUA, KEYS, TOOLS, pause, seeded, watchPages, openTool, toolSave, toolRename, toolDelete, trackRequests, settle,
} from './record-tools.js';

const RACE_MS = 120000;
const OLD_RECORDS = 120;
const TICK = '卦例命盘已存进账号，换设备登录即见。';
let env;

before(async () => { env = await startDevices(); });
after(() => env?.close());

const pick = (random, list) => list[Math.floor(random() * list.length)];

// What should be at the end: live records by "store/id" with their last names, and those deleted.
function expected() {
  return { live: new Map(), gone: new Set() };
}

// The other device: its own records, added, renamed and deleted straight on the service.
function otherDevice(account, want, pattern) {
  let since = 0;
  const mine = new Map(); // store/id → {store, record, version}
  const overwritten = [];
  const field = (store) => TOOLS[store].field;
  async function push(changes) {
    const reply = await env.asAccount(account, '/api/records/sync', { since, changes });
    since = reply.version;
    for (const r of reply.records) {
      const own = mine.get(`${r.store}/${r.id}`);
      if (!own || r.deleted) continue;
      own.version = r.version;
      // No one else changes these records: a name it never gave is another writer's old copy.
      const name = JSON.parse(r.data)[field(r.store)];
      if (name !== own.record[field(r.store)]) overwritten.push(`${r.store}/${r.id}: ${name}, not ${own.record[field(r.store)]}`);
    }
  }
  return {
    mine,
    overwritten,
    // Many records at once, as a device that has been used for a while holds.
    async fill(store, count) {
      const changes = [];
      for (let n = 0; n < count; n++) {
        const id = `old-${n}`;
        const record = { ...pattern[store], id, [field(store)]: `旧${n}` };
        mine.set(`${store}/${id}`, { store, record, version: 0 });
        want.live.set(`${store}/${id}`, record[field(store)]);
        changes.push({ store, id, data: JSON.stringify(record), base: 0 });
      }
      await push(changes);
    },
    add(store, id, name) {
      const record = { ...pattern[store], id, [field(store)]: name };
      mine.set(`${store}/${id}`, { store, record, version: 0 });
      want.live.set(`${store}/${id}`, name);
      return push([{ store, id, data: JSON.stringify(record), base: 0 }]);
    },
    rename(key, name) {
      const own = mine.get(key);
      own.record = { ...own.record, [field(own.store)]: name };
      want.live.set(key, name);
      return push([{ store: own.store, id: own.record.id, data: JSON.stringify(own.record), base: own.version }]);
    },
    remove(key) {
      const own = mine.get(key);
      mine.delete(key);
      want.live.delete(key);
      want.gone.add(key);
      return push([{ store: own.store, id: own.record.id, data: null, base: own.version }]);
    },
  };
}

// What differs from the expected end, each with the places it is seen in (the tabs and the service).
function problems(state, want) {
  const seen = new Map();
  const note = (what, where) => seen.set(what, [...(seen.get(what) ?? []), where]);
  const places = [...state.tabs.map((stores, i) => [`tab ${i}`, stores]), ['service', state.service]];
  for (const [where, stores] of places) {
    for (const key of KEYS) {
      const has = new Map(stores[key]);
      for (const [id, name] of has) {
        const k = `${key}/${id}`;
        if (id.includes('~')) note(`copy ${k} (${name})`, where);
        else if (want.gone.has(k)) note(`deleted ${k} (${name}) is back`, where);
        else if (!want.live.has(k)) note(`unknown ${k} (${name})`, where);
        else if (want.live.get(k) !== name) note(`${k} is named ${name}, not ${want.live.get(k)}`, where);
      }
      for (const [k, name] of want.live) {
        if (k.startsWith(`${key}/`) && !has.has(k.slice(key.length + 1))) note(`${k} (${name}) is missing`, where);
      }
    }
  }
  for (const k of state.all) if (k.includes('~')) note(`copy ${k}`, 'service, deleted or not');
  return [...seen].map(([what, where]) => `${what}: ${where.join(', ')}`);
}

async function race({ locks, seed }) {
  const email = await env.newAccount(locks ? 'tabs-race-locks' : 'tabs-race-nolocks');
  const dev = await env.device({ seed: { 'account.seen': '1' } });
  if (!locks) {
    await dev.context.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
    });
    await env.reload(dev);
  }
  await watchPages(dev.context);
  await signIn(dev.page, email, 'password 1');
  const account = await dev.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
  // Signed in and synced, the sign-in page is closed.
  await dev.page.waitForFunction((t) => document.querySelector('[data-sync]')?.textContent === t, TICK);
  await dev.page.close();
  const requests = trackRequests(dev.context);
  const url = env.server.url;
  const tabs = [];
  for (const key of [BAZI, BAZI, LIUYAO, MEIHUA]) tabs.push({ key, page: await openTool(dev, url, key), mine: new Map() });
  assert.equal(await tabs[0].page.evaluate(() => typeof navigator.locks), locks ? 'object' : 'undefined');

  const want = expected();
  // Actions a tool did not carry out, though they were on the tab's own records.
  const refused = [];
  let done = 0;
  async function act(tab, i, what, run, after) {
    const out = await run();
    if (!out.ok) {
      refused.push(`tab ${i} ${what}: ${out.text}`);
      return;
    }
    done += 1;
    after(out);
  }
  const saveIn = (tab, i, name) => act(tab, i, `save ${name}`, () => toolSave(tab.page, tab.key, name), (out) => {
    if (!out.id) {
      refused.push(`tab ${i} save ${name}: said saved, not in the tab's store`);
      return;
    }
    tab.mine.set(out.id, name);
    want.live.set(`${tab.key}/${out.id}`, name);
  });

  // The first record of each tool is the other device's pattern.
  const pattern = {};
  for (const [i, tab] of tabs.entries()) {
    await saveIn(tab, i, `t${i}-0`);
    const [id] = [...tab.mine.keys()];
    assert.ok(id, `tab ${i}'s first save: ${refused.join('; ')}`);
    pattern[tab.key] ??= JSON.parse(await tab.page.evaluate((k) => localStorage.getItem(k), tab.key)).find((r) => r.id === id);
  }

  const other = otherDevice(account, want, pattern);
  // The account already holds many records: each tab redraws its lists at every write it is told of.
  for (const key of KEYS) await other.fill(key, OLD_RECORDS);
  const pages = tabs.map((tab) => tab.page);
  const filled = await settle(env, account, pages, requests, { locks });
  assert.deepEqual(problems(filled, want), [], 'filled');
  const end = Date.now() + RACE_MS;
  const working = tabs.map(async (tab, i) => {
    const random = seeded(seed + i);
    for (let n = 1; Date.now() < end; n++) {
      await pause(150 + Math.floor(random() * 700));
      const roll = random();
      const own = [...tab.mine.keys()];
      if (own.length < 2 || roll < 0.4) {
        await saveIn(tab, i, `t${i}-${n}`);
      } else if (roll < 0.7) {
        const id = pick(random, own);
        const name = `t${i}-${n}改`;
        await act(tab, i, `rename ${id}`, () => toolRename(tab.page, tab.key, id, name), () => {
          tab.mine.set(id, name);
          want.live.set(`${tab.key}/${id}`, name);
        });
      } else {
        const id = pick(random, own);
        await act(tab, i, `delete ${id}`, () => toolDelete(tab.page, tab.key, id), () => {
          tab.mine.delete(id);
          want.live.delete(`${tab.key}/${id}`);
          want.gone.add(`${tab.key}/${id}`);
        });
      }
    }
  });
  const writing = (async () => {
    const random = seeded(seed + 7);
    for (let n = 0; Date.now() < end; n++) {
      await pause(100 + Math.floor(random() * 400));
      const roll = random();
      const own = [...other.mine.keys()];
      if (own.length < 2 || roll < 0.4) await other.add(pick(random, KEYS), `other-${n}`, `o${n}`);
      else if (roll < 0.7) await other.rename(pick(random, own), `o${n}改`);
      else await other.remove(pick(random, own));
    }
  })();
  // A person moving between the tabs: the tab left and the tab shown each sync.
  const looking = (async () => {
    const random = seeded(seed + 9);
    let shown = tabs[0];
    while (Date.now() < end) {
      await pause(150 + Math.floor(random() * 700));
      const next = pick(random, tabs);
      await Promise.all([comeBack(shown.page), comeBack(next.page)]);
      shown = next;
    }
  })();
  await Promise.all([...working, writing, looking]);

  const settled = await settle(env, account, pages, requests, { locks });
  assert.deepEqual(problems(settled, want), [], 'settled');
  assert.ok(settled.settled, 'the tabs never came to rest');
  for (const tab of tabs) {
    await tab.page.reload();
    await tab.page.waitForSelector(TOOLS[tab.key].ready, { state: 'attached' });
  }
  const reloaded = await settle(env, account, pages, requests, { locks });
  assert.deepEqual(problems(reloaded, want), [], 'after reloading');
  assert.ok(reloaded.settled, 'the reloaded tabs never came to rest');
  assert.deepEqual(other.overwritten, [], 'the other device\'s records changed by no one');
  assert.deepEqual(refused, []);
  // The tabs raced: many writes, even on a machine busy on every core.
  assert.ok(done > 60, `${done} writes`);
  assert.deepEqual(pages.flatMap((page) => page.errors), []);
  await dev.context.close();
}

test('Four tabs of three tools saving, renaming and deleting for two minutes while another device writes end alike everywhere, with Web Locks', async () => {
  await race({ locks: true, seed: 7101 });
});

test('Four tabs of three tools saving, renaming and deleting for two minutes while another device writes end alike everywhere, without Web Locks', async () => {
  await race({ locks: false, seed: 7102 });
});
