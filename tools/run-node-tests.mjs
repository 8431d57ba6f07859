// Runs node's test runner over every *.test.js below the given folders
// (node 20 takes no folder or glob of its own).
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';

// `--timeout=SECONDS` bounds each test file (default 300); page files on a busy
// machine need longer.
let timeoutSeconds = 300;
const dirs = [];
for (const arg of process.argv.slice(2)) {
  const m = /^--timeout=(\d+)$/.exec(arg);
  if (m) timeoutSeconds = Number(m[1]);
  else dirs.push(arg);
}

const files = [];
const walk = (dir) => {
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else if (name.endsWith('.test.js')) files.push(p);
  }
};
for (const dir of dirs) walk(dir);
if (!files.length) {
  console.log('no test files');
  process.exit(0);
}
// A test that hangs (a page that never settles) fails instead of stalling the run.
const r = spawnSync(process.execPath, ['--test', `--test-timeout=${timeoutSeconds * 1000}`, ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
