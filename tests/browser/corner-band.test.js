// The fixed corner buttons (account, guide, script) stand on one band, and
// nothing readable ever shows under it: whatever the page scrolls goes under it unseen.
// The wider windows are in corner-band-wide.test.js.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageScrollTop, pageSuite, serveShellRules, until } from './harness.js';
import { bandTests } from './corner-band-page.js';

const suite = pageSuite(serveShellRules);
bandTests(suite, [380, 420, 1050]);

test('the keys scroll a tool page while nothing in it has the focus', async () => {
  const { page, context } = await openPage(suite, 'ganzhili.html', {
    contextOptions: { viewport: { width: 1200, height: 560 }, reducedMotion: 'reduce' }, ready: '.language-picker', attached: true,
  });
  await page.waitForLoadState('load');
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  await page.keyboard.press('PageDown');
  await until(async () => await pageScrollTop(page) > 0, 'PageDown scrolls');
  await page.keyboard.press('Home');
  await until(async () => await pageScrollTop(page) === 0, 'Home scrolls back');
  await context.close();
});
