// Compares full four-pillar charts of the working tree with those of an
// earlier revision of the four-pillar engine over many random births (and the
// clash engine over random pillar lists with every option), and prints how
// many differ. Both use the working tree's shared modules, so a change in the
// term solver does not show here (tools/check-term-solver.mjs covers it).
// Run: node tools/check-bazi-charts.mjs [revision] [births]   (exit status 1 on any difference)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// The last revision with the list-scanning decorations.
const rev = process.argv[2] ?? '3ac863e';
const count = Number(process.argv[3] ?? 200000);
const root = new URL('..', import.meta.url);

const dir = mkdtempSync(join(tmpdir(), 'bazi-charts-'));
execFileSync('sh', ['-c', `git archive ${rev} web/bazi | tar -x -C '${dir}'`], { cwd: root });
symlinkSync(fileURLToPath(new URL('web/shared', root)), join(dir, 'web/shared'));
const oldBase = pathToFileURL(`${dir}/`);
const load = (base) => Promise.all([
  import(new URL('web/bazi/bazi.js', base).href),
  import(new URL('web/bazi/xingchong.js', base).href),
]);
const [[oldBazi, oldXc], [newBazi, newXc], { clockDate }] = await Promise.all([
  load(oldBase), load(root), import(new URL('web/shared/calendar.js', root).href),
]);
rmSync(dir, { recursive: true });

let s = 20240204;
const rand = (k) => {
  s = (s * 1103515245 + 12345) % 2147483648;
  return s % k;
};
const SEXES = [1, 0, null];

let differ = 0;
const report = (what, a, b) => {
  let at = 0;
  while (a[at] === b[at]) at++;
  const from = Math.max(0, at - 60);
  if (differ++ < 5) console.log(`differs: ${what}\n  before …${a.slice(from, at + 60)}\n  now    …${b.slice(from, at + 60)}`);
};
const same = (what, f, g) => {
  const a = JSON.stringify(f());
  const b = JSON.stringify(g());
  if (a !== b) report(what, a, b);
};

for (let i = 0; i < count; i++) {
  // Most births inside the checked years, some anywhere in the range.
  const year = i % 10 === 0 ? 1 + rand(3000) : 1900 + rand(201);
  const when = clockDate(year, rand(12), 1 + rand(28), rand(24), rand(60));
  const sex = SEXES[rand(3)];
  const tz = rand(1561) - 720;
  same(`paipan ${when.toISOString()} sex ${sex} tz ${tz}`, () => oldBazi.paipan(when, sex, tz), () => newBazi.paipan(when, sex, tz));

  // Natal pillars with up to four flow columns, and the clash engine over them.
  const jiazi = Array.from({ length: 4 + rand(5) }, () => rand(60));
  const flows = jiazi.slice(4).map((j, k) => ({ label: `流${k}`, jiazi: j }));
  same(`pillarsOf ${jiazi}`, () => oldBazi.pillarsOf(jiazi, sex, flows), () => newBazi.pillarsOf(jiazi, sex, flows));
  const P = newBazi.pillarsOf(jiazi, sex, flows);
  same(`relationsOf ${jiazi}`, () => oldBazi.relationsOf(P), () => newBazi.relationsOf(P));
  const opts = { po: rand(2) === 1, anhe: rand(2) === 1 };
  same(`relate ${jiazi} ${JSON.stringify(opts)}`, () => oldXc.relate(P, opts), () => newXc.relate(P, opts));
  const cut = 1 + rand(P.length - 1);
  same(`between ${jiazi} at ${cut}`, () => oldXc.between(P.slice(0, cut), P.slice(cut), opts),
    () => newXc.between(P.slice(0, cut), P.slice(cut), opts));
}
console.log(`${count} random births and pillar lists against ${rev}: ${differ} differences`);
process.exit(differ ? 1 : 0);
