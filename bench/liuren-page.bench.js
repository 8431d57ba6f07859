// Da Liu Ren page speed in Chromium: the time from one step (a click on 后一
// or 前一 时辰, or a dial turn) to the repainted lesson, layout included; and
// the time to draw the list of 1,000 saved lessons, each cast again.
// Run: node bench/liuren-page.bench.js
import { launchBrowser, serveStatic } from '../tests/browser/harness.js';

const STEPS = 300;
const LISTS = 10;
const SAVED = 1000;

const stats = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${s[s.length - 1].toFixed(2)} ms`;
};

function buttonSteps(times) {
  const out = [];
  for (let i = 0; i < times; i++) {
    const b = document.getElementById(i % 4 < 2 ? 'next' : 'prev');
    const t0 = performance.now();
    b.click();
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

function dialSteps(times) {
  const input = document.querySelector('#when .cell[data-key="d"] input');
  const out = [];
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    input.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'ArrowDown' : 'ArrowUp', bubbles: true, cancelable: true }));
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

// Switching to the records tab casts every saved lesson again and builds the
// list; the first time also fills the term tables of the 200 years seeded.
function listDraws(times) {
  const out = [];
  for (let i = 0; i < times; i++) {
    document.getElementById('chartTab').click();
    const t0 = performance.now();
    document.getElementById('recordsTab').click();
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

function seed(n) {
  const list = [];
  for (let i = 0; i < n; i++) {
    list.push({
      id: `r${i}`, clock: [1900 + (i % 200), 1 + (i % 12), 1 + (i % 28), i % 24, i % 60], tzMin: 480,
      opts: { month: null, hour: null, gui: ['auto', 'day', 'night'][i % 3], shehai: i % 2 ? 'meng' : 'depth' },
      question: `占事${i}`, note: i % 5 ? '' : '笔记',
    });
  }
  return JSON.stringify(list);
}

const server = await serveStatic();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ timezoneId: 'Asia/Shanghai', locale: 'zh-CN', viewport: { width: 1280, height: 900 } });
  await context.addInitScript((text) => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('liuren.records.v1', text);
      sessionStorage.setItem('seeded', '1');
    }
  }, seed(SAVED));
  const page = await context.newPage();
  await page.goto(`${server.url}liuren.html`);
  await page.waitForSelector('#earth .palace');
  console.log(`step → lesson, 前一/后一时辰 (${STEPS} steps): ${stats(await page.evaluate(buttonSteps, STEPS))}`);
  console.log(`dial turn (day) → lesson (${STEPS} steps): ${stats(await page.evaluate(dialSteps, STEPS))}`);
  const [first, ...rest] = await page.evaluate(listDraws, LISTS + 1);
  console.log(`records tab → list of ${SAVED} saved lessons, first draw (cold term tables): ${first.toFixed(2)} ms`);
  console.log(`records tab → list of ${SAVED} saved lessons, again (${LISTS} runs): ${stats(rest)}`);
} finally {
  await browser.close();
  await server.close();
}
