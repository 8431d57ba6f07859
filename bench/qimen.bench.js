// Prints the cost of a Qi Men plate, its reading, and the hour picker.
// Run: node bench/qimen.bench.js
import { performance } from 'node:perf_hooks';
import { clockDate } from '../web/shared/calendar.js';
import { paipan } from '../web/qimen/qimen.js';
import { wen } from '../web/qimen/duan.js';
import { zeshi } from '../web/qimen/zeshi.js';

const TZ = 480;
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
const time = (f) => { const a = performance.now(); f(); return performance.now() - a; };

const when = (i) => clockDate(2025, 0, 1, 2 * i + 1, 0);

const cold = time(() => paipan(clockDate(1850, 5, 1, 12), TZ));
console.log(`plate, cold term tables (1850): ${cold.toFixed(2)} ms`);

// Warm the term caches for the span measured below.
for (let i = 0; i < 12 * 400; i += 11) paipan(when(i), TZ);

const N = 12 * 365;
for (const [label, opts] of [
  ['rotating, 拆补', {}],
  ['flying, 拆补', { pan: '飞' }],
  ['rotating, 置闰', { ding: '置闰' }],
  ['rotating, 日家', { jia: '日' }],
]) {
  const runs = [];
  for (let r = 0; r < 5; r++) runs.push(time(() => { for (let i = 0; i < N; i++) paipan(when(i), TZ, opts); }));
  console.log(`plate, ${label}: ${(median(runs) * 1000 / N).toFixed(1)} µs per plate (median of 5 × ${N})`);
}

const plates = Array.from({ length: 2000 }, (_, i) => paipan(when(i), TZ));
const reads = [];
for (let r = 0; r < 5; r++) reads.push(time(() => { for (const p of plates) wen(p, '谋事'); }));
console.log(`reading (谋事): ${(median(reads) * 1000 / plates.length).toFixed(1)} µs per plate`);

const from = clockDate(2025, 3, 1, 9, 30);
const picks = [];
for (let r = 0; r < 7; r++) picks.push(time(() => zeshi({ from, days: 7, night: true, tzMin: TZ })));
console.log(`zeshi, 7 days, night on (84 plates): ${median(picks).toFixed(2)} ms (median of 7)`);
const month = time(() => zeshi({ from, days: 30, night: true, tzMin: TZ }));
console.log(`zeshi, 30 days, night on (360 plates): ${month.toFixed(2)} ms`);
