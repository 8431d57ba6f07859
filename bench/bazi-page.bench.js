// Four-pillar page speed in Chromium: the time from one dial step to the
// repainted chart (layout included), on the time board and on the natal tab,
// and the first natal render of typed pillars, which scans for guessed births.
// Run: node bench/bazi-page.bench.js
import { inBrowser, stats, upDownSteps } from './page-bench.js';

const STEPS = 200;

// Typed charts: three that occur in 1900–2100 and one that never does.
const TYPED = [
  ['庚午', '辛巳', '丁丑', '甲辰'],
  ['甲子', '丙寅', '戊辰', '壬子'],
  ['癸卯', '甲寅', '己酉', '庚午'],
  ['辛未', '庚寅', '庚寅', '丙子'],
];

const records = [
  { id: 'b', name: '', sex: 1, type: 'birth', year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 },
  ...TYPED.map((pillars, i) => ({ id: `p${i}`, name: '', sex: 1, type: 'pillars', pillars })),
];

function flowSteps(times) {
  const out = [];
  for (let i = 0; i < times; i++) {
    const kind = ['hour', 'day', 'month', 'year'][i % 4];
    const b = document.querySelector(`#flow [data-flow="${kind}"] [data-nav="${i % 8 < 4 ? 1 : -1}"]`);
    const t0 = performance.now();
    b.click();
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

await inBrowser(async ({ url, newContext }) => {
  const context = await newContext();
  await context.addInitScript((list) => {
    localStorage.setItem('bazi.charts.v1', JSON.stringify(list));
    localStorage.removeItem('bazi.benming.v1');
    localStorage.removeItem('bazi.side.v1');
  }, records);
  const page = await context.newPage();
  await page.goto(`${url}bazi.html`);
  await page.waitForSelector('#grid .zi');

  const board = await page.evaluate(upDownSteps, ['#cells .cell[data-key="h"] input', STEPS]);
  console.log(`dial step → chart, time board (${STEPS} steps): ${stats(board)}`);

  await page.click('#modeMing');
  const first = await page.evaluate((n) => {
    const out = [];
    for (let i = 1; i <= n; i++) {
      const cast = document.querySelectorAll('#savedList [data-action="cast"]')[i];
      const t0 = performance.now();
      cast.click();
      void document.body.offsetHeight;
      out.push(performance.now() - t0);
      document.getElementById('savedView').click();
    }
    return out;
  }, TYPED.length);
  first.forEach((ms, i) => {
    const found = i < TYPED.length - 1 ? 'occurs' : 'never occurs';
    console.log(`first natal render without a birth, ${TYPED[i].join(' ')} (${found}): ${ms.toFixed(1)} ms`);
  });

  await page.evaluate(() => document.querySelector('#savedList [data-action="cast"]').click());
  const flows = await page.evaluate(flowSteps, STEPS);
  console.log(`flow row step → natal chart (${STEPS} steps): ${stats(flows)}`);

  await page.evaluate(() => document.getElementById('newSavedChart').click());
  const form = await page.evaluate(upDownSteps, ['#formCells .cell[data-key="h"] input', STEPS]);
  console.log(`form dial step → preview (${STEPS} steps): ${stats(form)}`);
});
