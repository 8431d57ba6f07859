// Almanac page speed in Chromium: the time from one page step (a key on the
// grid or an arrow button) to the repainted month and day panel, layout
// included. Months never shown before compute their terms, lunar months and
// festivals afresh; a month shown again reads them from the year caches.
// Run: node bench/ganzhili-page.bench.js
import { inBrowser, stats } from './page-bench.js';

const STEPS = 240;

// Presses `key` on the chosen cell `times` times (or clicks a button) and times each step.
function steps([what, times]) {
  const out = [];
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    if (what.startsWith('#')) {
      document.querySelector(what).click();
    } else {
      const cell = document.querySelector('#grid [aria-pressed="true"]');
      cell.dispatchEvent(new KeyboardEvent('keydown', { key: what, bubbles: true, cancelable: true }));
    }
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  const page = await context.newPage();
  await page.goto(`${url}ganzhili.html?date=1890-01-15`);
  await page.waitForSelector('#grid .dd');

  const day = await page.evaluate(steps, ['ArrowRight', STEPS]);
  console.log(`day step (ArrowRight) → repainted month (${STEPS} steps): ${stats(day)}`);
  const fresh = await page.evaluate(steps, ['PageDown', STEPS]);
  console.log(`month step (PageDown), months not shown before (${STEPS} steps): ${stats(fresh)}`);
  const back = await page.evaluate(steps, ['#prevMonth', STEPS]);
  console.log(`month step (← button), months shown again (${STEPS} steps): ${stats(back)}`);
  await page.goto(`${url}ganzhili.html?date=1582-06-15`);
  await page.waitForSelector('#grid .dd');
  const far = await page.evaluate(steps, ['PageDown', 24]);
  console.log(`month step (PageDown) through 1582–1584, historical lunar months (24 steps): ${stats(far)}`);
});
