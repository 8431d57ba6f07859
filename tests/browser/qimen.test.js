// The Qi Men page in Chromium: charting the present, stepping by each family,
// plate style and method, the question and palace panes, the hour picker and
// its cache, deep links good and bad. The present is fixed at 2026-03-15
// 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageScrollTop, pageSuite, scrollPageTo, until } from './harness.js';
import { chartOf } from '../../web/qimen/mcp.js';
import { readLink } from '../../web/qimen/link.js';
import { wen } from '../../web/qimen/duan.js';
import { panHtml } from '../../web/qimen/view.js';
import { zeshi } from '../../web/qimen/zeshi.js';
import { clockDate } from '../../web/shared/calendar.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');

const suite = pageSuite();

function open(path = 'qimen.html', { width = 1280, height = 900 } = {}) {
  return openPage(suite, path, {
    contextOptions: { timezoneId: 'Asia/Shanghai', viewport: { width, height } }, now: NOW, consoleErrors: true, ready: '#pan .gong',
  });
}

const text = (page, sel) => page.locator(sel).innerText();
const dial = (page) => page.evaluate(() => [...document.querySelectorAll('#when .cell__val')].map((i) => i.value).join(' '));
const checked = (page, id) => page.getAttribute(`#${id} [aria-checked="true"]`, 'data-v');
const juRow = (page, name) => page.evaluate((n) => [...document.querySelectorAll('#ju > div')]
  .find((d) => d.querySelector('dt').textContent === n)?.querySelector('dd').textContent, name);
const zeRows = (page) => page.evaluate(() => [...document.querySelectorAll('#ze .ze__row')].map((b) => b.innerText.replace(/\s+/g, ' ')));

