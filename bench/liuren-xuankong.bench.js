// Time per Da Liu Ren lesson and per flying-star chart; both are recomputed on
// every step of their pages. Run: node bench/liuren-xuankong.bench.js
import { performance } from 'node:perf_hooks';
import { buildChart, paipan } from '../web/liuren/liuren.js';
import { chart, fly, yearStar } from '../web/xuankong/xuankong.js';
import { clockDate } from '../web/shared/calendar.js';

function measure(label, count, run) {
  run(Math.max(1, Math.floor(count / 10))); // warm up
  const start = performance.now();
  run(count);
  const ms = performance.now() - start;
  console.log(`${label.padEnd(44)} ${((ms * 1000) / count).toFixed(2).padStart(9)} µs   (${count} in ${ms.toFixed(1)} ms)`);
}

let sink = 0;

measure('lesson, buildChart (720 day lessons)', 72000, (n) => {
  for (let i = 0; i < n; i++) {
    const c = buildChart({ day: i % 60, month: Math.floor(i / 60) % 12, hour: 0 });
    sink += c.transmissions[0].zhi;
  }
});

// One step of the page's dial: a new moment in the same years, term tables cached.
const base = clockDate(2026, 0, 1).getTime();
measure('lesson, paipan (cached term tables)', 20000, (n) => {
  for (let i = 0; i < n; i++) {
    const c = paipan(new Date(base + i * 7_919_000), { tzMin: 480 });
    sink += c.month;
  }
});

// A moment in a year not asked before: the three years' term tables are computed.
let year = 100;
measure('lesson, paipan (uncached year)', 200, (n) => {
  for (let i = 0; i < n; i++) {
    const c = paipan(clockDate(year, 5, 1, 12), { tzMin: 480 });
    year += 3;
    sink += c.month;
  }
});

measure('house chart, chart (216 period × mountain)', 216000, (n) => {
  for (let i = 0; i < n; i++) {
    const c = chart((i % 9) + 1, Math.floor(i / 9) % 24);
    sink += c.gongs[5].shan;
  }
});

measure('time chart, fly(yearStar)', 500000, (n) => {
  for (let i = 0; i < n; i++) sink += fly(yearStar(2000 + (i % 100)))[1];
});

if (sink === 0.5) console.log(sink);
