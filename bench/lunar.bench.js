// Prints the cost of lunar dates and month grids. Run: node bench/lunar.bench.js
import { performance } from 'node:perf_hooks';

const t0 = performance.now();
const lunar = await import('../web/shared/lunar.js');
const almanac = await import('../web/ganzhili/almanac.js');
const loaded = performance.now() - t0;

const ms = (f) => { const a = performance.now(); f(); return performance.now() - a; };
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

console.log(`module load: ${loaded.toFixed(1)} ms`);
console.log(`lunarOf, one uncached day (1700-06-15): ${ms(() => lunar.lunarOf(lunar.dayNo(1700, 6, 15))).toFixed(2)} ms`);

const grid = (y, m) => { for (const c of almanac.monthGrid(y, m)) { almanac.dayInfo(c.n); almanac.cellNote(almanac.dayInfo(c.n)); } };
console.log(`monthGrid + dayInfo of 42 cells, cold (1800-03): ${ms(() => grid(1800, 3)).toFixed(2)} ms`);
const warm = [];
for (let i = 0; i < 15; i++) warm.push(ms(() => grid(1800, 3)));
console.log(`monthGrid + dayInfo of 42 cells, warm (median of 15): ${median(warm).toFixed(2)} ms`);

const first = lunar.dayNo(1900, 1, 1), last = lunar.dayNo(2100, 12, 31);
const sweep = ms(() => { for (let n = first; n <= last; n++) lunar.lunarOf(n); });
console.log(`lunarOf over every day 1900-2100 (${last - first + 1} days): ${sweep.toFixed(0)} ms, ${(sweep * 1000 / (last - first + 1)).toFixed(2)} µs/day`);
