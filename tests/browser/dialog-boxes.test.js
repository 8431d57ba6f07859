// Dialogs keep their place and width while open: switching the account
// dialog's tabs, choosing an anonymous signature, or typing into the search
// must not move anything under the pointer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules, twoFrames } from './harness.js';

const suite = pageSuite(serveShellRules);

const box = (page, selector) => page.$eval(selector, (el) => {
  const r = el.getBoundingClientRect();
  return { top: Math.round(r.top), left: Math.round(r.left), width: Math.round(r.width), height: Math.round(r.height) };
});
const place = ({ top, left, width }) => ({ top, left, width });

async function open(width) {
  return openPage(suite, 'ganzhili.html', {
    // No motion: the boxes are measured where they rest.
    contextOptions: { viewport: { width, height: 900 }, reducedMotion: 'reduce', timezoneId: 'Asia/Shanghai' },
    ready: '.account-entry', attached: true,
  });
}

for (const width of [1200, 420]) {
  test(`the account dialog stays put between its tabs at ${width} px`, async () => {
    const { page, context } = await open(width);
    await page.click('.account-entry');
    await page.waitForSelector('#accountDialog[open] .acct__tabs');
    const seen = [];
    for (const go of ['signin', 'register', 'signin']) {
      await page.click(`#accountDialog .acct__tabs a[data-go="${go}"]`);
      await page.waitForSelector(`#accountDialog .acct__tabs a[data-go="${go}"][aria-current="page"]`);
      seen.push([go, place(await box(page, '#accountDialog')), place(await box(page, '#accountDialog .acct__tabs'))]);
      await page.screenshot({ path: `${SHOTS}dialog-account-${go}-${width}.png` });
    }
    for (const s of seen.slice(1)) assert.deepEqual(s.slice(1), seen[0].slice(1), `${s[0]} against ${seen[0][0]}`);
    await context.close();
  });

  test(`the feedback dialog keeps its size and its send button whatever the signature at ${width} px`, async () => {
    const { page, context } = await open(width);
    await page.click('.guide-entry');
    await page.click('.guide-menu [data-guide="feedback"]');
    await page.waitForSelector('dialog.fb[open] #fb-message');
    const seen = [];
    for (const sign of ['email', 'anon', 'name', 'anon']) {
      await page.click(`dialog.fb input[name="sign"][value="${sign}"]`);
      seen.push([sign, await box(page, 'dialog.fb'), await box(page, 'dialog.fb button[type="submit"]')]);
      await page.screenshot({ path: `${SHOTS}dialog-feedback-${sign}-${width}.png` });
    }
    for (const s of seen.slice(1)) assert.deepEqual(s.slice(1), seen[0].slice(1), `${s[0]} against ${seen[0][0]}`);
    await context.close();
  });

  test(`the search dialog keeps its top and width as results come and go at ${width} px`, async () => {
    const { page, context } = await open(width);
    await page.keyboard.press('Space');
    await page.waitForSelector('dialog.global-search[open]');
    const seen = [];
    for (const q of ['', '乾', 'zzzzqqq', '水天需']) {
      await page.fill('.global-search__input', q);
      await page.waitForFunction(() => !document.querySelector('.global-search__status')?.textContent.includes('…'));
      await twoFrames(page);
      seen.push([q, place(await box(page, 'dialog.global-search')), place(await box(page, '.global-search__input'))]);
      await page.screenshot({ path: `${SHOTS}dialog-search-${q ? 'typed' : 'empty'}-${width}.png` });
    }
    for (const s of seen.slice(1)) assert.deepEqual(s.slice(1), seen[0].slice(1), `"${s[0]}" against "${seen[0][0]}"`);
    await context.close();
  });
}
