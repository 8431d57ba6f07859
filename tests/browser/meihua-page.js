// The plum-blossom page's Chromium helpers, shared by its test files.
// The present is fixed on a Thursday late morning in Beijing.
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

export const suite = pageSuite(serveShellRules);
export const KEY = 'meihua.cases.v1';
// A Thursday late morning in Beijing: 午时, number 7.
export const NOW = new Date('2026-10-29T11:20:00+08:00');

export function open(path = 'meihua.html', { seed = null, seedFlag = 'sessionStorage', viewport = { width: 1280, height: 900 }, now = NOW } = {}) {
  return openPage(suite, path, {
    contextOptions: { viewport, timezoneId: 'Asia/Shanghai' }, seed, seedFlag, now, ready: '#tilesUpper .tile', attached: true,
  });
}

// The casting screen lasts 620 ms only: record that it came rather than race it.
export const watchCalc = (page) => page.evaluate(() => {
  window.calcSeen = false;
  const plate = document.getElementById('plate');
  new MutationObserver(() => { if (plate.querySelector('.calc')) window.calcSeen = true; })
    .observe(plate, { childList: true, subtree: true });
});
export const stored = (page) => page.evaluate((k) => localStorage.getItem(k), KEY);
export const plateName = (page) => page.locator('#plate .hex__name').innerText();
// The page writes 動; the script painter may show it as 动 in Simplified.
export const movingTitle = async (page) => (await page.locator('#plate .hex__no').innerText()).replace('動', '动');
export const waitChart = (page, name) => page.waitForFunction((n) => document.querySelector('#plate .hex__name')?.textContent === n, name);

export const CASE = (over = {}) => ({
  id: 'c1', name: '问行', event: '出门', time: [2026, 10, 1, 9, 0], mode: 'xiang',
  chart: { upper: 'qian', lower: 'xun', clock: [2026, 9, 1, 9, 0, 0, 0] }, ...over,
});

// Pictures of the page as it stands, at 1200 and 420 px in both scripts: one
// page, resized and switched to Traditional in place.
export async function shots(page, name) {
  for (const hant of [false, true]) {
    if (hant) {
      await page.click('.language-picker');
      await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
    }
    for (const width of [1200, 420]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: `${SHOTS}${name}-${width}${hant ? '-hant' : ''}.png`, fullPage: true });
    }
  }
}
