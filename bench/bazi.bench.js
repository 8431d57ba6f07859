// Four-pillar engine speed: a full chart and the year-and-month lookup with warm
// term caches, then charts per second over random births of the whole range.
// Run: node bench/bazi.bench.js
import { performance } from 'node:perf_hooks';
import { clockDate } from '../web/shared/calendar.js';
import { paipan, pillarsOf, relationsOf, yearMonthAt } from '../web/bazi/bazi.js';

// Deterministic births so that runs compare.
function births(n, seed, yearFrom, yearSpan) {
  let s = seed;
  const rand = (k) => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s % k;
  };
  return Array.from({ length: n }, () => ({
    when: clockDate(yearFrom + rand(yearSpan), rand(12), 1 + rand(28), rand(24), rand(60)),
    sex: rand(2),
    tz: rand(1561) - 720,
  }));
}

function timeEach(list, fn, rounds) {
  let sink = 0;
  const t0 = performance.now();
  for (let r = 0; r < rounds; r++) for (const b of list) sink += fn(b);
  const ms = performance.now() - t0;
  return { perCall: ms / (rounds * list.length), sink };
}

const fmt = (ms) => `${(ms * 1000).toFixed(2)} µs`;

// Warm: 200 years, well inside the 400-year term caches.
const warm = births(2000, 7, 1900, 200);
for (const b of warm) paipan(b.when, b.sex, b.tz);
const chart = timeEach(warm, (b) => paipan(b.when, b.sex, b.tz).pillars.length, 10);
const ym = timeEach(warm, (b) => yearMonthAt(b.when, b.tz).m, 50);
console.log(`paipan, warm term caches:      ${fmt(chart.perCall)} per chart`);
console.log(`yearMonthAt, warm term caches: ${fmt(ym.perCall)} per call`);

// The chart's decorations alone: records with their shensha, then the relations and tally.
const charts = warm.map((b) => ({ sex: b.sex, pillars: paipan(b.when, b.sex, b.tz).pillars }));
const rec = timeEach(charts, (c) => pillarsOf(c.pillars.map((p) => p.jiazi), c.sex).length, 10);
const rel = timeEach(charts, (c) => relationsOf(c.pillars).ganRel.length, 10);
console.log(`pillarsOf (records, shensha):  ${fmt(rec.perCall)} per chart`);
console.log(`relationsOf:                   ${fmt(rel.perCall)} per chart`);

// The whole range: most years miss the caches and pay for their term tables.
const wide = births(10000, 11, 1, 3000);
const t0 = performance.now();
for (const b of wide) paipan(b.when, b.sex, b.tz);
const s = (performance.now() - t0) / 1000;
console.log(`10,000 random births 1–3000:   ${(10000 / s).toFixed(0)} charts per second (${((s * 1000) / 10000).toFixed(3)} ms per chart)`);
