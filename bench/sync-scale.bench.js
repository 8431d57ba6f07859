// How a sync round after one edited chart grows with the number of saved
// charts: 1,000 (200 in each of the five stores) against 5,000 (1,000 in
// each, the most the stores hold), against the test service over https on
// loopback that answers each exchange 40 ms late, as a distant service does.
// Prints the round alone, the round with the status line's count after it,
// and the same without the service's delay (the client's own work).
// Run: node bench/sync-scale.bench.js
import { performance } from 'node:perf_hooks';
import { RECORD_KEYS, syncRound, unsynced } from '../web/shared/sync.js';
import { memoryStorage } from '../tests/web/helpers/memory-storage.js';
import { startService } from '../tests/web/helpers/records-service.js';

const RUNS = 15;
const LATE_MS = 40;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (list) => `median ${median(list).toFixed(1)} ms, min ${Math.min(...list).toFixed(1)} ms, max ${Math.max(...list).toFixed(1)} ms`;

// Charts of about 400 bytes.
const chart = (i) => ({
  id: `chart-${i}-${'k'.repeat(12)}`,
  clock: [1950 + (i % 70), 1 + (i % 12), 1 + (i % 28), i % 24, i % 60],
  tzMin: 480, sex: i % 2 ? 'm' : 'f', name: `命主${i}`, place: '北京', note: '记'.repeat(40 + (i % 80)),
});
const stores = (perStore) => Object.fromEntries(RECORD_KEYS.map((k, s) => [
  k, JSON.stringify(Array.from({ length: perStore }, (_, i) => chart(s * perStore + i))),
]));

const service = await startService();
const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function measure(perStore, late) {
  const account = `scale-${process.pid}-${perStore}-${late}`;
  const { post: direct } = service.client(account);
  const post = async (body) => {
    const [reply] = await Promise.all([direct(body), wait(late)]);
    return reply;
  };
  const storage = memoryStorage(stores(perStore));
  for (let out = { more: true }; out.more;) out = await syncRound(storage, account, post);
  const round = [];
  const withLine = [];
  for (let run = 0; run < RUNS; run++) {
    const key = RECORD_KEYS[run % RECORD_KEYS.length];
    const list = JSON.parse(storage.getItem(key));
    list[run % list.length] = { ...list[run % list.length], note: `改过 ${run}` };
    storage.setItem(key, JSON.stringify(list));
    const t0 = performance.now();
    await syncRound(storage, account, post);
    const t1 = performance.now();
    if (unsynced(storage, account) !== 0) throw new Error('the edit did not go');
    round.push(t1 - t0);
    withLine.push(performance.now() - t0);
  }
  return { round, withLine };
}

const figures = {};
for (const late of [LATE_MS, 0]) {
  for (const perStore of [200, 1000]) {
    const total = perStore * RECORD_KEYS.length;
    const { round, withLine } = await measure(perStore, late);
    figures[`${late}/${total}`] = median(round);
    const where = late ? `service ${late} ms late` : 'service without delay';
    console.log(`one edit, ${total.toLocaleString('en')} charts, ${where}: round ${fmt(round)}`);
    console.log(`one edit, ${total.toLocaleString('en')} charts, ${where}: round and status count ${fmt(withLine)}`);
  }
}
const ratio = figures[`${LATE_MS}/5000`] / figures[`${LATE_MS}/1000`];
console.log(`5,000 against 1,000 charts, service ${LATE_MS} ms late: ${ratio.toFixed(2)}× (aim: under 80 ms and at most 1.5×)`);
service.stop();
