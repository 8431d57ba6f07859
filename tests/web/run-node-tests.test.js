// The test runner's order: a fresh clone has no times of its own, and a file
// that runs long but is small must still start early. And its shared process:
// files run together unless one asks for a process of its own, and a failing
// file still fails the run. And its setup: what each worker's files share.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const RUNNER = fileURLToPath(new URL('../../tools/run-node-tests.mjs', import.meta.url));

// Runs `body(root)` in a tree of its own holding a copy of the runner and a folder t/.
function inTree(body) {
  const root = mkdtempSync(join(tmpdir(), 'runner-'));
  try {
    mkdirSync(join(root, 'tools'));
    mkdirSync(join(root, 't'));
    copyFileSync(RUNNER, join(root, 'tools', 'run-node-tests.mjs'));
    body(root);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

// The runner in `root` with `args`. Without the test runner's mark of its own
// children, or the inner runs report to it instead.
function runner(root, args) {
  const { NODE_TEST_CONTEXT, ...env } = process.env;
  return spawnSync(process.execPath, ['tools/run-node-tests.mjs', ...args], { cwd: root, env, encoding: 'utf8' });
}

// Test files that note when they ran, in `root`.
function orderTree(root, keptTimes) {
  writeFileSync(join(root, 'tools', 'test-times.json'), JSON.stringify(keptTimes));
  const log = join(root, 'ran.txt');
  // Sizes differ on purpose, so that an order by size would show.
  const body = { small: '', middle: '/'.repeat(2000), big: '/'.repeat(4000) };
  for (const [name, pad] of Object.entries(body)) {
    writeFileSync(join(root, 't', `${name}.test.js`),
      `import { test } from 'node:test';\nimport { appendFileSync } from 'node:fs';\n`
      + `test('${name}', () => appendFileSync(${JSON.stringify(log)}, '${name}\\n'));\n//${pad}\n`);
  }
  return () => {
    writeFileSync(log, '');
    assert.equal(runner(root, ['--jobs=1', 't']).status, 0);
    return readFileSync(log, 'utf8').trim().split('\n');
  };
}

// Two runs of the runner, each a process per file: kept cheap, as it runs beside the rest.
test('kept times order a fresh clone, unknown files first, and a run of its own then wins', () => inTree((root) => {
  const run = orderTree(root, { 't/big.test.js': 1, 't/small.test.js': 90 });
  // By size alone this would be big, middle, small.
  assert.deepEqual(run(), ['middle', 'small', 'big']);
  // A run's own record wins over the kept times. Its times are set here, not
  // measured, and give an order neither the kept times nor the sizes give.
  const record = join(root, 'test-output', 'test-times.json');
  assert.ok(JSON.parse(readFileSync(record, 'utf8'))['t/middle.test.js'] >= 0, 'the first run keeps its times');
  writeFileSync(record, JSON.stringify({ 't/small.test.js': 500, 't/big.test.js': 3, 't/middle.test.js': 2 }));
  assert.deepEqual(run(), ['small', 'big', 'middle']);
}));

test('together: one process for the files, one of its own for a file that asks, and a failure still fails', () => inTree((root) => {
  const log = join(root, 'pids.txt');
  const file = (name, head, body = '') => writeFileSync(join(root, 't', `${name}.test.js`),
    `${head}import { test } from 'node:test';\nimport { appendFileSync } from 'node:fs';\n`
    + `test('${name}', () => { appendFileSync(${JSON.stringify(log)}, '${name} ' + process.pid + '\\n'); ${body} });\n`);
  file('a', '');
  file('b', '');
  file('hooks', '// own process: it changes how modules load\n');
  const run = () => {
    writeFileSync(log, '');
    const r = runner(root, ['--together', '--jobs=2', 't']);
    const pids = Object.fromEntries(readFileSync(log, 'utf8').trim().split('\n').map((l) => l.split(' ')));
    return { status: r.status, out: r.stdout, pids };
  };
  const ok = run();
  assert.equal(ok.status, 0, ok.out);
  assert.equal(ok.pids.a, ok.pids.b, 'the two plain files share a process');
  assert.notEqual(ok.pids.hooks, ok.pids.a, 'the file that asks runs alone');

  file('b', '', "throw new Error('b broke');");
  const bad = run();
  assert.equal(bad.status, 1);
  assert.match(bad.out, /b broke/);
  assert.match(bad.out, /^FAIL 2 files together/m);
}));

test('setup: each file runs with its worker\'s share, and the teardown runs once the files are done', () => inTree((root) => {
  const log = join(root, 'slots.txt');
  writeFileSync(join(root, 'share.js'),
    `import { appendFileSync } from 'node:fs';\n`
    + `export async function setup(workers) {\n`
    + `  return { envs: Array.from({ length: workers }, (_, i) => ({ SLOT: 'slot' + i })),\n`
    + `    teardown: async () => appendFileSync(${JSON.stringify(log)}, 'teardown ' + workers + '\\n') };\n}\n`);
  for (const name of ['a', 'b', 'c']) {
    writeFileSync(join(root, 't', `${name}.test.js`),
      `import { test } from 'node:test';\nimport { appendFileSync } from 'node:fs';\n`
      + `test('${name}', () => appendFileSync(${JSON.stringify(log)}, process.env.SLOT + '\\n'));\n`);
  }
  writeFileSync(log, '');
  assert.equal(runner(root, ['--jobs=2', '--setup=share.js', 't']).status, 0);
  const lines = readFileSync(log, 'utf8').trim().split('\n');
  assert.equal(lines.length, 4);
  assert.equal(lines.at(-1), 'teardown 2', 'the teardown comes last, for the two workers set up');
  for (const slot of lines.slice(0, 3)) assert.match(slot, /^slot[01]$/);
}));
