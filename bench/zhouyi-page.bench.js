// I Ching reader speed in Chromium: from opening the page to the first
// painted leaf, and from one keystroke in the box to the painted results
// (search over the whole text, results, leaf with its marks, layout and the
// next frame).
// Run: node bench/zhouyi-page.bench.js
import { inBrowser, stats } from './page-bench.js';

const OPENS = 15;
const KEYS = 40;
const QUERIES = [
  ['number', '44'],
  ['pinyin', 'qian'],
  ['one character, most hits', '之'],
  ['word', '君子'],
  ['phrase', '潜龙勿用'],
  ['two words', '君子 吉'],
  ['nothing found', '电脑'],
];

// Notes when the leaf first gets content and when the frame after it runs.
function watchLeaf() {
  window.__leaf = null;
  new MutationObserver((records, obs) => {
    const leaf = document.getElementById('leaf');
    if (!leaf?.firstChild) return;
    obs.disconnect();
    const filled = performance.now();
    requestAnimationFrame(() => setTimeout(() => { window.__leaf = { filled, painted: performance.now() }; }));
  }).observe(document, { childList: true, subtree: true });
}

async function keystrokes([q, times]) {
  const box = document.getElementById('q');
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok)));
  const out = [];
  for (let i = 0; i < times; i++) {
    // Alternate with the empty box so every keystroke searches afresh.
    box.value = '';
    box.dispatchEvent(new Event('input', { bubbles: true }));
    await frame();
    const t0 = performance.now();
    box.value = q;
    box.dispatchEvent(new Event('input', { bubbles: true }));
    void document.body.offsetHeight;
    await frame();
    out.push(performance.now() - t0);
  }
  return out;
}

await inBrowser(async ({ url, browser }) => {
  const context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 1280, height: 900 } });
  await context.addInitScript(watchLeaf);
  const page = await context.newPage();

  const filled = [];
  const painted = [];
  for (let i = 0; i < OPENS; i++) {
    await page.goto(`${url}zhouyi.html?r=${i}#44`);
    await page.waitForFunction(() => window.__leaf);
    const t = await page.evaluate(() => window.__leaf);
    filled.push(t.filled);
    painted.push(t.painted);
  }
  console.log(`open → leaf filled (${OPENS} loads, from navigation start): ${stats(filled)}`);
  console.log(`open → first painted leaf (${OPENS} loads, from navigation start): ${stats(painted)}`);

  for (const [what, q] of QUERIES) {
    const times = await page.evaluate(keystrokes, [q, KEYS]);
    const hits = await page.evaluate(() => document.querySelectorAll('#hits .hit').length);
    console.log(`keystroke → painted results, ${what} "${q}" (${hits} hits shown, ${KEYS} keys): ${stats(times)}`);
  }
});
