// Qi Men page speed in Chromium: the time from one step (a click on 后一 or
// 前一, or a dial turn) to the repainted plate, layout included, per family
// and plate style; and the hour picker over its full span (30 days, night
// included: 360 plates) when its inputs change.
// Run: node bench/qimen-page.bench.js
import { inBrowser, stats, nextPrevSteps, upDownSteps } from './page-bench.js';

const STEPS = 200;
const PICKS = 6;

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

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  const page = await context.newPage();
  await page.goto(`${url}qimen.html`);
  await page.waitForSelector('#pan .gong');

  for (const [jia, pan] of [['时', '转'], ['时', '飞'], ['日', '转'], ['月', '转'], ['年', '飞']]) {
    await page.click(`#optJia [data-v="${jia}"]`);
    await page.click(`#optPan [data-v="${pan}"]`);
    await page.click('#now');
    const t = await page.evaluate(nextPrevSteps, STEPS);
    console.log(`step → plate, ${jia}家${pan}盘 (${STEPS} steps): ${stats(t)}`);
  }
  await page.click('#optJia [data-v="时"]');
  await page.click('#optPan [data-v="转"]');
  await page.click('#now');
  console.log(`dial turn → plate, 时家转盘 (${STEPS} steps): ${stats(await page.evaluate(upDownSteps, ['#when .cell[data-key="h"] input', STEPS]))}`);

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
});