test('the present moment is charted with the default options', async () => {
  const { page, errors, context } = await open();
  assert.equal(await text(page, '#crownJu'), '阳遁7局 · 惊蛰中元');
  assert.equal(await text(page, '#crownShi'), '戊子日 丁巳时');
  assert.equal(await dial(page), '2026 03 15 10 20');
  assert.equal(await page.locator('#pan .gong').count(), 9);
  assert.equal(await page.locator('#pan .gong--mid').count(), 1);
  assert.equal(await page.locator('#pan [data-g]').count(), 8);
  assert.deepEqual([await checked(page, 'optJia'), await checked(page, 'optPan'), await checked(page, 'optDing')], ['时', '转', '拆补']);
  assert.equal(await page.locator('#optDing button:disabled').count(), 0);
  assert.equal(await juRow(page, '起柱'), '时柱丁巳 · 戊子日');
  assert.equal(await text(page, '#juNote'), '下一气春分在 3月20日 22:45，届时换局');
  assert.match(await text(page, '#wenSub'), /^谋事 · 不专一事，看我与事两干 · 日干戊落.宫为求测之人$/);
  assert.equal(await page.locator('#shi .shi__opt').count(), 9);
  assert.equal(await page.getAttribute('#shi [aria-checked="true"]', 'data-k'), '谋事');
  assert.equal(await page.locator('#wen .wen__row').count(), 3);
  // With no palace chosen the frame and the palace reading follow the first god.
  const first = await page.getAttribute('#wen .wen__row', 'data-g');
  assert.equal(await page.getAttribute('#pan .is-sel', 'data-g'), first);
  assert.equal(await page.locator('#pan .tag--shi').innerText(), '时');
  assert.equal(await text(page, '#zeTitle'), '择时');
  assert.equal(await text(page, '#zeSub'), '按「谋事」· 自此刻起7日 · 取前8');
  assert.equal((await zeRows(page)).length, 8);
  assert.equal(await page.getAttribute('#zeDays [aria-checked="true"]', 'data-d'), '7');
  assert.equal(await text(page, '.hops .unit >> nth=0'), '时辰');
  assert.equal(await page.title(), '奇门遁甲在线排盘 · 起局与择时 · Vesmire');
  await page.screenshot({ path: `${SHOTS}qimen-desktop.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the page at a phone width: one column, square cells, no error', async () => {
  const { page, errors, context } = await open('qimen.html', { width: 390, height: 844 });
  const box = await page.locator('#pan [data-g="9"]').boundingBox();
  assert.ok(Math.abs(box.width - box.height) < 1.5, `${box.width}×${box.height}`);
  const side = await page.locator('#side').boundingBox();
  const pan = await page.locator('#pan').boundingBox();
  assert.ok(side.y > pan.y + pan.height);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390));
  await page.screenshot({ path: `${SHOTS}qimen-phone.png`, fullPage: true });
  await page.locator('#side').screenshot({ path: `${SHOTS}qimen-phone-side.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the step buttons move one unit of each family; the picker hides for months and years', async () => {
  const { page, errors, context } = await open();
  await page.click('#next');
  assert.equal(await dial(page), '2026 03 15 12 20');
  await page.click('#prev');
  await page.click('#prev');
  assert.equal(await dial(page), '2026 03 15 08 20');

  await page.click('#optJia [data-v="日"]');
  assert.equal(await text(page, '.hops .unit >> nth=1'), '日');
  assert.equal(await page.locator('#optDing button:disabled').count(), 2);
  assert.equal(await text(page, '#zeTitle'), '择日');
  assert.equal(await page.isVisible('.ze__night'), false);
  assert.match(await text(page, '#zeSub'), /^按「谋事」· 自今日起7日 · 取前7$/);
  assert.equal(await page.locator('#pan .tag--shi').count(), 0);
  await page.click('#next');
  assert.equal(await dial(page), '2026 03 16 08 20');

  await page.click('#optJia [data-v="月"]');
  assert.equal(await page.isVisible('#zeWrap'), false);
  await page.click('#next');
  assert.equal(await dial(page), '2026 04 16 08 20');
  assert.equal(await juRow(page, '起柱'), '月柱壬辰');

  await page.click('#optJia [data-v="年"]');
  assert.equal(await page.isVisible('#zeWrap'), false);
  await page.click('#prev');
  assert.equal(await dial(page), '2025 04 16 08 20');
  assert.equal(await juRow(page, '定元'), '六十年一元，今属下元（1984—2043 为下元），只用阴遁');

  // Back from the year 1 nothing moves.
  await page.click('#when .cell[data-key="y"] input');
  await page.keyboard.type('0001');
  await page.keyboard.press('Enter');
  assert.equal(await dial(page), '1 04 16 08 20');
  const before = await page.innerHTML('#pan');
  await page.click('#prev');
  assert.equal(await dial(page), '1 04 16 08 20');
  assert.equal(await page.innerHTML('#pan'), before);

  await page.click('#now');
  assert.equal(await dial(page), '2026 03 15 10 20');
  assert.deepEqual(errors, []);
  await context.close();
});

test('plate style and method re-chart at once; choosing a palace, then an option, clears it', async () => {
  const { page, errors, context } = await open();
  await page.click('#pan [data-g="6"]');
  assert.equal(await page.getAttribute('#pan .is-sel', 'data-g'), '6');
  assert.equal(await page.getAttribute('#pan [data-g="6"]', 'aria-pressed'), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.g), '6');
  assert.match(await text(page, '#gongSub'), /^乾宫 · 西北 · 金/);
  await page.focus('#pan [data-g="1"]');
  await page.keyboard.press('Enter');
  assert.match(await text(page, '#gongSub'), /^坎宫 · 北 · 水/);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.g), '1');
  await page.keyboard.press(' ');
  assert.equal(await pageScrollTop(page), 0, 'Space does not scroll');
  await page.click('#pan .gong--mid');
  assert.match(await text(page, '#gongSub'), /^坎宫/);

  await page.click('#optPan [data-v="飞"]');
  assert.equal(await page.locator('#pan [data-g]').count(), 9);
  assert.equal(await page.locator('#pan .gong--mid').count(), 0);
  assert.equal(await page.getAttribute('#pan .is-sel', 'data-g'), await page.getAttribute('#wen .wen__row', 'data-g'));
  assert.match(await juRow(page, '遁局'), /^时家飞盘 · 阳遁7局/);
  const caption = await page.locator('#gong dt').allInnerTexts();
  assert.deepEqual(caption.slice(0, 3), ['九神', '九星', '九门']);

  await page.click('#optDing [data-v="置闰"]');
  assert.equal(await checked(page, 'optDing'), '置闰');
  assert.match(await juRow(page, '符头'), /^..日 · 用..(（闰）)?.元/);
  assert.equal(await text(page, '#juNote'), '—');
  await page.click('#optJia [data-v="日"]');
  assert.equal(await page.locator('#optDing [aria-checked="true"]:disabled').count(), 1);
  // A disabled method button does nothing.
  await page.click('#optDing [data-v="拆补"]', { force: true });
  assert.equal(await checked(page, 'optDing'), '置闰');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the question: choosing a subject reads it and clears the palace; a god row selects its palace', async () => {
  const { page, errors, context } = await open();
  await page.click('#pan [data-g="4"]');
  await page.click('#shi [data-k="求财"]');
  assert.equal(await page.getAttribute('#shi [aria-checked="true"]', 'data-k'), '求财');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.k), '求财');
  assert.match(await text(page, '#wenSub'), /^求财 · 经商、投资、讨薪 · /);
  const rows = page.locator('#wen .wen__row');
  assert.equal(await rows.count(), 2);
  assert.match(await rows.nth(0).innerText(), /^生门/);
  assert.equal(await page.getAttribute('#pan .is-sel', 'data-g'), await rows.nth(0).getAttribute('data-g'));
  const second = await rows.nth(1).getAttribute('data-g');
  await rows.nth(1).click();
  assert.equal(await page.getAttribute('#pan .is-sel', 'data-g'), second);
  assert.equal(await text(page, '#zeSub'), '按「求财」· 自此刻起7日 · 取前8');
  // Factors carry their sign in text, not in colour alone.
  const signs = await page.evaluate(() => [...document.querySelectorAll('#wen .wen__list li')]
    .map((li) => getComputedStyle(li, '::before').content));
  assert.ok(signs.every((s) => ['"＋"', '"－"', '"·"'].includes(s)), signs.join());
  await page.click('#shi [data-k="疾病"]');
  assert.match(await text(page, '#wen'), /此为忌神，逢凶失令反于我有利，故下列反论/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the hour picker: kept while paging, recomputed by its inputs, a pick opens its slot', async () => {
  const { page, errors, context } = await open();
  const list = await zeRows(page);
  await page.click('#next');
  await page.click('#next');
  await page.click('#pan [data-g="2"]');
  assert.deepEqual(await zeRows(page), list, 'paging through plates keeps the list');

  await page.click('#zeDays [data-d="3"]');
  assert.equal(await page.getAttribute('#zeDays [aria-checked="true"]', 'data-d'), '3');
  assert.equal(await text(page, '#zeSub'), '按「谋事」· 自此刻起3日 · 取前8');
  const night = (rows) => rows.filter((r) => /[子丑寅]时/.test(r)).length;
  assert.equal(night(await zeRows(page)), 0);
  await page.check('#zeNight');
  assert.equal((await zeRows(page)).length, 8);

  await scrollPageTo(page, 600);
  assert.ok(await pageScrollTop(page) > 0);
  const pick = page.locator('#ze .ze__row').nth(2);
  const label = await pick.innerText();
  await pick.click();
  assert.equal(await page.getAttribute('#ze .is-cur', 'data-i'), '2');
  const [, m, d] = /^(\d+)月(\d+)日/.exec(label);
  const [, hh] = /(\d\d)–\d\d点/.exec(label);
  const cells = (await dial(page)).split(' ');
  assert.deepEqual([Number(cells[1]), Number(cells[2])], [Number(m), Number(d)]);
  assert.equal(Number(cells[3]), (Number(hh) + 1) % 24);
  assert.equal(cells[4], '00');
  await until(async () => await pageScrollTop(page) === 0, 'the page scrolls to its top');
  assert.deepEqual(errors, []);
  await context.close();
});

