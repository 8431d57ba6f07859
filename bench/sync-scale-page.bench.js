// The sync round after one edited chart in Chromium, with the page's own
// local storage: 1,000 charts (200 in each of the five stores) against 5,000
// (1,000 in each), already in sync, against a stand-in for the service in the
// page that answers 40 ms late with what a service answers to one change.
// Prints the round with the status line's count after it.
// Run: node bench/sync-scale-page.bench.js
import { inBrowser, stats } from './page-bench.js';

const RUNS = 15;
const LATE_MS = 40;

async function rounds([perStore, runs, late]) {
  const { RECORD_KEYS, SHADOW_KEY, syncRound, unsynced } = await import('./shared/sync.js');
  const chart = (i) => ({
    id: `chart-${i}-${'k'.repeat(12)}`,
    clock: [1950 + (i % 70), 1 + (i % 12), 1 + (i % 28), i % 24, i % 60],
    tzMin: 480, sex: i % 2 ? 'm' : 'f', name: `命主${i}`, place: '北京', note: '记'.repeat(40 + (i % 80)),
  });
  localStorage.clear();
  const items = {};
  RECORD_KEYS.forEach((key, s) => {
    const list = Array.from({ length: perStore }, (_, i) => chart(s * perStore + i));
    localStorage.setItem(key, JSON.stringify(list));
    items[key] = Object.fromEntries(list.map((r) => [r.id, [1, JSON.stringify(r)]]));
  });
  let version = 1;
  localStorage.setItem(SHADOW_KEY, JSON.stringify({ owner: 'bench', version, epoch: 'e1', items }));
  const post = async (body) => {
    await new Promise((ok) => setTimeout(ok, late));
    version += 1;
    const records = body.changes.map((c) => ({ store: c.store, id: c.id, version, deleted: c.data === null, data: c.data }));
    return { version, epoch: 'e1', mode: 'server', records };
  };
  const times = [];
  for (let run = 0; run < runs; run++) {
    const key = RECORD_KEYS[run % RECORD_KEYS.length];
    const list = JSON.parse(localStorage.getItem(key));
    list[run % list.length] = { ...list[run % list.length], note: `改过 ${run}` };
    localStorage.setItem(key, JSON.stringify(list));
    const t0 = performance.now();
    await syncRound(localStorage, 'bench', post);
    if (unsynced(localStorage, 'bench') !== 0) throw new Error('the edit did not go');
    times.push(performance.now() - t0);
  }
  return times;
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  const page = await context.newPage();
  await page.goto(`${url}robots.txt`);
  const medians = {};
  for (const perStore of [200, 1000]) {
    const times = await page.evaluate(rounds, [perStore, RUNS, LATE_MS]);
    const total = perStore * 5;
    medians[total] = [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
    console.log(`page, one edit, ${total.toLocaleString('en')} charts, service ${LATE_MS} ms late: round and status count ${stats(times)}`);
  }
  console.log(`page, 5,000 against 1,000 charts: ${(medians[5000] / medians[1000]).toFixed(2)}×`);
  await context.close();
});
