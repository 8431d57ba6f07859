// The portal in Chromium: frame times of the carousel while it animates (the
// script's work per frame, and the interval between frames, which includes
// the browser's compositing), and the time from a keystroke in the global
// search to its painted results.
// Run: node bench/portal.bench.js
import { launchBrowser, serveStatic } from '../tests/browser/harness.js';

const MOVES = 12;
const KEYS = 30;
const QUERIES = [['tool', '八字'], ['hexagram', '需'], ['phrase', '潜龙勿用'], ['one character, most hits', '之'], ['pinyin', 'shuitianxu']];

const stats = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${s.at(-1).toFixed(2)} ms (${s.length} samples)`;
};

// One arrow-key move at a time; every frame's interval and the time the
// carousel's own frame callback takes.
async function moves(count) {
  const gates = document.getElementById('gates');
  const track = gates.querySelector('.gates__track');
  const intervals = [];
  const work = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    work.push(performance.now() - t0);
  });
  gates.focus();
  for (let i = 0; i < count; i++) {
    let last = null;
    let watching = true;
    const watch = (t) => {
      if (last !== null) intervals.push(t - last);
      last = t;
      if (watching) raf(watch);
    };
    raf(watch);
    gates.dispatchEvent(new KeyboardEvent('keydown', { key: i % 3 === 2 ? 'ArrowLeft' : 'ArrowRight', bubbles: true }));
    await new Promise((ok) => {
      const done = () => (gates.classList.contains('is-moving') ? setTimeout(done, 20) : ok());
      setTimeout(done, 20);
    });
    watching = false;
  }
  window.requestAnimationFrame = raf;
  return { intervals, work, moved: track.style.transform };
}

async function keystrokes([q, times]) {
  const input = document.getElementById('globalSearchInput');
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok)));
  const out = [];
  for (let i = 0; i < times; i++) {
    input.value = '';
    input.dispatchEvent(new Event('input'));
    await frame();
    const t0 = performance.now();
    input.value = q;
    input.dispatchEvent(new Event('input'));
    document.getElementById('globalSearchResults').getBoundingClientRect();
    await frame();
    out.push(performance.now() - t0);
  }
  return out;
}

const server = await serveStatic();
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(server.url);
  await page.waitForSelector('.global-search-hint');
  await page.waitForTimeout(300);
  const r = await page.evaluate(moves, MOVES);
  console.log(`carousel, ${MOVES} one-card moves at 1280 × 800`);
  console.log(`  script per frame:   ${stats(r.work)}`);
  console.log(`  frame interval:     ${stats(r.intervals)}`);
  console.log(`  frames over 16 ms:  ${r.intervals.filter((d) => d > 16.7).length} of ${r.intervals.length}`);
  // The same on a plain ground: how much of the interval is the texture's paint.
  await page.addStyleTag({ content: 'body { background-image: none }' });
  const bare = await page.evaluate(moves, MOVES);
  console.log(`  without the texture: interval ${stats(bare.intervals)}`);
  await page.evaluate(() => document.querySelectorAll('style').forEach((s) => s.textContent.includes('background-image: none') && s.remove()));
  await page.keyboard.press('Space');
  await page.waitForSelector('#globalSearchInput:focus');
  console.log(`global search, keystroke to painted results (${KEYS} runs each)`);
  for (const [label, q] of QUERIES) {
    console.log(`  ${label.padEnd(26)} ${q.padEnd(12)} ${stats(await page.evaluate(keystrokes, [q, KEYS]))}`);
  }
} finally {
  await browser.close();
  await server.close();
}
