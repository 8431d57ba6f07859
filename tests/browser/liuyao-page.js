// The six-line page's Chromium helpers, shared by its test files.
import { openPage, pageSuite, serveShellRules } from './harness.js';

export const suite = pageSuite(serveShellRules);

export function open(path = 'liuyao.html', { seed = null, viewport = { width: 1280, height: 900 }, timezoneId = 'Asia/Shanghai' } = {}) {
  return openPage(suite, path, {
    contextOptions: { viewport, timezoneId }, seed, acceptDialogs: true, ready: '#manualLines .manual-row',
  });
}

export const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('liuyao.records.v1') ?? '[]'));
export const choose = async (page, values) => {
  for (let i = 0; i < 6; i++) await page.locator(`label:has(#choice${i}-${values[i]})`).click();
};
