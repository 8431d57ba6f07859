// Compares the term instants of the working tree's solver with those of an
// earlier revision, over every year 1–3000, and prints how far they moved.
// Run: node tools/check-term-solver.mjs [revision]   (exit status 1 on a change
// that shows at the printed precision)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// The last revision with the fixed-rate solver.
const rev = process.argv[2] ?? '3ac863e';
const root = new URL('..', import.meta.url);
const shared = new URL('web/shared/', root);

const text = execFileSync('git', ['show', `${rev}:web/shared/solar.js`], { cwd: root, encoding: 'utf8' })
  .replace(/from '\.\/(\w+\.js)'/g, (_, f) => `from '${new URL(f, shared).href}'`);
const dir = mkdtempSync(join(tmpdir(), 'term-solver-'));
const oldFile = join(dir, 'solar.js');
writeFileSync(oldFile, text);

// Math.tan is called once per evaluation of the series.
const realTan = Math.tan;
let evals = 0;
Math.tan = (x) => { evals++; return realTan(x); };

const older = await import(pathToFileURL(oldFile).href);
const newer = await import(new URL('solar.js', shared).href);
rmSync(dir, { recursive: true });

function sweep(mod) {
  evals = 0;
  const out = [];
  for (let y = 1; y <= 3000; y++) {
    for (const e of mod.fullTermTable(y)) out.push(e);
  }
  for (const e of mod.termTable(3001)) out.push(e);
  return { out, evals };
}
const a = sweep(older);
const b = sweep(newer);
Math.tan = realTan;

let worst = 0;
let worstAt = '';
let seconds = 0;
let millis = 0;
for (let i = 0; i < a.out.length; i++) {
  if (a.out[i].name !== b.out[i].name) throw new Error(`order differs at ${i}`);
  const d = Math.abs(a.out[i].ms - b.out[i].ms);
  if (d > worst) { worst = d; worstAt = `${a.out[i].name} near ${new Date(a.out[i].ms).toISOString()}`; }
  if (Math.floor(a.out[i].ms / 1000) !== Math.floor(b.out[i].ms / 1000)) {
    seconds++;
    console.log(`  second differs: ${a.out[i].name} ${a.out[i].ms.toFixed(3)} → ${b.out[i].ms.toFixed(3)} (${new Date(a.out[i].ms).toISOString()})`);
  }
  if (Math.floor(a.out[i].ms) !== Math.floor(b.out[i].ms)) millis++;
}

// A clock face at UTC+8 with `digits` decimals of the second, rounded.
function face8(ms, digits) {
  const unit = 1000 / 10 ** digits;
  const at = Math.round(ms / unit) * unit;
  const d = new Date(at + 8 * 3600000);
  const p = (v) => String(v).padStart(2, '0');
  const [whole, frac] = ((d.getUTCSeconds() * 1000 + d.getUTCMilliseconds()) / 1000).toFixed(digits).split('.');
  return `${d.getUTCFullYear()}-${p(d.getUTCMonth() + 1)}-${p(d.getUTCDate())} ${p(d.getUTCHours())}:${p(d.getUTCMinutes())}:${whole.padStart(2, '0')}.${frac}`;
}
const figures = [
  ['立春 2024', face8(newer.fullTermTable(2024)[0].ms, 2), '2024-02-04 16:27:04.52'],
  ['大寒 2025', face8(newer.fullTermTable(2024)[23].ms, 3), '2025-01-20 04:00:00.055'],
];

const n = a.out.length;
console.log(`${n} term instants, years 1–3001, against ${rev}`);
console.log(`evaluations of the series: ${(a.evals / n).toFixed(2)} a term before, ${(b.evals / n).toFixed(2)} now`);
console.log(`largest move: ${worst.toFixed(4)} ms (${worstAt})`);
console.log(`instants whose whole second differs: ${seconds}; whose whole millisecond differs: ${millis}`);
let bad = worst >= 1;
for (const [name, got, want] of figures) {
  console.log(`${name}: ${got}${got === want ? '' : `, want ${want}`}`);
  if (got !== want) bad = true;
}
process.exit(bad ? 1 : 0);
