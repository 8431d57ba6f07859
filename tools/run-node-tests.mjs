// Runs node's test runner over the given files and every *.test.js below the given
// folders (node 20 takes no folder or glob of its own): one child process a file, several at once,
// the files that took longest in the last run first, so that a long file does not
// start last and hold up the end.
//
//   --timeout=SECONDS   bounds each file (default 600), a hang detector: on a busy machine
//                       a page file can take many times its quiet time
//   --jobs=N            files at once (default: the number of processors)
//   --zones=A,B         runs every file once under each time zone (TZ)
//   --together          runs the files in one process for each zone, but for a file that
//                       starts with a line "// own process: <why>" (module hooks, say): for
//                       pure modules, starting node costs more than most files' tests
//   --setup=MODULE      a module whose setup(workers) starts what each worker's files share
//                       (a browser, say) and resolves to {envs, teardown}: envs[i] joins
//                       the environment of the files worker i runs
//
// A passing file prints one line; a failing one prints its whole report.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join, resolve as absolute } from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';

let timeoutSeconds = 600;
let jobs = availableParallelism();
let zones = [null];
let together = false;
let setupModule = null;
const dirs = [];
for (const arg of process.argv.slice(2)) {
  const m = /^--(timeout|jobs|zones|setup)=(.+)$/.exec(arg);
  if (arg === '--together') together = true;
  else if (!m) dirs.push(arg);
  else if (m[1] === 'setup') setupModule = m[2];
  else if (m[1] === 'timeout') timeoutSeconds = Number(m[2]);
  else if (m[1] === 'jobs') jobs = Math.max(1, Number(m[2]));
  else zones = m[2].split(',');
}

// Each test file with its bytes: on a fresh clone, the best guess at its time (below).
const sizes = new Map();
const walk = (dir) => {
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    const s = statSync(p);
    if (s.isDirectory()) walk(p);
    else if (name.endsWith('.test.js')) sizes.set(p, s.size);
  }
};
for (const path of dirs) {
  const s = statSync(path);
  if (s.isDirectory()) walk(path);
  else sizes.set(path, s.size);
}
const files = [...sizes.keys()];
if (!files.length) {
  console.log('no test files');
  process.exit(0);
}

// Seconds each file took last time; only orders the files, never judges them.
// A clone with no run of its own orders by the times of a full run kept beside
// this script: by size alone, a short file that runs long can start last and
// hold up the end by a minute.
const TIMES = fileURLToPath(new URL('../test-output/test-times.json', import.meta.url));
const KEPT_TIMES = fileURLToPath(new URL('test-times.json', import.meta.url));
const readTimes = (path) => {
  try {
    return JSON.parse(readFileSync(path, 'utf8'));
  } catch {
    return {};
  }
};
const lastTimes = { ...readTimes(KEPT_TIMES), ...readTimes(TIMES) };
const ownProcess = (file) => /^\/\/ own process:/.test(readFileSync(file, 'utf8'));
const shared = together ? files.filter((file) => !ownProcess(file)) : [];
const alone = files.filter((file) => !shared.includes(file));
const queue = zones.flatMap((zone) => alone.map((file) => ({ file, zone })));
// Unknown files first, as they may be the long ones, the largest of them first:
// for a file no run has timed, its size is the only guess at its time.
queue.sort((a, b) => (lastTimes[b.file] ?? Infinity) - (lastTimes[a.file] ?? Infinity)
  || sizes.get(b.file) - sizes.get(a.file));
// One entry module that imports the files in turn: their tests then run in one process.
// It holds most of the work, so it starts first.
const scratch = shared.length ? mkdtempSync(join(tmpdir(), 'node-tests-')) : null;
if (scratch) {
  const entry = join(scratch, 'together.test.mjs');
  writeFileSync(entry, shared.map((p) => `import ${JSON.stringify(pathToFileURL(absolute(p)).href)};\n`).join(''));
  queue.unshift(...zones.map((zone) => ({ file: `${shared.length} files together`, entry, zone })));
}

const label = ({ file, zone }) => (zone ? `${file} (TZ=${zone})` : file);

function runFile(item, shareEnv) {
  return new Promise((resolve) => {
    const started = performance.now();
    // A file that hangs (a page that never settles) fails instead of stalling the run.
    const child = spawn(process.execPath,
      ['--test', '--test-reporter=spec', `--test-timeout=${timeoutSeconds * 1000}`, item.entry ?? item.file],
      { env: { ...process.env, ...shareEnv, ...(item.zone && { TZ: item.zone }) }, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => out.push(d));
    child.on('close', (code, signal) => {
      const seconds = (performance.now() - started) / 1000;
      const text = Buffer.concat(out).toString();
      const count = /^ℹ tests (\d+)$/m.exec(text)?.[1] ?? '?';
      const ok = code === 0;
      if (ok) console.log(`ok   ${label(item)}  ${count} tests  ${seconds.toFixed(1)} s`);
      else process.stdout.write(`${text}\nFAIL ${label(item)}  ${signal ?? `exit ${code}`}  ${seconds.toFixed(1)} s\n`);
      resolve({ item, ok, seconds });
    });
  });
}

const started = performance.now();
const results = [];
const workers = Math.min(jobs, queue.length);
let common = { envs: [], teardown: async () => {} };
const worker = async (_, i) => {
  for (let item = queue.shift(); item; item = queue.shift()) results.push(await runFile(item, common.envs[i]));
};
try {
  if (setupModule) common = await (await import(pathToFileURL(absolute(setupModule)).href)).setup(workers);
  await Promise.all(Array.from({ length: workers }, worker));
} finally {
  await common.teardown();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
}

const times = {};
for (const { item, seconds } of results.filter((r) => !r.item.entry)) times[item.file] = Math.round(Math.max(times[item.file] ?? 0, seconds) * 10) / 10;
mkdirSync(dirname(TIMES), { recursive: true });
writeFileSync(TIMES, `${JSON.stringify({ ...lastTimes, ...times }, null, 1)}\n`);

const failed = results.filter((r) => !r.ok);
const slowest = [...results].sort((a, b) => b.seconds - a.seconds).slice(0, 3)
  .map((r) => `${label(r.item)} ${r.seconds.toFixed(0)} s`).join(', ');
const runs = (zones.length > 1 ? `${files.length} files × ${zones.length} zones` : `${files.length} files`)
  + (shared.length ? ` (${shared.length} of them in one process a zone)` : '');
console.log(`\n${runs}, ${failed.length} failed, ${((performance.now() - started) / 1000).toFixed(0)} s`
  + ` with ${jobs} at once; slowest: ${slowest}`);
for (const r of failed) console.log(`FAIL ${label(r.item)}`);
process.exit(failed.length ? 1 : 0);
