// The head script in a real page: preferences on the root before the first
// paint, re-reading on storage events, the portal gate, a throwing storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveShellRules, newWatchedPage, launchBrowser, toolPage } from './chrome-server.js';

let server;
let browser;

before(async () => {
  server = await serveShellRules({
    pages: {
      'bazi.html': toolPage(),
      'zhouyi/gua/01-qian.html': toolPage({ title: '乾为天', up: '../../', seal: ['周', '易', '速', '查'] }),
      'hans/meihua.html': toolPage({ title: '梅花易数', up: '../', seal: ['梅', '花', '易', '數'] }),
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Seeds localStorage once per context, before any page script runs.
const seed = (values) => ({
  fn: (v) => {
    if (localStorage.getItem('fixture.seeded')) return;
    localStorage.setItem('fixture.seeded', '1');
    for (const [k, x] of Object.entries(v)) localStorage.setItem(k, x);
  },
  arg: values,
});

const rootAttrs = (page) => page.evaluate(() => ({
  accent: document.documentElement.dataset.accent,
  back: document.documentElement.dataset.back,
}));

test('the first paint already carries the stored accent and back style', async () => {
  // A server whose chrome.css waits: nothing can paint until it arrives.
  let letGo;
  const gate = new Promise((ok) => { letGo = ok; });
  const slow = await serveShellRules({ pages: { 'bazi.html': toolPage() }, hold: { 'shared/chrome.css': gate } });
  const { context, page, problems } = await newWatchedPage(browser, {
    before: seed({ 'shared.accent.v1': 'jin', 'account.accent': 'shui', 'account.back': 'seal' }),
  });
  try {
    await page.goto(`${slow.url}bazi.html`, { waitUntil: 'commit' });
    // Polled on a timer: nothing paints while the sheet is held, so no animation frame comes.
    await page.waitForFunction(() => document.documentElement?.hasAttribute('data-accent'), null, { polling: 50 });
    const early = await page.evaluate(() => ({
      accent: document.documentElement.dataset.accent,
      back: document.documentElement.dataset.back,
      paints: performance.getEntriesByType('paint').length,
    }));
    assert.deepEqual(early, { accent: 'jin', back: 'seal', paints: 0 });
    letGo();
    await page.waitForLoadState('load');
    const styled = await page.evaluate(() => ({
      seal: getComputedStyle(document.querySelector('.seal--home')).backgroundColor,
      arrow: getComputedStyle(document.querySelector('.crown__back')).display,
    }));
    assert.deepEqual(styled, { seal: 'rgb(168, 93, 0)', arrow: 'none' });
    assert.deepEqual(problems, []);
  } finally {
    letGo();
    await context.close();
    await slow.close();
  }
});

test('an account copy applies without a device choice; the arrow shows by default', async () => {
  const { context, page } = await newWatchedPage(browser, { before: seed({ 'account.accent': 'shui' }) });
  try {
    await page.goto(`${server.url}bazi.html`);
    assert.deepEqual(await rootAttrs(page), { accent: 'shui', back: 'arrow' });
    const look = await page.evaluate(() => ({
      seal: getComputedStyle(document.querySelector('.seal--home')).backgroundColor,
      wash: getComputedStyle(document.documentElement).getPropertyValue('--zhu-wash').trim(),
      arrow: getComputedStyle(document.querySelector('.crown__back')).display,
    }));
    assert.equal(look.seal, 'rgb(31, 84, 128)');
    assert.match(look.wash, /31,\s*84,\s*128/);
    assert.notEqual(look.arrow, 'none');
  } finally {
    await context.close();
  }
});

test('storage cleared in another tab brings the arrow and the default accent back at once', async () => {
  const { context, page, problems } = await newWatchedPage(browser, {
    before: seed({ 'shared.accent.v1': 'mu', 'account.back': 'seal' }),
  });
  try {
    await page.goto(`${server.url}bazi.html`);
    assert.deepEqual(await rootAttrs(page), { accent: 'mu', back: 'seal' });
    const other = await context.newPage();
    await other.goto(`${server.url}bazi.html`);
    await other.evaluate(() => localStorage.clear());
    await page.waitForFunction(() => document.documentElement.dataset.back === 'arrow', null, { polling: 50 });
    assert.deepEqual(await rootAttrs(page), { accent: 'huo', back: 'arrow' });
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.querySelector('.crown__back')).display), 'none');
    // Another tab's own choice arrives the same way.
    await other.evaluate(() => localStorage.setItem('shared.accent.v1', 'tu'));
    await page.waitForFunction(() => document.documentElement.dataset.accent === 'tu', null, { polling: 50 });
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the window events of the account client re-read its copies', async () => {
  const { context, page } = await newWatchedPage(browser);
  try {
    await page.goto(`${server.url}bazi.html`);
    const after = await page.evaluate(() => {
      localStorage.setItem('account.accent', 'jin');
      localStorage.setItem('account.back', 'seal');
      window.dispatchEvent(new Event('vesmire:accent'));
      window.dispatchEvent(new Event('vesmire:back'));
      return { ...document.documentElement.dataset };
    });
    assert.equal(after.accent, 'jin');
    assert.equal(after.back, 'seal');
  } finally {
    await context.close();
  }
});

test('a tool page sets the portal gate; topic pages and the portal leave it', async () => {
  const { context, page, problems } = await newWatchedPage(browser);
  try {
    const gate = () => page.evaluate(() => sessionStorage.getItem('portal.gate'));
    await page.goto(server.url);
    assert.equal(await gate(), null);
    await page.goto(`${server.url}bazi.html`);
    assert.equal(await gate(), 'bazi');
    await page.goto(`${server.url}zhouyi/gua/01-qian.html`);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.accent), 'huo');
    assert.equal(await gate(), 'bazi');
    await page.goto(server.url);
    assert.equal(await gate(), 'bazi');
    await page.goto(`${server.url}hans/meihua.html`);
    assert.equal(await gate(), 'meihua');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a throwing storage leaves the defaults and a working menu', async () => {
  const deny = {
    fn: () => {
      for (const name of ['localStorage', 'sessionStorage']) {
        Object.defineProperty(window, name, {
          configurable: true,
          get() { throw new DOMException('storage is disabled', 'SecurityError'); },
        });
      }
    },
  };
  const { context, page, problems } = await newWatchedPage(browser, { before: deny });
  try {
    await page.goto(`${server.url}bazi.html`);
    assert.deepEqual(await rootAttrs(page), { accent: 'huo', back: 'arrow' });
    await page.click('.seal--home', { button: 'right' });
    await page.click('.theme-menu__item[data-accent="mu"]');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.accent), 'mu');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
