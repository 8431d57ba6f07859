// The coin toss in Chromium: throws by click and Enter, the picker, reset and replayed links.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);

function open(path = 'zhiyingbi.html', viewport = { width: 1280, height: 900 }) {
  return openPage(suite, path, { contextOptions: { viewport }, ready: '#coins .coin' });
}

test('throws by click and by Enter, the log and the reset', async () => {
  const { page, errors, context } = await open();
  assert.equal(await page.locator('#pickName').innerText(), '开元通宝');
  assert.equal(await page.locator('#reset').isDisabled(), true);
  await page.click('#toss');
  assert.match(await page.locator('#verdict').textContent(), /^(字|背)$/);
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  for (let i = 0; i < 24; i++) await page.keyboard.press('Enter');
  assert.equal(await page.locator('#log li').count(), 20);
  assert.equal(await page.locator('#log li .log__n').first().innerText(), '25');
  assert.equal(await page.locator('#log li .log__n').last().innerText(), '6');
  assert.match(await page.locator('#ratio').innerText(), /^字 \d+% · 背 \d+%$/);
  // The picture shows the coin landed, not in the air.
  await page.waitForFunction(() => !document.getElementById('coins').getAnimations({ subtree: true }).length);
  await page.screenshot({ path: `${SHOTS}zhiyingbi.png`, fullPage: true });
  await page.click('#reset');
  assert.equal(await page.locator('#log li').count(), 0);
  assert.equal(await page.locator('#logHead').isHidden(), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the picker: keys pick a type without throwing, and it is remembered', async () => {
  const { page, errors, context } = await open();
  await page.click('#pickBtn');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'opt-kaiyuan');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#pickName').innerText(), '宋元通宝');
  assert.equal(await page.locator('#log li').count(), 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('zhiyingbi.coin')), 'songyuan');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pickBtn');
  await page.reload();
  await page.waitForSelector('#coins .coin');
  assert.equal(await page.locator('#pickName').innerText(), '宋元通宝');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a link replays its throws once, and a bad link is ignored', async () => {
  let { page, errors, context } = await open('zhiyingbi.html?coin=yongle&sides=011-100-110#h');
  assert.equal(await page.locator('#pickName').innerText(), '永乐通宝');
  assert.equal(await page.locator('#log li').count(), 3);
  assert.equal(await page.locator('#verdict').textContent(), '一字两背');
  assert.equal(await page.locator('#coins .coin.is-back').count(), 1);
  assert.equal(await page.evaluate(() => location.search + location.hash), '#h');
  assert.equal(await page.evaluate(() => localStorage.getItem('zhiyingbi.coin')), null);
  await page.screenshot({ path: `${SHOTS}zhiyingbi-phone-link.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
  ({ page, errors, context } = await open('zhiyingbi.html?sides=01-1', { width: 390, height: 844 }));
  assert.equal(await page.locator('#log li').count(), 0);
  assert.equal(await page.evaluate(() => location.search), '?sides=01-1');
  await page.screenshot({ path: `${SHOTS}zhiyingbi-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});
