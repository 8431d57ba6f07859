// Zi Wei page speed in Chromium: the time from an hour step (加时辰 / 减时辰
// on a cast chart) to the repainted board, layout and relation lines included,
// and from opening the page to the first painted chart.
// Run: node bench/ziwei-page.bench.js
import { inBrowser, stats } from './page-bench.js';

const STEPS = 200;
const LOADS = 10;
function steps([times, selected]) {
  if (selected) document.querySelector('#chart .palace[data-palace="1"]').click();
  const out = [];
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    document.getElementById(i % 2 ? 'decreaseShichen' : 'increaseShichen').click();
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  const page = await context.newPage();
  const loads = [];
  for (let i = 0; i < LOADS; i++) {
    await page.goto(`${url}ziwei.html?time=1990-05-12T08:30&sex=m`);
    await page.waitForSelector('#chart .palace');
    loads.push(await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(performance.now())))));
  }
  console.log(`open → first painted chart (${LOADS} loads): ${stats(loads)}`);
  console.log(`hour step → repainted board (${STEPS} steps): ${stats(await page.evaluate(steps, [STEPS, false]))}`);
  console.log(`hour step with the 时盘 selection kept (${STEPS} steps): ${stats(await page.evaluate(() => {
    document.getElementById('modeShi').click();
    document.querySelector('#chart .palace[data-palace="1"]').click();
    const out = [];
    for (let i = 0; i < 200; i++) {
      const t0 = performance.now();
      document.getElementById(i % 2 ? 'decreaseShichen' : 'increaseShichen').click();
      void document.body.offsetHeight;
      out.push(performance.now() - t0);
    }
    return out;
  }))}`);
  await context.close();
});
