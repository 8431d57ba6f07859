// Prints the term solver's time for 200 uncached years (all 24 terms each) beside
// two published solvers given the same years: astronomy-engine's SearchSunLongitude
// and lunar-javascript's ShouXingUtil.qiHigh. They are not the project's
// dependencies: the script installs them into a folder of its own under the
// system's temporary folder on first run (or reads YARDSTICK_DIR).
// Run: node bench/term-solver.bench.js
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const dir = process.env.YARDSTICK_DIR ?? join(tmpdir(), 'vesmire-term-yardsticks');
const wanted = ['astronomy-engine@2.1.19', 'lunar-javascript@1.7.7'];
if (!existsSync(join(dir, 'node_modules', 'lunar-javascript')) || !existsSync(join(dir, 'node_modules', 'astronomy-engine'))) {
  mkdirSync(dir, { recursive: true });
  execFileSync('npm', ['install', '--no-save', '--no-audit', '--no-fund', '--prefix', dir, ...wanted], { stdio: 'inherit' });
}
const require = createRequire(join(dir, 'index.js'));
const Astronomy = require('astronomy-engine');
const { ShouXingUtil } = require('lunar-javascript');

const YEARS = 200;
const ROUNDS = 9;
// Processor time of this process, in ms: on a busy machine wall time mostly
// measures the wait for a core.
const now = () => { const u = process.cpuUsage(); return (u.user + u.system) / 1000; };
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

// Ours: each round asks years no earlier round asked, so every year is a miss.
const mod = await import('../web/shared/solar.js');
function ours(first) {
  const t = now();
  for (let y = first; y < first + YEARS; y++) mod.fullTermTable(y);
  return now() - t;
}

// astronomy-engine: each of the 24 longitudes searched from a day before its mean date.
function astronomy(first) {
  const t = now();
  for (let y = first; y < first + YEARS; y++) {
    for (let i = 0; i < 24; i++) {
      const lon = (315 + 15 * i) % 360;
      const start = new Date(Date.UTC(y, 1, 3 + Math.round(15.22 * i) - 1));
      Astronomy.SearchSunLongitude(lon, start, 4);
    }
  }
  return now() - t;
}

// lunar-javascript: its high-precision solver takes the accumulated longitude
// in radians since the J2000 vernal equinox.
function lunar(first) {
  const t = now();
  for (let y = first; y < first + YEARS; y++) {
    for (let i = 0; i < 24; i++) ShouXingUtil.qiHigh(((y - 2000) * 24 + i - 3) * (Math.PI / 12));
  }
  return now() - t;
}

const a = [];
const b = [];
const c = [];
for (let r = 0; r < ROUNDS; r++) {
  const first = 1 + YEARS * r;
  a.push(ours(first));
  b.push(astronomy(first));
  c.push(lunar(first));
}
const ma = median(a);
console.log(`${YEARS} uncached years, 24 terms each, median of ${ROUNDS} rounds, processor time`);
console.log(`  ours              ${ma.toFixed(1)} ms`);
console.log(`  astronomy-engine  ${median(b).toFixed(1)} ms   ours/astronomy-engine  ${(ma / median(b)).toFixed(2)}×`);
console.log(`  lunar-javascript  ${median(c).toFixed(1)} ms   ours/lunar-javascript  ${(ma / median(c)).toFixed(2)}×`);
// Pair by pair, so a drift in the machine's speed cancels.
const ratios = (xs, ys) => median(xs.map((x, i) => x / ys[i])).toFixed(2);
console.log(`  per-round median ratios: ${ratios(a, b)}× astronomy-engine, ${ratios(a, c)}× lunar-javascript`);
