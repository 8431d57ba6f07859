// The six-line page's saved cases in Chromium: saving, editing, deleting, a
// backup in the store, and a store that cannot be read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, fillStorageFor, textIs } from './harness.js';
import { choose, open, stored } from './liuyao-page.js';

// A save is through once its dialog closed (it stays open on a failure).
const saved = (page) => page.waitForFunction(() => !document.getElementById('saveDialog').open);

test('save, edit, save a copy, delete, and saving a deleted case in place fails', async () => {
  const { page, errors, context } = await open();
  await page.fill('#castTime', '2026-10-29T15:20');
  await choose(page, [7, 8, 9, 6, 6, 7]);
  await page.click('#saveOpen');
  assert.equal(await page.locator('#saveTitle').innerText(), '保存卦例');
  await page.fill('#saveQuestion', '问 <财>');
  await page.fill('#saveAt', '2026-11-01T09:00');
  await page.fill('#note', '第一记');
  await page.click('#save');
  await page.waitForSelector('#recordsPanel:not([hidden])');
  let list = await stored(page);
  assert.equal(list.length, 1);
  assert.deepEqual([list[0].question, list[0].note, list[0].at, list[0].method], ['问 <财>', '第一记', '2026-11-01T09:00', '手工录爻']);
  assert.match(list[0].id, /^[0-9a-f-]{36}$/);
  assert.equal(await page.locator('#records li.record.is-current strong').textContent(), '问 <财>');
  assert.equal(await page.locator('#chartMessage').innerText(), '卦例已保存。');
  assert.equal(await page.locator('#recordCount').innerText(), '1');
  assert.equal(await page.locator('#save').innerText(), '保存修改');
  assert.equal(await page.locator('#notePreview').innerText(), '第一记');
  await page.screenshot({ path: `${SHOTS}liuyao-saved.png`, fullPage: true });
  // Edit from the list.
  await page.click('#records li.record button:has-text("修改")');
  assert.equal(await page.locator('#saveTitle').innerText(), '修改卦例');
  await page.fill('#note', '第二记');
  await page.click('#save');
  await saved(page);
  list = await stored(page);
  assert.deepEqual([list.length, list[0].note], [1, '第二记']);
  // Save a copy; saving opened the case list, the save button sits under the casting tabs.
  await page.click('#manualTab');
  await page.click('#saveOpen');
  await page.click('#saveCopy');
  await saved(page);
  list = await stored(page);
  assert.equal(list.length, 2);
  assert.notEqual(list[0].id, list[1].id);
  // Delete the case on the chart, then saving it in place fails; a copy still works.
  const onChart = list[0].id;
  await page.click(`#records li[data-id="${onChart}"] button:has-text("删除")`);
  await page.click(`#records li[data-id="${onChart}"] button:has-text("确认删除")`);
  await textIs(page, '#recordMessage', '卦例已删除。');
  assert.equal((await stored(page)).length, 1);
  await page.click('#manualTab');
  await page.click('#saveOpen');
  await page.click('#save');
  await textIs(page, '#saveError', '保存失败：原卦例已不存在，请另存一份。');
  await page.click('#saveCopy');
  await saved(page);
  assert.equal((await stored(page)).length, 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a backup object in the store is read; a broken store keeps casting', async () => {
  const backup = JSON.stringify({ format: 'liuyao-v1', records: [{ id: 'x1', time: '2026-10-29T15:20', values: [7, 7, 7, 7, 7, 7], question: '旧例', note: '', use: '', method: '示例' }] });
  let { page, errors, context } = await open('liuyao.html', { seed: { 'liuyao.records.v1': backup } });
  await page.click('#recordsTab');
  assert.equal(await page.locator('#records li.record').count(), 1);
  await page.click('#records li.record button:has-text("复盘")');
  assert.equal(await page.locator('#baseName').innerText(), '乾为天');
  assert.deepEqual(errors, []);
  await context.close();
  ({ page, errors, context } = await open('liuyao.html', { seed: { 'liuyao.records.v1': '[{"id":"x"}]' } }));
  await page.click('#recordsTab');
  assert.equal(await page.locator('#recordMessage').innerText(), '卦例读取失败。仍可起卦；请检查浏览器存储或恢复有效备份。');
  await page.click('#manualTab');
  await choose(page, [7, 7, 7, 7, 7, 7]);
  assert.equal(await page.locator('#baseName').innerText(), '乾为天');
  await page.click('#saveOpen');
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('saveError').innerText);
  assert.match(await page.locator('#saveError').innerText(), /^保存失败：/);
  assert.equal(await page.evaluate(() => localStorage.getItem('liuyao.records.v1')), '[{"id":"x"}]');
  assert.deepEqual(errors, []);
  await context.close();
});

test('an unreadable store: the count says so, saving names the store, and another tab breaking it is seen', async () => {
  const BROKEN = '[{"id":"x"}]';
  const READ_FAIL = '卦例读取失败。仍可起卦；请检查浏览器存储或恢复有效备份。';
  let { page, errors, context } = await open('liuyao.html', { seed: { 'liuyao.records.v1': BROKEN } });
  assert.equal(await page.locator('#recordCount').innerText(), '—');
  await choose(page, [7, 7, 7, 7, 7, 7]);
  await page.click('#saveOpen');
  await page.click('#save');
  await textIs(page, '#saveError', `保存失败：${READ_FAIL}`);
  assert.equal(await page.locator('#chartMessage').innerText(), `保存失败：${READ_FAIL}`);
  assert.equal(await page.evaluate(() => localStorage.getItem('liuyao.records.v1')), BROKEN);
  assert.deepEqual(errors, []);
  await context.close();

  const one = JSON.stringify([{ id: 'x1', time: '2026-10-29T15:20', values: [7, 7, 7, 7, 7, 7], question: '旧例', note: '', use: '', method: '示例' }]);
  ({ page, errors, context } = await open('liuyao.html', { seed: { 'liuyao.records.v1': one } }));
  assert.equal(await page.locator('#recordCount').innerText(), '1');
  const other = await context.newPage();
  await other.goto(page.url());
  await other.evaluate((text) => localStorage.setItem('liuyao.records.v1', text), BROKEN);
  await page.waitForFunction(() => document.getElementById('recordCount').textContent === '—');
  await page.click('#recordsTab');
  assert.equal(await page.locator('#records li').count(), 0);
  assert.match(await page.locator('#recordMessage').innerText(), /^读取卦例失败：/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a save refused because the storage is full says so in Chinese, and stores nothing', async () => {
  const { page, errors, context } = await open();
  await page.fill('#castTime', '2026-10-29T15:20');
  await choose(page, [7, 8, 9, 6, 6, 7]);
  await fillStorageFor(page, 'liuyao.records.v1');
  await page.click('#saveOpen');
  await page.fill('#saveQuestion', '问财');
  await page.click('#save');
  const full = '保存失败：本机存储已满，未写入。请删去一些不用的存档后重试。';
  await textIs(page, '#saveError', full);
  assert.equal(await page.locator('#chartMessage').innerText(), full);
  assert.deepEqual(await stored(page), []);
  assert.deepEqual(errors, []);
  await context.close();
});
