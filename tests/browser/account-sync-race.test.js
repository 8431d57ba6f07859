// Three tabs of one device (Four Pillars, Zi Wei, Four Pillars) save through
// the saved-charts panel every 50–700 ms for a minute while another device
// writes and edits records through the service. Each tab's copy of the
// storage trails another tab's write by a moment, so saves keep racing; once
// all settle, every record saved is in every tab and on the service, and
// no record was deleted from the service, since no one deleted one. Run with
// Web Locks and without them. This is the one long test of the sync.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevices, signIn, comeBack } from './account-devices.js';
import { pause, seeded } from './record-tools.js';

const BAZI = 'bazi.charts.v1';
const ZIWEI = 'ziwei.charts.v1';
const RACE_MS = 60000;
// How many times the tabs are asked to sync before a store that never settles counts as a hang.
const SETTLE_TRIES = 120;
let env;

before(async () => { env = await startDevices(); });
after(() => env?.close());

async function openTool(dev, path, ready) {
  const page = await dev.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(`${env.server.url}${path}`);
  await page.waitForSelector(ready, { state: 'attached' });
  return page;
}

// A save through the panel's form as a person makes it: new chart, a name, confirm. Whether it was
// saved, once the panel says how it went.
const saveChart = (page, key, name) => page.evaluate(async ([k, n]) => {
  document.getElementById('newSavedChart').click();
  document.getElementById('savedName').value = n;
  const message = document.getElementById('savedMessage');
  const said = new Promise((ok) => {
    new MutationObserver((_, watch) => {
      watch.disconnect();
      ok();
    }).observe(message, { childList: true, characterData: true, subtree: true });
  });
  document.getElementById('saveChart').click();
  await said;
  return JSON.parse(localStorage.getItem(k) ?? '[]').some((r) => r.name === n);
}, [key, name]);

const storeIn = async (page, key) => JSON.parse(await page.evaluate((k) => localStorage.getItem(k) ?? '[]', key));

// The other device: pushes new records and edits of its own straight to the service.
function otherDevice(id) {
  let since = 0;
  const mine = new Map();
  return {
    mine,
    async push(changes) {
      const reply = await env.asAccount(id, '/api/records/sync', { since, changes });
      since = reply.version;
      for (const r of reply.records) if (mine.has(`${r.store}/${r.id}`) && !r.deleted) mine.get(`${r.store}/${r.id}`).version = r.version;
    },
    add(store, record) {
      mine.set(`${store}/${record.id}`, { store, record, version: 0 });
      return this.push([{ store, id: record.id, data: JSON.stringify(record), base: 0 }]);
    },
    edit(key, name) {
      const own = mine.get(key);
      own.record = { ...own.record, name };
      return this.push([{ store: own.store, id: own.record.id, data: JSON.stringify(own.record), base: own.version }]);
    },
  };
}

async function race({ locks, seed }) {
  const email = await env.newAccount(locks ? 'race-locks' : 'race-nolocks');
  const dev = await env.device({ seed: { 'account.seen': '1' } });
  if (!locks) {
    await dev.context.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
    });
    await env.reload(dev);
  }
  await signIn(dev.page, email, 'password 1');
  const id = await dev.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
  await dev.page.close();
  const tabs = [
    { page: await openTool(dev, 'bazi.html', '#grid .zi'), key: BAZI },
    { page: await openTool(dev, 'ziwei.html', '#chart .palace'), key: ZIWEI },
    { page: await openTool(dev, 'bazi.html', '#grid .zi'), key: BAZI },
  ];
  assert.equal(await tabs[0].page.evaluate(() => typeof navigator.locks), locks ? 'object' : 'undefined');

  // What each tab saved, by name; the first save of each tool is the other device's pattern.
  const saved = { [BAZI]: new Set(), [ZIWEI]: new Set() };
  const pattern = {};
  for (const [i, tab] of tabs.entries()) {
    const name = `起${i}`;
    assert.ok(await saveChart(tab.page, tab.key, name));
    saved[tab.key].add(name);
    pattern[tab.key] ??= (await storeIn(tab.page, tab.key)).find((r) => r.name === name);
  }

  const other = otherDevice(id);
  const end = Date.now() + RACE_MS;
  const saving = tabs.map(async (tab, i) => {
    const random = seeded(seed + i);
    for (let n = 0; Date.now() < end; n++) {
      await pause(50 + Math.floor(random() * 650));
      const name = `${i}-${n}`;
      if (await saveChart(tab.page, tab.key, name)) saved[tab.key].add(name);
    }
  });
  const writing = (async () => {
    const random = seeded(seed + 7);
    for (let n = 0; Date.now() < end; n++) {
      await pause(200 + Math.floor(random() * 600));
      const store = random() < 0.5 ? BAZI : ZIWEI;
      const own = [...other.mine.keys()];
      if (own.length && random() < 0.4) await other.edit(own[Math.floor(random() * own.length)], `改${n}`);
      else await other.add(store, { ...pattern[store], id: `other-${n}`, name: `他${n}` });
    }
  })();
  await Promise.all([...saving, writing]);

  // Settled: every tab holds every record, as the service does, and nothing waits to be sent.
  const wanted = (key) => [
    ...[...saved[key]].map((name) => [name, (r) => r.name === name]),
    ...[...other.mine.values()].filter((o) => o.store === key)
      .map((o) => [`${o.record.id} ${o.record.name}`, (r) => r.id === o.record.id && r.name === o.record.name]),
  ];
  const missing = (list, key) => wanted(key).filter(([, has]) => !list.some(has)).map(([name]) => name);
  const cloud = async () => (await env.control('/__records', { account: id, op: 'dump' })).records;
  const liveIn = (records, key) => records.filter((r) => r.store === key && !r.deleted).map((r) => JSON.parse(r.data));
  let state = null;
  for (let tries = 0; tries < SETTLE_TRIES; tries++) {
    for (const tab of tabs) await comeBack(tab.page);
    await pause(500);
    const records = await cloud();
    const lost = [];
    for (const [i, tab] of tabs.entries()) {
      for (const key of [BAZI, ZIWEI]) lost.push([`tab ${i} ${key}`, missing(await storeIn(tab.page, key), key)]);
    }
    for (const key of [BAZI, ZIWEI]) lost.push([`service ${key}`, missing(liveIn(records, key), key)]);
    const left = await tabs[0].page.evaluate(async (owner) => (await import('./shared/sync.js')).unsynced(localStorage, owner), id);
    state = { lost: lost.filter(([, names]) => names.length > 0), deleted: records.filter((r) => r.deleted).map((r) => r.id), left };
    if (state.lost.length === 0 && state.left === 0) break;
  }
  assert.deepEqual(state.deleted, [], 'records deleted from the service that no one deleted');
  assert.deepEqual(state.lost, [], 'records lost');
  assert.equal(state.left, 0);
  const total = saved[BAZI].size + saved[ZIWEI].size;
  // The tabs raced: many saves, even on a machine busy on every core.
  assert.ok(total > 60, `${total} saves`);
  assert.deepEqual(tabs.flatMap((tab) => tab.page.errors), []);
  await dev.context.close();
}

test('Three tabs saving through the panel for a minute while another device writes lose nothing and delete nothing, with Web Locks', async () => {
  await race({ locks: true, seed: 6601 });
});

test('Three tabs saving through the panel for a minute while another device writes lose nothing and delete nothing, without Web Locks', async () => {
  await race({ locks: false, seed: 6602 });
});
