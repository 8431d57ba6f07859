// Six-line speed: one chart from six values (the engine), and one case-list
// render of 1,000 saved cases in Chromium (read the store, cast every case,
// draw, lay out).
// Run: node bench/liuyao.bench.js
import { performance } from 'node:perf_hooks';
import { paipan, parseCivil } from '../web/liuyao/liuyao.js';
import { launchBrowser, serveStatic } from '../tests/browser/harness.js';

const stats = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(4)} ms, p95 ${at(0.95).toFixed(4)} ms, max ${s[s.length - 1].toFixed(4)} ms`;
};

// Engine: 20,000 charts over varied values and days.
const N = 20000;
const times = [];
for (let k = 0; k < N; k++) {
  const values = [0, 1, 2, 3, 4, 5].map((i) => 6 + ((k * 7 + i * 5) % 4));
  const date = parseCivil(`20${String(10 + (k % 80)).padStart(2, '0')}-0${1 + (k % 9)}-1${k % 10}T1${k % 10}:20`);
  const t = performance.now();
  paipan(values, date, 480);
  times.push(performance.now() - t);
}
console.log(`engine, one chart from six values (${N} charts): ${stats(times)}`);

// Page: the case list of 1,000 cases.
const records = Array.from({ length: 1000 }, (_, i) => ({
  id: `case-${i}`, time: `2026-0${1 + (i % 9)}-1${i % 10}T10:${String(i % 60).padStart(2, '0')}`,
  values: [0, 1, 2, 3, 4, 5].map((k) => 6 + ((i + k * 3) % 4)), question: `第 ${i} 问`, note: '记'.repeat(i % 200),
  use: '', method: '铜钱摇卦',
}));
const server = await serveStatic();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 1280, height: 900 } });
  await context.addInitScript((text) => localStorage.setItem('liuyao.records.v1', text), JSON.stringify(records));
  const page = await context.newPage();
  await page.goto(`${server.url}liuyao.html`);
  await page.waitForSelector('#manualLines .manual-row');
  const renders = [];
  for (let r = 0; r < 12; r++) {
    const ms = await page.evaluate(() => new Promise((done) => {
      const t = performance.now();
      document.getElementById(document.getElementById('recordsTab').getAttribute('aria-selected') === 'true' ? 'manualTab' : 'recordsTab').click();
      if (document.getElementById('recordsPanel').hidden) {
        done(null);
        return;
      }
      void document.getElementById('records').offsetHeight;
      requestAnimationFrame(() => done(performance.now() - t));
    }));
    if (ms !== null) renders.push(ms);
  }
  const count = await page.locator('#records li.record').count();
  console.log(`page, case list of ${count} cases to the next frame (${renders.length} renders): ${stats(renders)}`);
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
