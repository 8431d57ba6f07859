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

const fine = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${(at(0.5) * 1000).toFixed(1)} µs, p95 ${(at(0.95) * 1000).toFixed(1)} µs, max ${s[s.length - 1].toFixed(2)} ms`;
};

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
console.log(`engine, one cast by two trigrams (${N} casts): ${fine(xiang)}`);
console.log(`engine, one cast by the lunar moment (${N} casts over 200 years): ${fine(shi)}`);

const CLICKS = 200;

// Clicks an upper tile (the lower is chosen) and waits for the chart and the
// frame after it. `work` adds what the page itself spends: the click handler,
// the finishing cast (timed by the wrapped timer) and the layout of the plate;
// `frame` is the wall time from the click to the next frame, which on a busy
// machine also holds the wait for the timer and the frame.
async function clickToPlate(times) {
  const work = [];
  const frame = [];
  const plate = document.getElementById('plate');
  const tiles = [...document.querySelectorAll('#tilesUpper .tile')];
  document.querySelector('#tilesLower .tile').click();
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    tiles[i % 8].click();
    const t1 = performance.now();
    await new Promise((resolve) => {
      const obs = new MutationObserver(() => {
        if (!plate.querySelector('.hex')) return;
        obs.disconnect();
        const t2 = performance.now();
        void document.body.offsetHeight;
        const t3 = performance.now();
        const [a, b] = window.castRun;
        work.push((t1 - t0) + (b - a) + (t3 - t2));
        requestAnimationFrame(() => {
          frame.push(performance.now() - t0);
          setTimeout(resolve);
        });
      });
      obs.observe(plate, { childList: true });
    });
  }
  return { work, frame };
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext({ reducedMotion: 'reduce' });
  // The 620 ms pause is the page's choice, not its work: run it at once and time it.
  await context.addInitScript(() => {
    const later = window.setTimeout;
    window.setTimeout = (fn, ms, ...rest) => {
      if (ms !== 620) return later(fn, ms, ...rest);
      return later(() => {
        const a = performance.now();
        fn();
        window.castRun = [a, performance.now()];
      }, 0);
    };
  });
  const page = await context.newPage();
  await page.goto(`${url}meihua.html`);
  await page.waitForSelector('#tilesUpper .tile');
  const { work, frame } = await page.evaluate(clickToPlate, CLICKS);
  console.log(`tile click → plate laid out, the page's own work, pause and animations out (${CLICKS} casts): ${stats(work)}`);
  console.log(`tile click → next frame with the plate, wall time (${CLICKS} casts): ${stats(frame)}`);
});
