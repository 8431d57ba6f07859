// The plum-blossom page's case journal in Chromium: saving, editing and
// deleting cases, a store that cannot be read, and a second tab writing to it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, textIs } from './harness.js';
import {
  CASE, KEY, open, plateName, shots, stored, suite, waitChart,
} from './meihua-page.js';

test('saving, editing, deleting with a second click, and reopening a case', async () => {
  const { page, errors, context } = await open();
  await page.click('#tabLi');
  assert.equal(await page.locator('#caseEmpty').isVisible(), true);
  assert.match(await page.locator('#plate .void__text').innerText(), /^尚无卦例。/);
  await page.click('#tabXiang');
  await page.fill('#guaInput', '乾巽');
  await waitChart(page, '天风姤');
  await page.click('#caseSave');
  await page.waitForSelector('#caseDialog[open]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'caseName');
  assert.equal(await page.locator('#caseTime').inputValue(), '2026-10-29T11:20');
  await page.fill('#caseName', 'x'.repeat(40));
  await page.fill('#caseEvent', '  问出行  ');
  await page.evaluate(() => { document.getElementById('caseName').value = 'y'.repeat(41); });
  await page.click('.case-form__ok');
  await textIs(page, '#caseFormError', '卦例资料不合，未保存。');
  assert.equal(await stored(page), null);
  await page.fill('#caseName', '   ');
  await page.click('.case-form__ok');
  await page.waitForSelector('#caseDialog:not([open])', { state: 'attached' });
  assert.equal(await page.locator('#tabLi').getAttribute('aria-selected'), 'true');
  const saved = JSON.parse(await stored(page));
  assert.equal(saved.length, 1);
  assert.equal(saved[0].name, '');
  assert.equal(saved[0].event, '问出行');
  assert.deepEqual(saved[0].chart, { upper: 'qian', lower: 'xun', clock: [2026, 9, 29, 11, 20, 0, 0] });
  // An empty name lists the primary hexagram's name; the case is on the plate.
  assert.equal(await page.locator('.case__name').innerText(), '天风姤');
  // The journal's 動 is written in Traditional on purpose and stays so in Simplified mode.
  assert.equal(await page.locator('.case__gua').innerText(), '天风姤 之 乾为天 · 初六動');
  assert.equal(await page.locator('.case').getAttribute('aria-current'), 'true');
  assert.equal(await plateName(page), '天风姤');
  assert.equal(await page.locator('#caseSave').isHidden(), true);

  // Edit: the name and time change, the chart stays.
  await page.click('[data-action="edit"]');
  await page.waitForSelector('#caseDialog[open]');
  assert.equal(await page.locator('#caseFormTitle').innerText(), '修改卦例');
  await page.fill('#caseName', '问行程');
  await page.fill('#caseTime', '2026-10-01T08:00');
  await page.click('.case-form__ok');
  await page.waitForSelector('#caseDialog:not([open])', { state: 'attached' });
  const edited = JSON.parse(await stored(page))[0];
  assert.equal(edited.name, '问行程');
  assert.deepEqual(edited.time, [2026, 10, 1, 8, 0]);
  assert.equal(edited.id, saved[0].id);
  assert.deepEqual(edited.chart, saved[0].chart);
  assert.equal(await page.locator('.case__name').getAttribute('translate'), 'no');
  await page.screenshot({ path: `${SHOTS}meihua-cases.png`, fullPage: true });

  // Delete asks twice; "取消" keeps the case.
  await page.click('[data-action="delete"]');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.action), 'confirm');
  await page.click('[data-action="keep"]');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.action), 'delete');
  assert.equal(JSON.parse(await stored(page)).length, 1);
  // Reopen from the list after leaving the tab.
  await page.click('#tabXiang');
  await page.click('#tabLi');
  await page.waitForSelector('#plate .void');
  await page.click('button.case');
  await waitChart(page, '天风姤');
  await page.click('[data-action="delete"]');
  await page.click('[data-action="confirm"]');
  await page.waitForSelector('#plate .void');
  assert.deepEqual(JSON.parse(await stored(page)), []);
  assert.equal(await page.locator('#caseEmpty').isVisible(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tabLi');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a store that cannot be read is never written over, not by saving nor by deleting', async () => {
  const { page, errors, context } = await open('meihua.html#li', { seed: { [KEY]: JSON.stringify([CASE(), CASE({ id: 'c2', name: '问财' })]) } });
  await page.waitForSelector('.case-item >> nth=1');
  await page.click('[data-action="delete"] >> nth=0');
  // The store is damaged after the list was read; the confirmation must not shorten it.
  const damaged = JSON.stringify([CASE(), CASE({ id: 'c2', mode: 'bad' })]);
  await page.evaluate(([k, v]) => localStorage.setItem(k, v), [KEY, damaged]);
  await page.click('[data-action="confirm"]');
  await textIs(page, '#caseMsg', '无法读取已存卦例，未删除，以免覆盖原数据。');
  assert.match(await page.locator('#caseMsg').getAttribute('class'), /is-bad/);
  assert.equal(await stored(page), damaged);
  assert.equal(await page.locator('.case-item').count(), 2);

  await page.reload();
  await page.waitForSelector('#tilesUpper .tile', { state: 'attached' });
  assert.equal(await page.locator('#caseMsg').innerText(), '无法读取已存卦例；仍可起卦。');
  assert.equal(await page.locator('.case-item').count(), 0);
  assert.equal(await page.locator('#caseEmpty').isVisible(), true);
  await page.click('#tabXiang');
  await page.fill('#guaInput', '坤坤');
  await waitChart(page, '坤为地');
  await page.click('#caseSave');
  await page.click('.case-form__ok');
  await textIs(page, '#caseFormError', '无法读取已存卦例，未保存，以免覆盖原数据。');
  assert.equal(await page.locator('#caseDialog').getAttribute('open'), '');
  assert.equal(await stored(page), damaged);
  assert.deepEqual(errors, []);
  await context.close();
});

test('another tab saving and deleting reaches the list, and a shown case deleted there empties the plate', async () => {
  const { page, errors, context } = await open('meihua.html#li', { seed: { [KEY]: JSON.stringify([CASE()]) }, seedFlag: 'localStorage' });
  await page.waitForSelector('.case-item');
  await page.click('button.case');
  await waitChart(page, '天风姤');
  const other = await context.newPage();
  await other.goto(`${suite.url}meihua.html`);
  await other.waitForSelector('#tilesUpper .tile');
  await other.fill('#guaInput', '坎离');
  await waitChart(other, '水火既济');
  await other.click('#caseSave');
  await other.fill('#caseName', '第二例');
  await other.click('.case-form__ok');
  await other.waitForSelector('#caseDialog:not([open])', { state: 'attached' });
  // Both cases are kept, and the list here grows without losing the plate.
  assert.equal(JSON.parse(await stored(other)).length, 2);
  await page.waitForFunction(() => document.querySelectorAll('.case-item').length === 2);
  assert.equal(await plateName(page), '天风姤');
  assert.equal(await page.locator('.case-item.is-current .case__name').innerText(), '问行');
  await other.click('.case-item:has-text("问行") [data-action="delete"]');
  await other.click('[data-action="confirm"]');
  await page.waitForSelector('#plate .void');
  await page.waitForFunction(() => document.querySelectorAll('.case-item').length === 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a journal that another writer damaged shows an empty list with the message, never the old entries', async () => {
  const cases = { [KEY]: JSON.stringify([CASE(), CASE({ id: 'c2', name: '问财' })]) };
  const { page, errors, context } = await open('meihua.html#li', { seed: cases, seedFlag: 'localStorage' });
  await page.waitForSelector('.case-item >> nth=1');
  await page.click('button.case >> nth=0');
  await waitChart(page, '天风姤');
  const damaged = JSON.stringify([CASE(), CASE({ id: 'c2', mode: 'bad' })]);
  const other = await context.newPage();
  await other.goto(`${suite.url}meihua.html`);
  await other.evaluate(([k, v]) => localStorage.setItem(k, v), [KEY, damaged]);
  // The message and the list change in the same step.
  await page.waitForSelector('#caseMsg:not([hidden])');
  assert.equal(await page.locator('#caseMsg').innerText(), '无法读取已存卦例；仍可起卦。');
  assert.equal(await page.locator('.case-item').count(), 0);
  assert.equal(await page.locator('#caseEmpty').isVisible(), true);
  assert.equal(await page.locator('#plate .void').count(), 1);
  assert.equal(await stored(page), damaged);
  await other.close();
  await shots(page, 'meihua-cases-unreadable');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a case whose clock lies past the calendar is left out of the list and kept in the store through a save', async () => {
  const far = CASE({ id: 'far', name: '远', chart: { upper: 'qian', lower: 'xun', clock: [300000, 0, 1, 10, 0, 0, 0] } });
  const { page, errors, context } = await open('meihua.html#li', { seed: { [KEY]: JSON.stringify([far, CASE()]) } });
  await page.waitForSelector('.case-item');
  assert.deepEqual(await page.locator('.case__name').allInnerTexts(), ['问行']);
  assert.equal(await page.locator('#caseMsg').isHidden(), true);
  await page.click('button.case');
  await waitChart(page, '天风姤');
  await page.click('#tabXiang');
  await page.fill('#guaInput', '坎离');
  await waitChart(page, '水火既济');
  await page.click('#caseSave');
  await page.click('.case-form__ok');
  await page.waitForSelector('#caseDialog:not([open])', { state: 'attached' });
  assert.equal(await page.locator('.case-item').count(), 2);
  const kept = JSON.parse(await stored(page));
  assert.deepEqual(kept.map((c) => c.id).slice(1), ['c1', 'far']);
  assert.deepEqual(kept[2], far);
  await shots(page, 'meihua-cases-far');
  assert.deepEqual(errors, []);
  await context.close();
});
