// Saved-record sync speed through the test service over https on loopback:
// a new device pulling 1,000 records in one exchange, and the upload of
// 1,000 records (five exchanges of 200), plain and sealed; and the key
// derivation at PBKDF2_ITER that every unlock with the passphrase pays.
// Run: node bench/sync.bench.js
import { performance } from 'node:perf_hooks';
import { RECORD_KEYS, syncRound } from '../web/shared/sync.js';
import { createMaterial, unlockWithPassphrase, keysFrom, sealRecord, openRecord, PBKDF2_ITER } from '../web/shared/e2e.js';
import { memoryStorage } from '../tests/web/helpers/memory-storage.js';
import { startService } from '../tests/web/helpers/records-service.js';

const RUNS = 5;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (list) => `median ${median(list).toFixed(1)} ms, min ${Math.min(...list).toFixed(1)} ms, max ${Math.max(...list).toFixed(1)} ms`;

// 1,000 saved charts of a realistic size (about 400 bytes each), spread over the five stores.
const records = Array.from({ length: 1000 }, (_, i) => ({
  id: `rec-${i}-${'k'.repeat(12)}`,
  clock: [1950 + (i % 70), 1 + (i % 12), 1 + (i % 28), i % 24, i % 60],
  tzMin: 480, sex: i % 2 ? 'm' : 'f', name: `命主${i}`, place: '北京',
  note: '记'.repeat(40 + (i % 80)),
}));
const stores = () => {
  const out = Object.fromEntries(RECORD_KEYS.map((k) => [k, []]));
  records.forEach((r, i) => out[RECORD_KEYS[i % 5]].push(r));
  return Object.fromEntries(Object.entries(out).map(([k, v]) => [k, JSON.stringify(v)]));
};

const service = await startService();
let n = 0;
const keys = await keysFrom(new Uint8Array(32).fill(9));
const codecFor = (account) => ({
  mode: 'e2e',
  seal: (store, id, json) => sealRecord(keys, account, store, id, json),
  open: (store, id, sealed) => openRecord(keys, account, store, id, sealed),
});

for (const mode of ['plain', 'sealed']) {
  const up = [];
  const down = [];
  for (let run = 0; run < RUNS; run++) {
    const account = `bench-${++n}`;
    if (mode === 'sealed') await service.control(account, 'mode', { mode: 'e2e' });
    const codec = mode === 'sealed' ? codecFor(account) : { mode: 'server' };
    const { post } = service.client(account);
    const a = memoryStorage(stores());
    let t = performance.now();
    let out;
    do out = await syncRound(a, account, post, codec); while (out.more);
    up.push(performance.now() - t);
    const b = memoryStorage();
    t = performance.now();
    out = await syncRound(b, account, post, codec);
    down.push(performance.now() - t);
    if (out.changed.length !== 5 || out.more) throw new Error('the pull did not take every record');
  }
  console.log(`${mode}: pull of 1,000 records in one exchange: ${fmt(down)}`);
  console.log(`${mode}: upload of 1,000 records (5 exchanges of 200): ${fmt(up)}`);
}
service.stop();

const { material } = await createMaterial({ accountId: 'bench', passphrase: 'bench passphrase', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012' });
const times = [];
for (let run = 0; run < RUNS; run++) {
  const t = performance.now();
  await unlockWithPassphrase(material, 'bench', 'bench passphrase');
  times.push(performance.now() - t);
}
console.log(`unlock with the passphrase (PBKDF2, ${PBKDF2_ITER} iterations): ${fmt(times)}`);
