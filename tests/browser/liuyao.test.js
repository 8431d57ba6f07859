// The six-line page in Chromium: casting by hand, by coins and by picking a
// hexagram, deep links, the phone width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS } from './harness.js';
import { choose, open } from './liuyao-page.js';

test('casting by hand draws the chart once six lines are in, and re-casts on a change', async () => {
  const { page, errors, context } = await open();
  assert.equal(await page.locator('#chartContent').isHidden(), true);
  await page.fill('#castTime', '2026-10-29T15:20');
  await choose(page, [7, 8, 9, 6, 6, 7]);
  await page.waitForSelector('#chartContent:not([hidden])');
  assert.equal(await page.locator('#baseName').innerText(), '山火贲');
  assert.equal(await page.locator('#changedName').innerText(), '天雷无妄');
  assert.equal(await page.locator('#crownMonth').innerText(), '戊戌');
  assert.equal(await page.locator('#crownEmpty').innerText(), '申酉');
  assert.equal(await page.locator('#chartLines .chart-row').count(), 6);
  assert.equal(await page.locator('#lineTitle').innerText(), '三爻 · 九三');
  assert.equal(await page.locator('#hexText .moving-text').count(), 3);
  await page.screenshot({ path: `${SHOTS}liuyao-manual.png`, fullPage: true });
  // Select the useful god; the note survives a re-cast of the draft.
  await page.selectOption('#chartUse', '妻财');
  assert.match(await page.locator('#useLocation').innerText(), /^妻财：三爻、五爻。/);
  await page.locator('label:has(#choice5-8)').click();
  assert.equal(await page.locator('#chartUse').inputValue(), '妻财');
  assert.notEqual(await page.locator('#baseName').innerText(), '山火贲');
  // Clicking a row selects it; clicking it again returns the reading to its prompt.
  await page.click('#chartLines [data-line="1"]');
  assert.equal(await page.locator('#lineTitle').innerText(), '二爻 · 六二');
  await page.click('#chartLines [data-line="1"]');
  assert.equal(await page.locator('#lineTitle').innerText(), '爻解');
  assert.deepEqual(errors, []);
  await context.close();
});

test('tossing six lines, undo, and Enter only while tossing is possible', async () => {
  const { page, errors, context } = await open();
  await page.click('#coinTab');
  assert.equal(await page.locator('#coins .coin').count(), 3);
  assert.equal(await page.locator('#undoToss').isDisabled(), true);
  for (let i = 0; i < 5; i++) await page.click('#toss');
  assert.equal(await page.locator('#tossLog li').count(), 5);
  assert.equal(await page.locator('#coinTitle').innerText(), '第六掷 · 上爻');
  await page.click('#undoToss');
  assert.equal(await page.locator('#tossLog li').count(), 4);
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#chartContent:not([hidden])');
  assert.equal(await page.locator('#toss').isDisabled(), true);
  assert.equal(await page.locator('#toss').innerText(), '六爻已齐，可排盘');
  assert.equal(await page.locator('#coinTitle').innerText(), '六爻已成');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#tossLog li').count(), 6);
  const src = await page.locator('#coins img').first().getAttribute('src');
  assert.match(src, /^shared\/coins\/(banliang|wuzhu|kaiyuan|songyuan|yongle)-face\.webp$/);
  // The picture shows the coins landed, not in the air.
  await page.waitForFunction(() => !document.getElementById('coins').getAnimations({ subtree: true }).length);
  await page.screenshot({ path: `${SHOTS}liuyao-coins.png`, fullPage: true });
  await page.click('#undoToss');
  assert.equal(await page.locator('#toss').isDisabled(), false);
  await page.click('#resetToss');
  assert.equal(await page.locator('#tossLog li').count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('picking 44 with the fifth line ticked casts a moving fifth line', async () => {
  const { page, errors, context } = await open();
  await page.click('#selectTab');
  await page.click('#hexInput');
  assert.equal(await page.locator('#hexList li').count(), 64);
  await page.keyboard.type('44');
  assert.equal(await page.locator('#hexList li').count(), 1);
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#hexInput').inputValue(), '44 · 天风姤');
  await page.locator('#movingPicks input[value="4"]').check();
  await page.waitForSelector('#chartContent:not([hidden])');
  assert.equal(await page.locator('#baseName').innerText(), '天风姤');
  assert.equal(await page.locator('#chartLines [data-line="4"] .move').innerText(), '○ →');
  // No hit.
  await page.click('#hexInput');
  await page.keyboard.type('zzzz');
  assert.equal(await page.locator('#hexList').innerText(), '无此卦。试试卦名、卦号或拼音');
  await page.keyboard.press('Escape');
  await page.locator('#castTime').focus();
  assert.equal(await page.locator('#hexInput').inputValue(), '44 · 天风姤');
  assert.deepEqual(errors, []);
  await context.close();
});

test('deep links: a cast at its own zone, and a far year that still boots', async () => {
  let { page, errors, context } = await open('liuyao.html?lines=789667&time=2026-10-29T15%3A20&tz=-300#x');
  await page.waitForSelector('#chartContent:not([hidden])');
  assert.equal(await page.locator('#baseName').innerText(), '山火贲');
  assert.equal(await page.locator('#crownMonth').innerText(), '戊戌');
  assert.equal(await page.evaluate(() => location.search + location.hash), '#x');
  assert.equal(await page.locator('#line2').inputValue(), '9');
  assert.equal(await page.locator('#castTime').inputValue(), '2026-10-29T15:20');
  assert.deepEqual(errors, []);
  await context.close();
  ({ page, errors, context } = await open('liuyao.html?lines=789667&time=1800-01-01T10%3A00'));
  assert.equal(await page.locator('#castMessage').innerText(), '日期无效，请使用 1900—2100 年内的本机时间。');
  assert.equal(await page.locator('#line0').inputValue(), '7');
  assert.equal(await page.locator('#chartContent').isHidden(), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a phone width lays the page out in one column', async () => {
  const { page, errors, context } = await open('liuyao.html?lines=789667&time=2026-10-29T15%3A20&tz=480', { viewport: { width: 390, height: 844 } });
  await page.waitForSelector('#chartContent:not([hidden])');
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `no sideways scroll of the page (${width})`);
  await page.screenshot({ path: `${SHOTS}liuyao-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the coin title names the first toss; after six tosses the reading keeps a readable width', async () => {
  const { page, errors, context } = await open('liuyao.html', { viewport: { width: 1200, height: 900 } });
  await page.click('#coinTab');
  assert.equal(await page.locator('#coinTitle').innerText(), '第一掷 · 初爻');
  for (let i = 0; i < 6; i++) await page.click('#toss');
  await page.waitForSelector('#chartContent:not([hidden])');
  // No text of the reading, the prompt included, runs down the panel: each takes at most two lines.
  const mostLines = () => page.evaluate(() => Math.max(...[...document.querySelectorAll('#lineFacts dd, #lineFacts .line-facts__empty')].map((t) => {
    const range = document.createRange();
    range.selectNodeContents(t);
    return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
  })));
  assert.ok(await mostLines() <= 2, `facts take ${await mostLines()} lines`);
  await page.click('#chartLines .chart-row.is-selected');
  assert.equal(await page.locator('#lineTitle').innerText(), '爻解');
  assert.ok(await mostLines() <= 2, `the prompt takes ${await mostLines()} lines`);
  await page.locator('.line-reading').screenshot({ path: `${SHOTS}liuyao-reading-prompt.png` });
  assert.deepEqual(errors, []);
  await context.close();
});
