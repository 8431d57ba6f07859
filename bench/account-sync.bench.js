// How long the person waits for a sync run of the account client's driver
// (syncNow, every round of it, device keys from the key store) with 1,000
// saved charts, through the test service over https on loopback, plain and
// end-to-end encrypted: the first upload from a device, a new device pulling
// them all, and the everyday run after one chart was edited.
// Run: node bench/account-sync.bench.js
import { performance } from 'node:perf_hooks';
import { RECORD_KEYS } from '../web/shared/sync.js';
import { createMaterial } from '../web/shared/e2e.js';
import { mountSync } from '../web/shared/account-sync.js';
import { memoryStorage } from '../tests/web/helpers/memory-storage.js';
import { memoryIdb } from '../tests/web/helpers/memory-idb.js';
import { startService } from '../tests/web/helpers/records-service.js';

const RUNS = 5;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (list) => `median ${median(list).toFixed(1)} ms, min ${Math.min(...list).toFixed(1)} ms, max ${Math.max(...list).toFixed(1)} ms`;

// 1,000 charts of about 400 bytes, spread over the five stores.
const charts = Array.from({ length: 1000 }, (_, i) => ({
  id: `chart-${i}-${'k'.repeat(12)}`,
  clock: [1950 + (i % 70), 1 + (i % 12), 1 + (i % 28), i % 24, i % 60],
  tzMin: 480, sex: i % 2 ? 'm' : 'f', name: `命主${i}`, place: '北京', note: '记'.repeat(40 + (i % 80)),
}));
const stores = () => {
  const out = Object.fromEntries(RECORD_KEYS.map((k) => [k, []]));
  charts.forEach((r, i) => out[RECORD_KEYS[i % 5]].push(r));
  return Object.fromEntries(Object.entries(out).map(([k, v]) => [k, JSON.stringify(v)]));
};

const service = await startService();
let accounts = 0;

// A device: the driver mounted on its own storage and key store, signed in to `account`.
async function device(account, { entries = {}, e2e = null } = {}) {
  const cache = { account: { id: account, email: `${account}@example.com` }, records: { mode: e2e ? 'e2e' : 'server', e2e: e2e?.material ?? null } };
  const { post } = service.client(account);
  const ctx = {
    win: { setTimeout, clearTimeout, setInterval: () => 0, indexedDB: memoryIdb() },
    doc: { visibilityState: 'visible', addEventListener() {} },
    dialog: { open: true, querySelector: () => null },
    storage: memoryStorage(entries), cache, hooks: {}, VIEWS: {}, ACTS: {}, SUBMITS: {},
    signedIn: () => cache.account !== null,
    failure: (m, code) => Object.assign(new Error(m), { code }),
    load: () => null, save() {}, show() {}, busy() {}, persist() {}, render() {}, esc: (s) => s, head: (s) => s,
    call: (path, body) => post(body),
    async refreshMe() {},
  };
  const driver = mountSync(ctx);
  if (e2e) await driver.remember(e2e.keys, e2e.material.check);
  return { ...driver, storage: ctx.storage, done: () => { cache.account = null; } };
}

async function timed(run) {
  const t0 = performance.now();
  await run();
  return performance.now() - t0;
}

for (const sealed of [false, true]) {
  const label = sealed ? 'end-to-end' : 'plain';
  const upload = [];
  const pull = [];
  const everyday = [];
  for (let i = 0; i < RUNS; i += 1) {
    const account = `bench-${process.pid}-${++accounts}`;
    const e2e = sealed
      ? await createMaterial({ accountId: account, passphrase: 'bench pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 })
      : null;
    if (sealed) await service.control(account, 'mode', { mode: 'e2e' });
    const a = await device(account, { entries: stores(), e2e });
    upload.push(await timed(() => a.syncNow()));
    const b = await device(account, { e2e });
    pull.push(await timed(() => b.syncNow()));
    const key = RECORD_KEYS[3];
    const list = JSON.parse(a.storage.getItem(key));
    list[0] = { ...list[0], note: `改过 ${i}` };
    a.storage.setItem(key, JSON.stringify(list));
    everyday.push(await timed(() => a.syncNow()));
    a.done();
    b.done();
  }
  console.log(`sync run, 1,000 charts, ${label}: first upload (5 rounds) ${fmt(upload)}`);
  console.log(`sync run, 1,000 charts, ${label}: new device pulls all ${fmt(pull)}`);
  console.log(`sync run, 1,000 charts, ${label}: one chart edited ${fmt(everyday)}`);
}
service.stop();
