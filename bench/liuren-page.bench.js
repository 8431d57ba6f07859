// Da Liu Ren page speed in Chromium: the time from one step (a click on 后一
// or 前一 时辰, or a dial turn) to the repainted lesson, layout included; and
// the time to draw the list of 1,000 saved lessons, each cast again.
// Run: node bench/liuren-page.bench.js
import { inBrowser, stats, nextPrevSteps, upDownSteps } from './page-bench.js';

const STEPS = 300;
const LISTS = 10;
const SAVED = 1000;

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

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  await context.addInitScript((text) => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('liuren.records.v1', text);
      sessionStorage.setItem('seeded', '1');
    }
  }, seed(SAVED));
  const page = await context.newPage();
  await page.goto(`${url}liuren.html`);
  await page.waitForSelector('#earth .palace');
  console.log(`step → lesson, 前一/后一时辰 (${STEPS} steps): ${stats(await page.evaluate(nextPrevSteps, STEPS))}`);
  console.log(`dial turn (day) → lesson (${STEPS} steps): ${stats(await page.evaluate(upDownSteps, ['#when .cell[data-key="d"] input', STEPS]))}`);
  const [first, ...rest] = await page.evaluate(listDraws, LISTS + 1);
  console.log(`records tab → list of ${SAVED} saved lessons, first draw (cold term tables): ${first.toFixed(2)} ms`);
  console.log(`records tab → list of ${SAVED} saved lessons, again (${LISTS} runs): ${stats(rest)}`);
});
