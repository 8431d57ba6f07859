// Prints the cost of solar terms and pillars. Run: node bench/solar.bench.js
import { performance, PerformanceObserver, constants } from 'node:perf_hooks';
import { fullTermTable, sunLongitude, deltaT } from '../web/shared/solar.js';
import { ganzhiOf } from '../web/shared/ganzhi.js';
import { clockDate } from '../web/shared/calendar.js';

const ms = (f) => { const a = performance.now(); f(); return performance.now() - a; };
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

console.log(`fullTermTable, first call of the process (1950): ${ms(() => fullTermTable(1950)).toFixed(3)} ms`);

// Distinct years never asked before, so each call is a miss.
const single = [];
for (let y = 2400; y < 2700; y++) single.push(ms(() => fullTermTable(y)));
console.log(`fullTermTable, one uncached year (median of 300 years): ${median(single).toFixed(3)} ms`);

const sweep = ms(() => { for (let y = 1; y <= 3000; y++) fullTermTable(y); });
console.log(`all 24 terms of every year 1..3000: ${sweep.toFixed(0)} ms (${(sweep / 3000).toFixed(3)} ms a year)`);

const dates = [];
for (let i = 0; i < 1000; i++) dates.push(clockDate(1900 + (i % 200), i % 12, 1 + (i % 28), i % 24, (i * 7) % 60));
let sink = 0;
const gz = ms(() => { for (let i = 0; i < 100000; i++) sink += ganzhiOf(dates[i % 1000]).shichen.index; });
console.log(`100,000 ganzhiOf calls: ${gz.toFixed(1)} ms (${(gz / 100).toFixed(2)} µs a call)`);

// The solver's loop allocates nothing: over the sweep only the term entries
// and their lists are new objects, so young-generation collections stay few.
const gcs = [];
const obs = new PerformanceObserver((list) => gcs.push(...list.getEntries()));
obs.observe({ entryTypes: ['gc'] });
const sweep2 = ms(() => { for (let y = 1; y <= 3000; y++) fullTermTable(y); });
await new Promise((r) => setTimeout(r, 50));
obs.disconnect();
const minor = gcs.filter((e) => e.detail?.kind === constants.NODE_PERFORMANCE_GC_MINOR).length;
console.log(`second sweep 1..3000 (72,000 solves, two evaluations of the series each): ${sweep2.toFixed(0)} ms, ${minor} young-generation collections`);
if (Number.isNaN(sink)) console.log('');