test('after midnight the picker starts from the new day', async () => {
  const { page, errors, context } = await open();
  await page.clock.setFixedTime(new Date('2026-03-15T23:40:00+08:00'));
  await page.click('#now');
  await page.click('#zeDays [data-d="3"]');
  await page.check('#zeNight');
  const before = await zeRows(page);
  await page.clock.setFixedTime(new Date('2026-03-16T09:10:00+08:00'));
  // Any render after midnight: the list no longer offers the hours gone by.
  await page.click('#pan [data-g="1"]');
  const after = await zeRows(page);
  assert.notDeepEqual(after, before);
  const want = zeshi({ from: clockDate(2026, 2, 16, 9, 10), days: 3, night: true, tzMin: 480, opts: { jia: '时', ding: '拆补', pan: '转' } });
  const slot = (r) => /^(\d+月\d+日) 周.(.)时/.exec(r).slice(1).join(' ');
  assert.deepEqual(after.map(slot), want.map((e) => `${e.when.getUTCMonth() + 1}月${e.when.getUTCDate()}日 ${e.hourName[1]}`));
  assert.deepEqual(errors, []);
  await context.close();
});

test('a deep link opens its plate at its zone, drops its query, and keeps the zone until the moment changes', async () => {
  const query = 'time=2026-10-29T15:20&tz=60&jia=日&pan=飞';
  const { page, errors, context } = await open(`qimen.html?${query}#x`);
  assert.equal(new URL(page.url()).pathname, '/qimen.html');
  assert.equal(new URL(page.url()).search, '');
  assert.equal(new URL(page.url()).hash, '#x');
  assert.equal(await dial(page), '2026 10 29 15 20');
  assert.deepEqual([await checked(page, 'optJia'), await checked(page, 'optPan')], ['日', '飞']);
  assert.equal(await page.locator('#optDing button:disabled').count(), 2);
  const input = readLink(`?${query}`);
  const same = (opts) => {
    const p = chartOf({ ...input, ...opts });
    const r = wen(p, '谋事');
    return panHtml(p, r, r.yong[0].gong);
  };
  assert.equal(await page.innerHTML('#pan'), same({}));
  // The crown still shows the present.
  assert.equal(await text(page, '#crownShi'), '戊子日 丁巳时');

  await page.click('#optJia [data-v="时"]');
  assert.equal(await page.innerHTML('#pan'), same({ jia: '时' }), 'a new family keeps the link\'s zone');
  await page.click('#next');
  await page.click('#prev');
  assert.equal(await dial(page), '2026 10 29 15 20');
  // Stepping went through setWhen: the machine's zone now applies.
  const local = chartOf({ ...input, jia: '时', tz: 480 });
  const r = wen(local, '谋事');
  assert.equal(await page.innerHTML('#pan'), panHtml(local, r, r.yong[0].gong));
  assert.deepEqual(errors, []);
  await context.close();
});

test('a bad deep link is ignored: the present with the defaults, the query left in place', async () => {
  const { page, errors, context } = await open('qimen.html?time=2026-10-29T15:20&pan=旋');
  assert.match(page.url(), /\?time=2026-10-29T15:20&pan=/);
  assert.equal(await dial(page), '2026 03 15 10 20');
  assert.deepEqual([await checked(page, 'optJia'), await checked(page, 'optPan'), await checked(page, 'optDing')], ['时', '转', '拆补']);
  assert.deepEqual(errors, []);
  await context.close();
});
