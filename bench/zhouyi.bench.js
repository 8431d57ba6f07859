// I Ching search speed: the global search runs it on every key press.
// Cold = a fresh process: loading the module (which builds the tables) and the
// first search, which also builds the Simplified converter. Warm = the median
// of repeated searches once everything is loaded.
// Run: node bench/zhouyi.bench.js
import { performance } from 'node:perf_hooks';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const QUERIES = [
  ['number', '44'],
  ['pinyin syllable', 'gou'],
  ['trigram pair', '乾巽'],
  ['passage word', '君子'],
];

const self = fileURLToPath(import.meta.url);

if (process.argv[2] === '--cold') {
  const q = process.argv[3];
  let t = performance.now();
  const { search } = await import('../web/shared/zhouyi.js');
  const load = performance.now() - t;
  t = performance.now();
  search(q);
  const first = performance.now() - t;
  console.log(JSON.stringify({ load, first }));
} else {
  const fmt = (ms) => `${ms.toFixed(3)} ms`;
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  const { search } = await import('../web/shared/zhouyi.js');
  for (const [kind, q] of QUERIES) {
    const cold = JSON.parse(spawnSync(process.execPath, [self, '--cold', q], { encoding: 'utf8' }).stdout);
    for (let k = 0; k < 50; k++) search(q);
    const times = [];
    for (let k = 0; k < 500; k++) {
      const t = performance.now();
      search(q);
      times.push(performance.now() - t);
    }
    const r = search(q);
    console.log(`${kind.padEnd(16)} ${q.padEnd(4)}  cold: load ${fmt(cold.load)} + first search ${fmt(cold.first)}`
      + `   warm: median ${fmt(median(times))}, max ${fmt(Math.max(...times))}`
      + `   (exact ${r.exact?.name ?? '-'}, ${r.hexes.length} candidates, ${r.total} hits)`);
  }
}
