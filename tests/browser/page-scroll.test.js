// A page prints whole, Back and Forward return to its scrolled place, the wheel
// scrolls it wherever the pointer is, and focus and found text come into view
// below the corner buttons' band.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageScrollTop, pageSuite, scrollPageTo, serveShellRules, until } from './harness.js';

const suite = pageSuite(serveShellRules);

const open = (path, width = 1200) => openPage(suite, path, {
  contextOptions: { viewport: { width, height: 800 }, reducedMotion: 'reduce', timezoneId: 'Asia/Shanghai' },
  ready: '.language-picker', attached: true,
});

// The lower edge of the corner buttons' band, from the top of the window.
const bandBottom = (page) => page.$eval('.language-picker', (el) => el.getBoundingClientRect().bottom);

// An A4 sheet at 96 px an inch; the PDF has no margins.
const SHEET = { width: 794, height: 1123 };
const sheetsOf = (pdf) => pdf.toString('latin1').match(/\/Type\s*\/Page\b(?!s)/g)?.length ?? 0;

for (const path of ['shuoming.html', 'zhouyi.html', 'ganzhili/nian/2023.html', 'ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next']) {
  test(`${path} prints on as many sheets as its content needs`, async () => {
    const { page, context } = await open(path);
    await page.waitForLoadState('load');
    // How tall the page's content is, laid out for print at the sheet's width.
    await page.setViewportSize(SHEET);
    await page.emulateMedia({ media: 'print' });
    const tall = await page.$eval('.shell', (el) => el.getBoundingClientRect().bottom - document.documentElement.getBoundingClientRect().top);
    await page.emulateMedia({ media: null });
    assert.ok(tall > SHEET.height, `${path} is ${tall} px, longer than a sheet`);
    const sheets = sheetsOf(await page.pdf({ format: 'A4' }));
    // Breaks between pieces only add sheets; the emulated layout is not quite the printer's.
    assert.ok(sheets * SHEET.height >= tall * 0.95, `${path}: ${sheets} sheets for ${tall} px`);
    await context.close();
  });
}

// Ways to leave a page by a link: one in full view below the band, leading
// to another page of the site, or the 目录 menu's link to the download page.
const leave = {
  inView: async (page) => {
    const link = await page.evaluate((top) => {
      const a = [...document.querySelectorAll('.shell a[href]')].find((l) => {
        const r = l.getBoundingClientRect();
        return l.origin === location.origin && l.pathname !== location.pathname && !l.target
          && r.width > 0 && r.top >= top && r.bottom <= innerHeight;
      });
      const r = a.getBoundingClientRect();
      return { href: a.href, x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, await bandBottom(page));
    await page.mouse.click(link.x, link.y);
    await page.waitForURL(link.href);
  },
  menu: async (page) => {
    await page.click('.guide-entry');
    await page.click('.guide-menu a[href="xiazai.html"]');
    await page.waitForURL(/xiazai\.html$/);
  },
};

for (const [path, scrolled, width, how] of [
  ['ganzhili/nian/2023.html', 1277, 420, 'inView'], ['shuoming.html', 178, 380, 'menu'], ['zhouyi/gua/01-qian.html', 900, 1200, 'inView'],
]) {
  test(`Back and Forward return ${path} at ${width} px to where it was scrolled`, async () => {
    const { page, context } = await open(path, width);
    await page.waitForLoadState('load');
    await scrollPageTo(page, scrolled);
    assert.equal(await pageScrollTop(page), scrolled);
    await leave[how](page);
    await page.waitForLoadState('load');
    const there = Math.min(300, await page.evaluate(() => document.scrollingElement.scrollHeight - innerHeight));
    await scrollPageTo(page, there);
    await page.goBack();
    await until(async () => await pageScrollTop(page) === scrolled, `Back scrolls ${path} to ${scrolled}`);
    await page.goForward();
    await until(async () => await pageScrollTop(page) === there, `Forward scrolls the next page to ${there}`);
    await context.close();
  });
}

for (const [path, width] of [['shuoming.html', 1200], ['ganzhili.html', 380], ['ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next', 420]]) {
  test(`the wheel over the corner buttons' band scrolls ${path} at ${width} px`, async () => {
    const { page, context } = await open(path, width);
    await page.waitForLoadState('load');
    const bottom = await bandBottom(page);
    const button = await page.locator('.guide-entry').boundingBox();
    // The band beside the buttons, and a button itself.
    for (const [x, y] of [[8, bottom / 2], [button.x + button.width / 2, button.y + button.height / 2]]) {
      await scrollPageTo(page, 0);
      await page.mouse.move(x, y);
      await page.mouse.wheel(0, 240);
      await until(async () => await pageScrollTop(page) > 0, `the wheel at ${x},${y} scrolls ${path}`);
    }
    await context.close();
  });
}

test('a found text and a focused link come into view below the band', async () => {
  for (const width of [1200, 380]) {
    const { page, context } = await open('ganzhili/nian/2023.html', width);
    await page.waitForLoadState('load');
    const bottom = await bandBottom(page);
    // The first words of a text far down the page.
    const words = await page.evaluate(() => {
      const walker = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(node);
        if (node.data.trim().length >= 8 && range.getBoundingClientRect().top > 2 * innerHeight) return node.data.trim().slice(0, 8);
      }
      return null;
    });
    assert.ok(words, `${width}: a text far down`);
    const found = await page.evaluate((text) => {
      const hit = window.find(text);
      const r = getSelection().getRangeAt(0).getBoundingClientRect();
      return { hit, top: r.top, bottom: r.bottom };
    }, words);
    assert.ok(found.hit, `${width}: "${words}" is found`);
    assert.ok(found.top >= bottom && found.bottom <= 800, `${width}: "${words}" shows at ${found.top}–${found.bottom}`);

    // A link just under the band, then focused.
    const link = page.locator('main a[href]').last();
    await scrollPageTo(page, 0);
    const start = await link.evaluate((a) => a.getBoundingClientRect().top);
    await scrollPageTo(page, Math.round(start) - 10);
    await link.focus();
    const shown = await link.evaluate((a) => a.getBoundingClientRect().toJSON());
    assert.ok(shown.top >= bottom && shown.bottom <= 800, `${width}: the focused link shows at ${shown.top}–${shown.bottom}`);
    await context.close();
  }
});
