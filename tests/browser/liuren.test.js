// The Da Liu Ren page in Chromium: casting the present, each option, the
// board's selection and keys, saving, review and replacement in place, a
// copy, deletion, another tab's writes, deep links and the first two days of
// year 1. The present is fixed at 2026-10-29 15:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, textIs } from './harness.js';

const NOW = new Date('2026-10-29T15:20:00+08:00');
const KEY = 'liuren.records.v1';
const OUT = '日期须在 1—3000 年内。';
const FIRST_DAYS = '1 年 1 月 1 日、2 日折成格里历尚在公元前 1 年，排不出课；最早可起 1 年 1 月 3 日 00:00';

const suite = pageSuite();

function open(path = 'liuren.html', { width = 1280, height = 900, stored } = {}) {
  return openPage(suite, path, {
    contextOptions: { timezoneId: 'Asia/Shanghai', viewport: { width, height } },
    seed: stored === undefined ? null : { [KEY]: stored },
    now: NOW, consoleErrors: true, ready: '#earth .palace',
  });
}

const text = (page, sel) => page.locator(sel).innerText();
const dial = (page) => page.evaluate(() => [...document.querySelectorAll('#when .cell__val')].map((i) => i.value).join(' '));
const fact = (page, name) => page.evaluate((n) => [...document.querySelectorAll('#facts > div')]
  .find((d) => d.querySelector('dt').textContent === n)?.querySelector('dd').textContent, name);
const selectedBase = (page) => page.getAttribute('#earth .palace.is-selected', 'data-base');
const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), KEY);
const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#records .record')].map((li) => li.innerText.replace(/\s+/g, ' ')));
const crown = async (page) => [await text(page, '#crownDay'), await text(page, '#crownMonth'), await text(page, '#crownType')];

const record = (over = {}) => ({
  id: 'r1', clock: [2026, 10, 29, 15, 20], tzMin: 480, opts: { month: null, hour: null, gui: 'auto', shehai: 'depth' },
  question: '旧事', note: '', ...over,
});

