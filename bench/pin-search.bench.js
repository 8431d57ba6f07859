// Pin search speed: a search that matches once in 60 years, one that never
// matches over 120 years, and the walker's single step from random moments.
// Run: node bench/pin-search.bench.js
import { performance } from 'node:perf_hooks';
import { clockDate } from '../web/shared/calendar.js';
import { paipan } from '../web/bazi/bazi.js';
import { search, stepTo } from '../web/bazi/search.js';

// Deterministic moments so that runs compare.
function moments(n, seed, yearFrom, yearSpan) {
  let s = seed;
  const rand = (k) => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s % k;
  };
  return Array.from({ length: n }, () => clockDate(yearFrom + rand(yearSpan), rand(12), 1 + rand(28), rand(24), rand(60)));
}

// All eight characters of a chart: they come back once per sixty years at most.
function pinsOf(when) {
  const p = paipan(when, 1, 480).pillars;
  const pins = {};
  p.forEach((q, i) => {
    pins[`${i}g`] = q.gan;
    pins[`${i}z`] = q.zhi;
  });
  return pins;
}

function timed(fn) {
  const t0 = performance.now();
  const out = fn();
  return { ms: performance.now() - t0, out };
}

const summary = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const mean = list.reduce((a, b) => a + b, 0) / list.length;
  return `mean ${mean.toFixed(1)} ms, median ${sorted[sorted.length >> 1].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`;
};

// 1. Eight pinned characters, searched from 59 years before the birth that holds them.
const births = moments(20, 5, 1960, 100);
const once = births.map((b) => {
  const from = clockDate(b.getUTCFullYear() - 59, 0, 1);
  const r = timed(() => search(pinsOf(b), { from, tz: 480, limit: 1, years: 60 }));
  if (!r.out.results.length) throw new Error('the birth itself was not found');
  return r;
});
console.log(`search, 8 pins, once in 60 years (20 births, cold first): ${summary(once.map((r) => r.ms))}`);
const again = births.map((b) => timed(() => search(pinsOf(b), { from: clockDate(b.getUTCFullYear() - 59, 0, 1), tz: 480, limit: 1, years: 60 })).ms);
console.log(`search, 8 pins, once in 60 years (warm term tables):      ${summary(again)}`);

// 2. Pins that never match: a 甲 year has a 丙寅 month, never a 甲寅 one.
// Every day is looked at, with its year and month pillars.
const never = [];
let days = 0;
for (const year of [1900, 1950, 2000]) {
  const r = timed(() => search({ '0g': '甲', '1g': '甲', '1z': '寅' }, { from: clockDate(year, 0, 1), tz: 480, years: 120 }));
  never.push(r.ms);
  days = r.out.days;
}
console.log(`search, never matching, 120 years (${days} days):           ${summary(never)}`);
const neverDay = timed(() => search({ '2g': '甲', '2z': '子', '0g': '甲', '1g': '甲', '1z': '寅' }, { from: clockDate(1950, 0, 1), tz: 480, years: 120 }));
console.log(`search, never matching with a pinned day, 120 years:      ${neverDay.ms.toFixed(1)} ms`);

// 3. The walker: one step forward from random moments.
const starts = moments(200, 9, 1900, 200);
const walks = [
  ['day 甲子 at 午', { '2g': '甲', '2z': '子', '3z': '午' }],
  ['hour stem 甲 only', { '3g': '甲' }],
  ['子 year, 午 month, 甲 day, 子 hour', { '0z': '子', '1z': '午', '2g': '甲', '3z': '子' }],
];
for (const [name, pins] of walks) {
  const t = starts.map((from) => timed(() => stepTo(pins, from, 1, { tz: 480 })).ms);
  console.log(`stepTo forward, ${name} (200 starts): ${summary(t)}`);
}
