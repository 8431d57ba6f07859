// The sync round after one edited chart in Chromium, with the page's own
// local storage: 1,000 charts (200 in each of the five stores) against 5,000
// (1,000 in each), already in sync, against a stand-in for the service in the
// page that answers 40 ms late with what a service answers to one change.
// Prints the round with the status line's count after it, and the page's own
// work in it (processor time of the page's main thread, which a busy machine
// does not stretch as it stretches the clock).
// Run: node bench/sync-scale-page.bench.js
import { inBrowser, stats } from './page-bench.js';

const RUNS = 15;
const LATE_MS = 40;

async function setUp([perStore, late]) {
  const { RECORD_KEYS, syncRound, unsynced, writeShadow } = await import('./shared/sync.js');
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
  writeShadow(localStorage, { owner: 'bench', version, epoch: 'e1', items });
  const post = async (body) => {
    await new Promise((ok) => setTimeout(ok, late));
    version += 1;
    const records = body.changes.map((c) => ({ store: c.store, id: c.id, version, deleted: c.data === null, data: c.data }));
    return { version, epoch: 'e1', mode: 'server', records };
  };
  window.bench = {
    edit(run) {
      const key = RECORD_KEYS[run % RECORD_KEYS.length];
      const list = JSON.parse(localStorage.getItem(key));
      list[run % list.length] = { ...list[run % list.length], note: `改过 ${run}` };
      localStorage.setItem(key, JSON.stringify(list));
    },
    async round() {
      const t0 = performance.now();
      await syncRound(localStorage, 'bench', post);
      if (unsynced(localStorage, 'bench') !== 0) throw new Error('the edit did not go');
      return performance.now() - t0;
    },
  };
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  const page = await context.newPage();
  await page.goto(`${url}robots.txt`);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  const medians = {};
  for (const perStore of [200, 1000]) {
    await page.evaluate(setUp, [perStore, LATE_MS]);
    const times = [];
    const work = [];
    for (let run = 0; run < RUNS; run++) {
      await page.evaluate((r) => window.bench.edit(r), run);
      const before = await busy();
      times.push(await page.evaluate(() => window.bench.round()));
      work.push((await busy()) - before);
    }
    const total = perStore * 5;
    medians[total] = { time: median(times), work: median(work) };
    console.log(`page, one edit, ${total.toLocaleString('en')} charts, service ${LATE_MS} ms late: round and status count ${stats(times)}`);
    console.log(`page, one edit, ${total.toLocaleString('en')} charts: the page's own work in it ${stats(work)}`);
  }
  const [small, large] = [medians[1000], medians[5000]];
  console.log(`page, 5,000 against 1,000 charts: ${(large.time / small.time).toFixed(2)}× (aim: under 80 ms and at most 1.5×)`);
  console.log(`page, 5,000 against 1,000 charts, the service's ${LATE_MS} ms and the page's own work: `
    + `${(LATE_MS + large.work).toFixed(1)} ms against ${(LATE_MS + small.work).toFixed(1)} ms, `
    + `${((LATE_MS + large.work) / (LATE_MS + small.work)).toFixed(2)}×`);
  await context.close();
});
