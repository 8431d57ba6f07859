// Qi Men page speed in Chromium: the time from one step (a click on 后一 or
// 前一, or a dial turn) to the repainted plate, layout included, per family
// and plate style; and the hour picker over its full span (30 days, night
// included: 360 plates) when its inputs change.
// Run: node bench/qimen-page.bench.js
import { launchBrowser, serveStatic } from '../tests/browser/harness.js';

const STEPS = 200;
const PICKS = 6;

const stats = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${s[s.length - 1].toFixed(2)} ms`;
};

// Alternates 后一 and 前一 so the moment stays near the present.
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
  const input = document.querySelector('#when .cell[data-key="h"] input');
  const out = [];
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    input.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'ArrowDown' : 'ArrowUp', bubbles: true, cancelable: true }));
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

// Each click changes a key input of the picker, so each render recomputes the list.
function pickerSpans(times) {
  const out = [];
  for (let i = 0; i < times; i++) {
    // The buttons are redrawn with each render: find the next one afresh.
    const subjects = document.querySelectorAll('#shi .shi__opt');
    const b = subjects[(i + 1) % subjects.length];
    const t0 = performance.now();
    b.click();
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

const server = await serveStatic();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ timezoneId: 'Asia/Shanghai', locale: 'zh-CN', viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(`${server.url}qimen.html`);
  await page.waitForSelector('#pan .gong');

  for (const [jia, pan] of [['时', '转'], ['时', '飞'], ['日', '转'], ['月', '转'], ['年', '飞']]) {
    await page.click(`#optJia [data-v="${jia}"]`);
    await page.click(`#optPan [data-v="${pan}"]`);
    await page.click('#now');
    const t = await page.evaluate(buttonSteps, STEPS);
    console.log(`step → plate, ${jia}家${pan}盘 (${STEPS} steps): ${stats(t)}`);
  }
  await page.click('#optJia [data-v="时"]');
  await page.click('#optPan [data-v="转"]');
  await page.click('#now');
  console.log(`dial turn → plate, 时家转盘 (${STEPS} steps): ${stats(await page.evaluate(dialSteps, STEPS))}`);

  await page.click('#zeDays [data-d="30"]');
  await page.check('#zeNight');
  for (const [jia, ding, pan] of [['时', '拆补', '转'], ['时', '置闰', '飞']]) {
    await page.click(`#optJia [data-v="${jia}"]`);
    await page.click(`#optDing [data-v="${ding}"]`);
    await page.click(`#optPan [data-v="${pan}"]`);
    const t = await page.evaluate(pickerSpans, PICKS);
    console.log(`hour picker, 30 days with night (360 plates), ${jia}家${ding}${pan}盘, subject change → list (${PICKS} runs): ${stats(t)}`);
  }
  await page.click('#optJia [data-v="日"]');
  const days = await page.evaluate(pickerSpans, PICKS);
  console.log(`day picker, 30 days (30 plates), subject change → list (${PICKS} runs): ${stats(days)}`);
} finally {
  await browser.close();
  await server.close();
}
