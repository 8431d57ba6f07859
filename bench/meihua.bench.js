// Plum-blossom speed: one cast with its full reading in the engine (by two
// trigrams and by the lunar moment, each with the mutual and changed
// hexagrams, 体 and 用, the three readings and the verdict), and in Chromium
// the time from a tile click to the painted plate with the 620 ms pause and
// the drawing animations taken out.
// Run: node bench/meihua.bench.js
import { performance } from 'node:perf_hooks';
import { paipan, paipanShi, ORDER } from '../web/meihua/meihua.js';
import { clockDate } from '../web/shared/calendar.js';
import { inBrowser, stats } from './page-bench.js';

const N = 20000;
const xiang = [];
const shi = [];
for (let k = 0; k < N; k++) {
  const when = clockDate(1900 + (k % 200), k % 12, 1 + (k % 28), k % 24, (k * 7) % 60);
  let t = performance.now();
  paipan(ORDER[k % 8], ORDER[(k * 3) % 8], when);
  xiang.push(performance.now() - t);
  t = performance.now();
  paipanShi(when);
  shi.push(performance.now() - t);
}
console.log(`engine, one cast by two trigrams (${N} casts): ${stats(xiang)}`);
console.log(`engine, one cast by the lunar moment (${N} casts over 200 years): ${stats(shi)}`);

const CLICKS = 200;

// Clicks an upper tile (the lower is chosen) and waits for the chart and the
// frame after it: the whole work of a cast without its pause and animations.
async function clickToPlate(times) {
  const out = [];
  const plate = document.getElementById('plate');
  const tiles = [...document.querySelectorAll('#tilesUpper .tile')];
  document.querySelector('#tilesLower .tile').click();
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    tiles[i % 8].click();
    await new Promise((resolve) => {
      const done = () => requestAnimationFrame(() => setTimeout(resolve));
      if (plate.querySelector('.hex')) return done();
      const obs = new MutationObserver(() => {
        if (!plate.querySelector('.hex')) return;
        obs.disconnect();
        done();
      });
      obs.observe(plate, { childList: true });
      return null;
    });
    out.push(performance.now() - t0);
  }
  return out;
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext({ reducedMotion: 'reduce' });
  // The 620 ms pause is the page's choice, not its work: run it at once.
  await context.addInitScript(() => {
    const later = window.setTimeout;
    window.setTimeout = (fn, ms, ...rest) => later(fn, ms === 620 ? 0 : ms, ...rest);
  });
  const page = await context.newPage();
  await page.goto(`${url}meihua.html`);
  await page.waitForSelector('#tilesUpper .tile');
  console.log(`tile click → painted plate, pause and animations out (${CLICKS} casts): ${stats(await page.evaluate(clickToPlate, CLICKS))}`);
});
