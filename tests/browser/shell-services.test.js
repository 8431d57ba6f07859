// The services every page shares, in Chromium: the global search from the
// portal and from a tool page, and the global keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, browser, open, rows, server } from './shell-page.js';

test('Space on the portal opens the search; an empty box lists the ten tools; typing finds a hexagram', async () => {
  const { page, context, errors } = await open();
  await page.waitForSelector('.global-search-hint');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'globalSearchInput');
  assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden');
  let list = await rows(page);
  assert.equal(list.length, 10);
  assert.equal(list[0].name, '梅花易数');
  assert.equal(list[0].go, '前往');
  assert.equal(list[0].selected, 'true');
  assert.equal(await page.textContent('#globalSearchStatus'), '');
  await page.keyboard.type('需');
  // The index may still be on its way; the rows come with it.
  await page.waitForSelector('#globalSearchResults .global-search__result');
  list = await rows(page);
  assert.equal(list[0].id, 'globalSearch-hex-5');
  assert.equal(list[0].go, '查看经文');
  assert.match(await page.textContent('#globalSearchStatus'), /^共 \d+ 项结果$/);
  await page.keyboard.press('ArrowDown');
  assert.equal((await rows(page))[1].selected, 'true');
  assert.equal(await page.getAttribute('#globalSearchInput', 'aria-activedescendant'), list[1].id);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal((await rows(page)).at(-1).selected, 'true');
  await page.fill('#globalSearchInput', '吉');
  assert.match(await page.textContent('#globalSearchStatus'), /^共 \d+ 项结果，显示前 \d+ 项$/);
  await page.fill('#globalSearchInput', 'qqqqzz');
  assert.equal(await page.textContent('#globalSearchStatus'), '未找到结果，试试「八字」「水天需」「潜龙勿用」或拼音。');
  await page.fill('#globalSearchInput', '需');
  await page.screenshot({ path: `${SHOTS}global-search-portal.png` });
  // Escape closes the dialog and, on the portal, nothing else happens.
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('globalSearch').open), false);
  // The page scrolls again once the dialog's close event has run.
  await page.waitForFunction(() => document.body.style.overflow === '');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(100);
  assert.equal(new URL(page.url()).pathname, '/');
  // Enter follows the selected row.
  await page.keyboard.press('Space');
  await page.keyboard.type('bazi');
  await page.keyboard.press('Enter');
  await page.waitForURL('**/bazi.html');
  assert.deepEqual(errors, []);
  await context.close();
});

test('on a tool page the hint sits in the crown, its own row reads 当前, and Escape goes back', async () => {
  const { page, context, errors } = await open();
  await page.waitForSelector('.global-search-hint');
  await page.goto(`${server.url}qimen.html`);
  await page.waitForSelector('.crown__extra .global-search-hint');
  await page.click('.global-search-trigger');
  const list = await rows(page);
  const own = list.find((r) => r.name === '奇门遁甲');
  assert.deepEqual([own.go, own.current], ['当前', 'page']);
  await page.keyboard.type('ly nj');
  await page.waitForFunction(() => document.querySelectorAll('#globalSearchResults .global-search__result').length === 1);
  assert.deepEqual((await rows(page)).map((r) => r.name), ['六爻纳甲']);
  await page.screenshot({ path: `${SHOTS}global-search-qimen.png` });
  await page.keyboard.press('Escape');
  // The dialog hands the focus back when its close event runs (which also
  // marks the box collapsed); the browser's own close moves it there first.
  await page.waitForFunction(() => document.getElementById('globalSearchInput').getAttribute('aria-expanded') === 'false');
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('global-search-trigger')), true);
  // Space in an ordinary field stays with the field.
  const typed = await page.evaluate(() => {
    const input = document.createElement('input');
    document.querySelector('main').append(input);
    input.focus();
    return input.id;
  });
  assert.equal(typed, '');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => document.getElementById('globalSearch').open), false);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  await page.waitForURL((u) => u.pathname === '/');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tool page opened directly goes to the portal on Escape', async () => {
  const { page, context } = await open('zhouyi.html#5');
  await page.waitForSelector('.crown__extra .global-search-hint');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  await page.waitForURL((u) => u.pathname === '/');
  await context.close();
});

test('the ornaments swap on a click, are remembered, and do not open the search', async () => {
  const { page, context } = await open();
  await page.waitForSelector('.global-search-orn');
  assert.equal(await page.getAttribute('.global-search-orn', 'data-style'), 'juancao');
  await page.click('.global-search-orn');
  assert.deepEqual(await page.$$eval('.global-search-orn', (os) => os.map((o) => o.dataset.style)), ['xiangyun', 'xiangyun']);
  assert.equal(await page.evaluate(() => document.getElementById('globalSearch').open), false);
  await page.reload();
  await page.waitForSelector('.global-search-orn');
  assert.equal(await page.getAttribute('.global-search-orn', 'data-style'), 'xiangyun');
  await context.close();
});
