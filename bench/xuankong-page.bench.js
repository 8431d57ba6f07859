// Flying-star page speed: the views one render draws (Node), and in Chromium
// the time from a compass step, a period step, a layer switch and a year step
// to the repainted page (layout included), plus what an idle page costs.
// Run: node bench/xuankong-page.bench.js
import { performance } from 'node:perf_hooks';
import { layersOf, panHtml, starsHtml, shiHtml, zhaiHtml, luopanSvg, LAYER } from '../web/xuankong/view.js';
import { TOOLS } from '../web/xuankong/mcp.js';
import { inBrowser, stats, upDownSteps } from './page-bench.js';

const STEPS = 200;
let sink = 0;

function measure(label, count, run) {
  run(Math.max(1, Math.floor(count / 10)));
  const t0 = performance.now();
  run(count);
  const ms = performance.now() - t0;
  console.log(`${label.padEnd(46)} ${((ms * 1000) / count).toFixed(2).padStart(9)} µs`);
}

const ALL_ZHAI = LAYER.zhai.map((l) => l.key);
measure('house render views (24 mountains × 9 periods)', 21600, (n) => {
  for (let i = 0; i < n; i++) {
    const house = { yun: (i % 9) + 1, build: null, zuo: Math.floor(i / 9) % 24 };
    const layers = layersOf('zhai', 2026, house);
    sink += panHtml('zhai', layers).length + starsHtml(layers, ALL_ZHAI).html.length + zhaiHtml(layers, house, 2026).html.length;
  }
});
measure('time render views (years 1900–2100)', 20100, (n) => {
  for (let i = 0; i < n; i++) {
    const year = 1900 + (i % 201);
    const layers = layersOf('shi', year, null);
    sink += panHtml('shi', layers).length + starsHtml(layers, ['yun', 'nian']).html.length + shiHtml(layers, year).html.length;
  }
});
measure('compass drawing, luopanSvg', 5000, (n) => {
  for (let i = 0; i < n; i++) sink += luopanSvg(i % 24).length;
});
measure('tool run, house chart with a year', 5000, (n) => {
  for (let i = 0; i < n; i++) sink += TOOLS[0].run({ zuo: i % 24 === 0 ? '子' : (i * 15) % 360, yun: (i % 9) + 1, year: 2026 }).summary.length;
});

// Fires `times` events built by `make(i)` at the element of `sel` and times each to layout.
function steps([sel, times, kind]) {
  const out = [];
  for (let i = 0; i < times; i++) {
    const target = typeof sel === 'function' ? sel(i) : document.querySelector(sel);
    const t0 = performance.now();
    if (kind === 'click') target.click();
    else target.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'ArrowLeft' : 'ArrowRight', bubbles: true, cancelable: true }));
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  await context.addInitScript(() => localStorage.clear());
  const page = await context.newPage();
  await page.goto(`${url}xuankong.html`);
  await page.waitForSelector('#pan .gong');

  const years = await page.evaluate(upDownSteps, ['#yearVal', STEPS]);
  console.log(`year step → time chart (${STEPS} steps): ${stats(years)}`);

  await page.click('.mode__btn[data-mode="zhai"]');
  console.log(`compass step → house chart (${STEPS} steps): ${stats(await page.evaluate(steps, ['#luopan', STEPS, 'key']))}`);
  console.log(`period step → house chart (${STEPS} steps): ${stats(await page.evaluate(steps, ['#yunPick', STEPS, 'key']))}`);
  const layer = await page.evaluate(([times]) => {
    const out = [];
    for (let i = 0; i < times; i++) {
      const b = document.querySelectorAll('#lens .lens__btn')[i % 4];
      const t0 = performance.now();
      b.click();
      void document.body.offsetHeight;
      out.push(performance.now() - t0);
    }
    return out;
  }, [STEPS]);
  console.log(`layer switch → house chart (${STEPS} steps): ${stats(layer)}`);

  // Idle: no timer or animation should keep the page busy once the needle has settled.
  await page.waitForTimeout(1000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metric();
  await page.waitForTimeout(3000);
  const b = await metric();
  const busy = ['ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration', 'TaskDuration'].map((k) => `${k} ${((b[k] - a[k]) * 1000).toFixed(1)} ms`);
  console.log(`idle 3 s: ${busy.join(', ')}, layouts ${b.LayoutCount - a.LayoutCount}, style recalcs ${b.RecalcStyleCount - a.RecalcStyleCount}`);
});
if (sink < 0) console.log(sink);
