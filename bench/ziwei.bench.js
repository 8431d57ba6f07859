// Prints the cost of a Zi Wei natal chart and of a full set of timing layers.
// Run: node bench/ziwei.bench.js
import { performance } from 'node:perf_hooks';
import { paipan, decadePeriods, fortune, huaIntake } from '../web/ziwei/ziwei.js';

const births = [];
for (let i = 0; i < 2000; i++) {
  births.push({ year: 1950 + (i % 80), month: 1 + (i % 12), day: 1 + (i % 28), hour: i % 24, gender: i % 2 ? '男' : '女' });
}
for (const b of births) paipan(b); // warm the lunar caches and the JIT
const runs = 5;
let best = Infinity;
for (let r = 0; r < runs; r++) {
  const t = performance.now();
  for (const b of births) paipan(b);
  best = Math.min(best, (performance.now() - t) / births.length);
}
console.log(`natal chart (warm lunar caches): ${(best * 1000).toFixed(1)} µs`);

const cold = performance.now();
paipan({ year: 1234, month: 5, day: 6, hour: 7 });
console.log(`natal chart in an uncached year: ${(performance.now() - cold).toFixed(2)} ms`);

const chart = paipan({ year: 1984, month: 8, day: 15, hour: 14 });
const p = decadePeriods(chart)[3];
let layers = Infinity;
for (let r = 0; r < runs; r++) {
  const t = performance.now();
  for (let i = 0; i < 1000; i++) huaIntake(chart, fortune(chart, p.index, p.years[0] + (i % 10), 1 + (i % 12)));
  layers = Math.min(layers, (performance.now() - t) / 1000);
}
console.log(`fortune (decade, year, month) + intake: ${(layers * 1000).toFixed(1)} µs`);
