// The I Ching reader in Chromium: deep links, search as you type, the keys,
// the three ways of reading and the Traditional script, and the study link
// from a plum-blossom cast and back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';
import { hexStudyHref } from '../../web/shared/hex-study.js';

const SNAPSHOT = { v: 1, kind: 'time', when: '2026-03-15T10:20', note: '问 <事>' };

// A page standing in for the plum-blossom cast: one link per line, as its
// study links are written.
const CAST = `<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>cast</title></head><body>
<a id="study" href="${hexStudyHref(44, SNAPSHOT, 2)}">九三</a></body></html>`;

const suite = pageSuite(() => serveShellRules({ pages: { 'meihua.html': CAST } }));

function open(path = 'zhouyi.html', { seed = null, viewport = { width: 1280, height: 900 } } = {}) {
  return openPage(suite, path, { contextOptions: { viewport }, seed, ready: '#leaf .six' });
}

const name = (page) => page.locator('#leaf .leaf__name').innerText();
const address = (page) => page.evaluate(() => location.pathname + location.search + location.hash);

test('without a hash the leaf shows 乾 and the address stays; #44 opens 姤', async () => {
  const { page, errors, context } = await open();
  assert.equal(await name(page), '乾');
  assert.equal(await address(page), '/zhouyi.html');
  assert.equal(await page.title(), '乾卦 · 乾为天 · 周易速查 · 易经六十四卦 · Vesmire');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  assert.equal(await page.locator('#deck .cell.is-on').getAttribute('data-n'), '1');
  assert.equal(await page.locator('#deck .cell').count(), 64);
  assert.equal(await page.locator('#deck .axis').count(), 17);

  // The page does not follow hash changes: a new address is a new load.
  await page.goto(`${suite.url}zhouyi.html#44`);
  assert.equal(await name(page), '乾');
  await page.reload();
  await page.waitForSelector('#leaf .six');
  assert.equal(await name(page), '姤');
  assert.equal(await page.locator('#deck [aria-current="true"]').getAttribute('data-n'), '44');
  assert.equal(await page.locator('#qian .qian__ti').innerText(), '初六');
  await page.screenshot({ path: `${SHOTS}zhouyi-leaf.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('typing a number, a name, a passage and pinyin', async () => {
  const { page, errors, context } = await open();
  await page.fill('#q', '44');
  assert.equal(await name(page), '姤');
  assert.equal(await page.isHidden('#hits'), true);
  assert.equal(await address(page), '/zhouyi.html?q=44#44');

  await page.fill('#q', '乾');
  assert.equal(await name(page), '乾');
  assert.equal(await page.locator('#hits .hits__alt span').first().innerText(), '亦可是');
  assert.equal(await page.locator('#hits .hit--chip').count(), 14);
  assert.match(await page.locator('#hits .hits__more summary').innerText(), /^经传白话里另有 \d+ 处$/);

  await page.fill('#q', '潜龙勿用');
  assert.equal(await page.isVisible('#hits'), true);
  assert.match(await page.locator('#hits .hits__cap').innerText(), /经传白话\s*\d+/);
  await page.screenshot({ path: `${SHOTS}zhouyi-passages.png` });
  // The leaf stayed on 乾, where the words are marked.
  assert.equal(await page.locator('#leaf .jing mark').first().innerText(), '潜龙勿用');
  // The flash lasts a moment only: record that it came rather than race it.
  await page.evaluate(() => {
    new MutationObserver(() => {
      const row = document.getElementById('y0');
      if (row?.classList.contains('is-flash')) window.flashed = row.className;
    }).observe(document.body, { attributes: true, attributeFilter: ['class'], childList: true, subtree: true });
  });
  await page.click('#hits .hit--line[data-n="1"][data-i="0"]');
  await page.waitForFunction(() => window.flashed);
  assert.equal(await page.evaluate(() => window.flashed), 'yao is-sel is-flash');
  assert.equal(await page.locator('#leaf .line--sel').getAttribute('data-yao'), '0');
  assert.match(await address(page), /\?q=.*&yao=0#1$/);
  await page.waitForFunction(() => !document.getElementById('y0').classList.contains('is-flash'));

  await page.fill('#q', '');
  assert.equal(await page.locator('#leaf mark').count(), 0);
  assert.equal(await page.isHidden('#hits'), true);
  assert.equal(await address(page), '/zhouyi.html#1');

  await page.fill('#q', 'gou');
  assert.equal(await name(page), '姤');
  await page.fill('#q', 'qian');
  assert.equal(await name(page), '姤');
  assert.deepEqual(await page.locator('#hits .hit--gua b').allInnerTexts(), ['乾', '谦']);
  // ArrowDown makes the first hit active; Enter opens it.
  await page.press('#q', 'ArrowDown');
  assert.equal(await page.locator('#hits .hit.is-active b').innerText(), '乾');
  await page.press('#q', 'Enter');
  assert.equal(await name(page), '乾');

  await page.fill('#q', 'zzzq<');
  assert.equal(await page.locator('#hits .hits__none').innerText(), '未见「zzzq<」\n可试卦名、卦序、上下卦（如 天风）、拼音，或经文里的字句');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a search text with a valid hash keeps the hash\'s hexagram on reload', async () => {
  const { page, errors, context } = await open('zhouyi.html?q=%E4%B9%BE#44');
  assert.equal(await name(page), '姤');
  assert.equal(await page.inputValue('#q'), '乾');
  assert.equal(await page.locator('#hits .hit--chip').count(), 14);
  assert.equal(await address(page), '/zhouyi.html?q=%E4%B9%BE#44');
  // Enter with a decided text only brings the leaf into view.
  await page.press('#q', 'Enter');
  assert.equal(await name(page), '姤');
  assert.deepEqual(errors, []);
  await context.close();
});

test('arrow keys page across 64 and 1; "/" returns to the box; lines are picked on the figure', async () => {
  const { page, errors, context } = await open('zhouyi.html#64');
  // In the box the arrows belong to the text.
  await page.press('#q', 'ArrowRight');
  assert.equal(await name(page), '未济');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('ArrowRight');
  assert.equal(await name(page), '乾');
  assert.equal(await address(page), '/zhouyi.html#1');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await name(page), '未济');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await name(page), '既济');

  await page.click('#leaf .line[data-yao="4"]');
  assert.equal(await page.locator('#leaf .line[data-yao="4"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('#leaf .line--sel').count(), 1);
  assert.equal(await page.locator('#leaf .yao.is-sel').getAttribute('id'), 'y4');
  assert.equal(await page.locator('#qian .qian__ti').innerText(), '九五');
  assert.equal(await address(page), '/zhouyi.html?yao=4#63');
  // Focus on a button: the arrows do not page.
  await page.keyboard.press('ArrowRight');
  assert.equal(await name(page), '既济');

  await page.fill('#q', '龙');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('/');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]), ['q', 0, 1]);
  assert.equal(await page.inputValue('#q'), '龙');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the three ways of reading, remembered; the deck view; the Traditional script keeps classical forms', async () => {
  const { page, errors, context } = await open('zhouyi.html#25', { seed: { 'zhouyi.read': 'odd', 'zhouyi.view': 'nope' } });
  assert.equal(await page.getAttribute('#leaf', 'data-read'), 'dui');
  assert.equal(await page.getAttribute('#deck', 'data-view'), 'zhen');
  await page.click('#leaf .read__btn[data-read="yuan"]');
  assert.equal(await page.locator('#leaf .bh:visible').count(), 0);
  assert.equal(await page.locator('#leaf .zhuan:visible').count(), 6);
  await page.click('#leaf .read__btn[data-read="bai"]');
  assert.equal(await page.locator('#leaf .zhuan:visible').count(), 0);
  assert.ok(await page.locator('#leaf .bh:visible').count() > 6);
  await page.click('.view__btn[data-view="xu"]');
  assert.equal(await page.getAttribute('#deck', 'data-view'), 'xu');
  assert.equal(await page.locator('#deck .axis').count(), 0);
  await page.screenshot({ path: `${SHOTS}zhouyi-bai-xu.png`, fullPage: true });

  await page.reload();
  await page.waitForSelector('#leaf .six');
  assert.equal(await page.getAttribute('#leaf', 'data-read'), 'bai');
  assert.equal(await page.getAttribute('.read__btn[data-read="bai"]', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('.view__btn[data-view="xu"]', 'aria-pressed'), 'true');
  assert.equal(await page.locator('#deck .cell').nth(29).getAttribute('data-n'), '30');

  await page.click('.language-picker');
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
  assert.equal(await name(page), '無妄');
  assert.equal(await page.locator('#y0 .jing').innerText(), '无妄，往吉。');
  // A leaf drawn later is painted too, classical passages kept.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => document.querySelector('#leaf .leaf__name').textContent === '復');
  assert.equal(await page.locator('#y0 .jing').innerText(), '不远复，无祗悔，元吉。'.replace('远', '遠').replace('复', '復'));
  await page.fill('#q', '無妄');
  assert.equal(await page.evaluate(() => location.hash), '#25');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a line link from a plum-blossom cast opens that line and leads back to the cast', async () => {
  const { page: cast, context } = await (async () => {
    const ctx = await suite.browser.newContext({ locale: 'zh-CN', viewport: { width: 1280, height: 900 } });
    const p = await ctx.newPage();
    await p.goto(`${suite.url}meihua.html`);
    return { page: p, context: ctx };
  })();
  const errors = [];
  cast.on('pageerror', (e) => errors.push(e));
  await cast.click('#study');
  await cast.waitForSelector('#leaf .six');
  assert.equal(await name(cast), '姤');
  assert.equal(await cast.locator('#leaf .line--sel').getAttribute('data-yao'), '2');
  assert.equal(await cast.locator('#qian .qian__ti').innerText(), '九三');
  const back = cast.locator('.find > .study-return:first-child');
  assert.equal(await back.textContent(), '←返回梅花起盘');
  const href = await back.getAttribute('href');
  assert.equal(href, `meihua.html?chart=${encodeURIComponent(JSON.stringify(SNAPSHOT))}`);

  await cast.fill('#q', '龙');
  await cast.click('#hits .hit--line >> nth=0');
  const search = new URLSearchParams(await cast.evaluate(() => location.search));
  assert.deepEqual(JSON.parse(search.get('meihua')), SNAPSHOT);
  assert.equal(search.get('q'), '龙');
  await cast.screenshot({ path: `${SHOTS}zhouyi-from-cast.png` });
  await back.click();
  await cast.waitForURL(/meihua\.html\?chart=/);
  assert.deepEqual(JSON.parse(new URL(cast.url()).searchParams.get('chart')), SNAPSHOT);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a phone-wide window: the label lies across, the deck fits', async () => {
  const { page, errors, context } = await open('zhouyi.html#44', { viewport: { width: 390, height: 844 } });
  const fit = await page.evaluate(() => ({
    overflow: document.documentElement.scrollWidth - innerWidth,
    qian: getComputedStyle(document.getElementById('qian')).writingMode,
  }));
  assert.deepEqual(fit, { overflow: 0, qian: 'horizontal-tb' });
  await page.screenshot({ path: `${SHOTS}zhouyi-phone.png`, fullPage: true });
  await page.fill('#q', '龙');
  await page.screenshot({ path: `${SHOTS}zhouyi-phone-hits.png` });
  assert.deepEqual(errors, []);
  await context.close();
});