test('the present is cast with the default options', async () => {
  const { page, errors, context } = await open();
  assert.equal(await page.title(), '大六壬在线排盘 · 四课三传与十二天将 · Vesmire');
  assert.deepEqual(await crown(page), ['丙子日 · 申时', '卯将太冲', '见机']);
  assert.equal(await dial(page), '2026 10 29 15 20');
  assert.equal(await page.locator('#earth .palace').count(), 12);
  // With nothing chosen, the palace under the initial transmission (子 over 巳).
  assert.equal(await selectedBase(page), '5');
  assert.equal(await text(page, '#selection'), '子临巳');
  assert.equal(await text(page, '#monthAuto'), '随中气（卯）');
  assert.equal(await text(page, '#method'), '涉害');
  assert.equal(await text(page, '#ruleName'), '涉害取深浅');
  assert.equal(await fact(page, '时区'), 'UTC+08:00');
  assert.equal(await fact(page, '月将'), '卯将太冲 · 霜降换将');
  assert.equal(await page.locator('#lessons .lesson').count(), 4);
  assert.equal(await page.locator('#transmissions .transmission').count(), 3);
  assert.equal(await page.locator('#reason li').count(), 5);
  assert.equal(await text(page, '#save'), '保存课式');
  assert.ok(await page.locator('#saveCopy').isHidden());
  assert.ok(await page.locator('#error').isHidden());
  assert.equal(await text(page, '#recordCount'), '0');
  assert.equal(await page.getAttribute('#chartTab', 'aria-selected'), 'true');
  assert.ok(await page.locator('#recordsPanel').isHidden());
  // The first lesson (干阳) stands at the right.
  const [first, last] = await page.evaluate(() => [...document.querySelectorAll('#lessons .lesson')].map((b) => b.getBoundingClientRect().x))
    .then((xs) => [xs[0], xs[3]]);
  assert.ok(first > last);
  await page.screenshot({ path: `${SHOTS}liuren-desktop.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('at a phone width the course comes first and nothing overflows', async () => {
  const { page, errors, context } = await open('liuren.html', { width: 390, height: 844 });
  const [course, board] = await page.evaluate(() => ['.course', '.earth'].map((s) => document.querySelector(s).getBoundingClientRect().y));
  assert.ok(course < board);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390));
  await page.screenshot({ path: `${SHOTS}liuren-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('each option, the steps and the present', async () => {
  const { page, errors, context } = await open();
  await page.selectOption('#month', '0');
  assert.equal(await text(page, '#crownMonth'), '子将神后');
  assert.equal(await fact(page, '月将'), '子将神后 · 手择');
  assert.equal(await text(page, '#monthAuto'), '随中气（卯）');
  await page.selectOption('#hour', '3');
  assert.equal(await text(page, '#crownDay'), '丙子日 · 卯时');
  assert.match(await text(page, '#reason li:first-child'), /^子将加卯时/);
  await page.click('.advanced summary');
  await page.selectOption('#gui', 'night');
  assert.match(await text(page, '.earth__center'), /夜贵/);
  await page.selectOption('#shehai', 'meng');
  assert.equal(await text(page, '#ruleName'), '涉害取孟仲');
  await page.click('#next');
  assert.equal(await dial(page), '2026 10 29 17 20');
  await page.click('#prev');
  await page.click('#prev');
  assert.equal(await dial(page), '2026 10 29 13 20');
  // Month and hour stay fixed while stepping; 此刻 frees them and keeps gui and shehai.
  assert.equal(await page.inputValue('#month'), '0');
  await page.click('#now');
  assert.equal(await dial(page), '2026 10 29 15 20');
  assert.deepEqual(await Promise.all(['#month', '#hour', '#gui', '#shehai'].map((s) => page.inputValue(s))), ['auto', 'auto', 'night', 'meng']);
  assert.equal(await text(page, '#crownMonth'), '卯将太冲');
  assert.deepEqual(errors, []);
  await context.close();
});

test('palaces, lessons and transmissions select and keep the focus; arrows move', async () => {
  const { page, errors, context } = await open();
  await page.click('#earth .palace[data-base="3"]');
  assert.equal(await selectedBase(page), '3');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.base), '3');
  assert.equal(await text(page, '#selection'), '戌临卯');
  await page.keyboard.press('ArrowRight');
  assert.equal(await selectedBase(page), '8');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.base), '8');
  await page.keyboard.press('ArrowRight');
  assert.equal(await selectedBase(page), '8');
  await page.click('#transmissions .transmission[data-i="2"]');
  assert.equal(await selectedBase(page), '7');
  assert.equal(await page.evaluate(() => document.activeElement.className + document.activeElement.dataset.i), 'transmission is-selected2');
  await page.click('#lessons .lesson[data-i="1"]');
  assert.equal(await selectedBase(page), '0');
  assert.match(await page.getAttribute('#lessons .lesson[data-i="2"]', 'class'), /is-selected/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('save, review and replace in place, a copy, deletion of the lesson under review', async () => {
  const { page, errors, context } = await open();
  await page.fill('#question', '  <b>出行</b>  ');
  await page.fill('#note', '笔记<i>');
  await page.click('#save');
  await textIs(page, '#saveMessage', '课式已保存。');
  let list = await stored(page);
  assert.equal(list.length, 1);
  const id = list[0].id;
  assert.match(id, /^[0-9a-f-]{36}$/);
  assert.deepEqual({ ...list[0], id: 'x' }, record({ id: 'x', question: '<b>出行</b>', note: '笔记<i>' }));
  assert.equal(await text(page, '#recordCount'), '1');
  assert.equal(await text(page, '#sourceName'), '正在复盘已存课式');
  assert.equal(await text(page, '#save'), '保存修改');
  assert.ok(await page.locator('#saveCopy').isVisible());

  await page.click('#recordsTab');
  assert.ok(await page.locator('#chartPanel').isHidden());
  assert.deepEqual(await rows(page), ['<b>出行</b> 2026-10-29 15:20 · 丙子日 · 见机 · 子未寅 笔记<i> 复盘 删除']);
  assert.equal(await page.locator('#records b, #records i').count(), 0);
  assert.ok(await page.locator('#recordsEmpty').isHidden());

  // Away and back: review restores the moment, options and fields.
  await page.click('#chartTab');
  await page.selectOption('#hour', '6');
  await page.click('#next');
  await page.fill('#question', '');
  await page.click('#recordsTab');
  await page.click('#records [data-action="open"]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'chartTab');
  assert.equal(await dial(page), '2026 10 29 15 20');
  assert.equal(await page.inputValue('#hour'), 'auto');
  assert.equal(await page.inputValue('#question'), '<b>出行</b>');
  await page.click('.advanced summary');
  await page.selectOption('#shehai', 'meng');
  await page.fill('#note', '改过');
  await page.click('#save');
  await textIs(page, '#saveMessage', '课式已保存。');
  list = await stored(page);
  assert.equal(list.length, 1);
  assert.deepEqual([list[0].id, list[0].note, list[0].opts.shehai], [id, '改过', 'meng']);

  await page.fill('#question', '另一事');
  await page.click('#saveCopy');
  await textIs(page, '#saveMessage', '课式已保存。');
  list = await stored(page);
  assert.deepEqual(list.map((r) => r.question), ['另一事', '<b>出行</b>']);
  assert.notEqual(list[0].id, id);
  assert.equal(await text(page, '#recordCount'), '2');

  // Delete the copy, now under review: confirmation first, then review ends.
  const copy = list[0].id;
  await page.click('#recordsTab');
  await page.click(`#records [data-action="delete"][data-id="${copy}"]`);
  assert.deepEqual(await page.$$eval(`#records [data-id="${copy}"]`, (bs) => bs.map((b) => b.textContent)), ['确认删除', '取消']);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.action), 'confirm');
  await page.click(`#records [data-action="cancel"][data-id="${copy}"]`);
  assert.equal((await stored(page)).length, 2);
  await page.click(`#records [data-action="delete"][data-id="${copy}"]`);
  await page.click(`#records [data-action="confirm"][data-id="${copy}"]`);
  await textIs(page, '#recordCount', '1');
  assert.deepEqual((await stored(page)).map((r) => r.id), [id]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'recordsTab');
  await page.click('#chartTab');
  assert.equal(await text(page, '#save'), '保存课式');
  assert.ok(await page.locator('#saveCopy').isHidden());
  assert.equal(await text(page, '#sourceName'), '');
  await page.screenshot({ path: `${SHOTS}liuren-saved.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a lesson deleted in another tab: the list follows, replacing it is refused', async () => {
  const { page, errors, context } = await open('liuren.html', { stored: JSON.stringify([record(), record({ id: 'r2', question: '二' })]) });
  await page.click('#recordsTab');
  await page.click('#records [data-action="open"][data-id="r1"]');
  const other = await context.newPage();
  await other.goto(`${suite.url}liuren.html`);
  await other.evaluate((k) => localStorage.setItem(k, JSON.stringify(JSON.parse(localStorage.getItem(k)).slice(1))), KEY);
  await page.waitForFunction(() => document.getElementById('recordCount').textContent === '1');
  await page.click('#save');
  await textIs(page, '#saveMessage', '原课式已被删除，请另存一课。');
  assert.equal((await stored(page)).length, 1);
  await page.click('#saveCopy');
  await textIs(page, '#saveMessage', '课式已保存。');
  assert.equal((await stored(page)).length, 2);
  await page.focus('#chartTab');
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'recordsTab');
  assert.equal((await rows(page)).length, 2);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.getAttribute('#chartTab', 'aria-selected'), 'true');
  assert.equal(await page.getAttribute('#recordsTab', 'tabindex'), '-1');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a store that cannot be read is never written over', async () => {
  const { page, errors, context } = await open('liuren.html', { stored: '[{"id":1}]' });
  assert.equal(await text(page, '#saveMessage'), '无法读取已存课式；仍可起课。请恢复站点存储或检查原数据后重试保存。');
  assert.deepEqual(await crown(page), ['丙子日 · 申时', '卯将太冲', '见机']);
  await page.click('#save');
  await textIs(page, '#saveMessage', '无法读取原课式，未写入。请检查站点存储后重试。');
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), '[{"id":1}]');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a deep link with its zone and night noble; the dial returns to the machine', async () => {
  const { page, errors, context } = await open('liuren.html?time=2026-10-29T15:20&tz=-300&gui=night#x');
  assert.equal(await page.evaluate(() => location.search + location.hash), '#x');
  assert.equal(await fact(page, '时区'), 'UTC\u221205:00');
  assert.equal(await page.inputValue('#gui'), 'night');
  assert.match(await text(page, '.earth__center'), /夜贵/);
  assert.equal(await dial(page), '2026 10 29 15 20');
  await page.click('#next');
  assert.equal(await fact(page, '时区'), 'UTC+08:00');
  assert.equal(await page.inputValue('#gui'), 'night');
  // A bad link is ignored.
  await page.goto(`${suite.url}liuren.html?time=2026-10-29T10:00&gui=noon`);
  await page.waitForSelector('#earth .palace');
  assert.equal(await dial(page), '2026 10 29 15 20');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the first two days of year 1: refused with the reason the tool gives, the page stays usable', async () => {
  const edge = record({ id: 'e', clock: [1, 1, 1, 0, 0], question: '元年' });
  const { page, errors, context } = await open('liuren.html?time=0001-01-01T00:00', { stored: JSON.stringify([edge, record()]) });
  // A link to such a moment says why it was not opened; the present lesson stands.
  assert.ok(await page.locator('#error').isVisible());
  assert.equal(await text(page, '#error'), FIRST_DAYS);
  assert.equal(await dial(page), '2026 10 29 15 20');
  assert.equal(await page.evaluate(() => location.search), '');
  // The row of the lesson that cannot be cast says so; the others are drawn.
  await page.click('#recordsTab');
  assert.deepEqual(await rows(page), [`元年 1-01-01 00:00 · ${FIRST_DAYS} 复盘 删除`, '旧事 2026-10-29 15:20 · 丙子日 · 见机 · 子未寅 复盘 删除']);
  await page.click('#records [data-action="open"][data-id="e"]');
  assert.equal(await text(page, '#recordMessage'), FIRST_DAYS);
  assert.equal(await page.getAttribute('#recordsTab', 'aria-selected'), 'true');
  await page.click('#records [data-action="open"][data-id="r1"]');
  assert.equal(await text(page, '#sourceName'), '正在复盘已存课式');
  // The dial cannot go below 1-01-03 00:00; the last good lesson stays.
  await page.goto(`${suite.url}liuren.html?time=0001-01-03T00:00`);
  await page.waitForSelector('#earth .palace');
  assert.ok(await page.locator('#error').isHidden());
  const before = await crown(page);
  const face = await dial(page);
  await page.click('#prev');
  assert.equal(await text(page, '#error'), FIRST_DAYS);
  assert.equal(await dial(page), face);
  assert.deepEqual(await crown(page), before);
  await page.click('#next');
  assert.ok(await page.locator('#error').isHidden());
  // Past the last year the range itself is the reason.
  await page.goto(`${suite.url}liuren.html?time=3000-12-31T23:00`);
  await page.waitForSelector('#earth .palace');
  await page.click('#next');
  assert.equal(await text(page, '#error'), OUT);
  assert.deepEqual(errors, []);
  await context.close();
});
