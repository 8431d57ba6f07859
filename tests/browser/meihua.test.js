// The plum-blossom page in Chromium: casting by trigrams, the hour picker, the
// trip to the I Ching reader and back, deep links, and the phone width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, pageScrollTop, until } from './harness.js';
import {
  movingTitle, open, suite, waitChart, watchCalc,
} from './meihua-page.js';

test('typing a pair casts at once; a single name waits; a bad text shows the error', async () => {
  const { page, errors, context } = await open();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'guaInput');
  assert.equal(await page.locator('#nowShi').innerText(), '午时 · 数 7');
  assert.equal(await page.locator('#cast').isHidden(), true);
  await page.locator('#guaInput').pressSequentially('乾');
  assert.equal(await page.locator('#guaInputError').isHidden(), true);
  await watchCalc(page);
  await page.locator('#guaInput').pressSequentially('巽');
  await page.waitForFunction(() => window.calcSeen);
  await waitChart(page, '天风姤');
  // 乾 1 + 巽 5 + 午 7 = 13 → the first line moves.
  assert.equal(await movingTitle(page), '初六动');
  assert.deepEqual(await page.locator('#tilesUpper .tile[aria-pressed="true"]').evaluateAll((t) => t.map((x) => x.dataset.id)), ['qian']);
  assert.deepEqual(await page.locator('#tilesLower .tile[aria-pressed="true"]').evaluateAll((t) => t.map((x) => x.dataset.id)), ['xun']);
  const href = await page.locator('#plate a.hexrow--study').first().getAttribute('href');
  assert.match(href, /^zhouyi\.html\?meihua=.+&yao=0#44$/);
  assert.equal(JSON.parse(decodeURIComponent(/meihua=([^&]+)/.exec(href)[1])).input, '乾巽');
  assert.equal(await page.locator('#caseSave').isVisible(), true);
  await page.waitForFunction(() => !document.querySelector('#plate .line__yao')?.getAnimations().length);
  await page.screenshot({ path: `${SHOTS}meihua-xiang.png`, fullPage: true });

  await page.locator('#guaInput').press('Backspace');
  await page.waitForSelector('#plate .void');
  assert.equal(await page.locator('#guaInputError').isHidden(), true);
  assert.equal(await page.locator('#caseSave').isHidden(), true);
  for (const text of ['天', '乾x', '天风']) {
    await page.fill('#guaInput', text);
    assert.equal(await page.locator('#guaInputError').innerText(), '请输入两个卦名，先上后下，如「乾乾」「离艮」。', text);
    assert.equal(await page.locator('#guaInput').getAttribute('aria-invalid'), 'true');
  }
  await page.locator('#guaInput').press('Escape');
  assert.equal(await page.locator('#guaInput').inputValue(), '');
  assert.equal(await page.locator('#guaInputError').isHidden(), true);
  // Enter with nothing chosen names what is missing; one tile names the other.
  await page.locator('#guaInput').press('Enter');
  assert.equal(await page.locator('#alert').innerText(), '上下二卦皆未择，卦不能成。');
  await page.click('#tilesUpper .tile[data-id="li"]');
  assert.equal(await page.locator('#alert').isHidden(), true);
  await page.locator('#guaInput').press('Enter');
  assert.equal(await page.locator('#alert').innerText(), '下卦未择 —— 内卦所示为己，不可空。');
  await page.click('#tilesLower .tile[data-id="gen"]');
  await waitChart(page, '火山旅');
  assert.equal(await page.locator('#guaInput').inputValue(), '离艮');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the hour picker recasts with the chosen double hour, and only the newest cast lands', async () => {
  const { page, errors, context } = await open();
  await page.fill('#guaInput', '乾巽');
  await waitChart(page, '天风姤');
  await page.click('#pickerBtn');
  await page.waitForSelector('#picker.is-open');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pickerList');
  assert.equal(await page.locator('#opt-0').getAttribute('class'), 'opt is-active');
  // Down twice to 丑时 (2): 1 + 5 + 2 = 8 → the second line; Enter picks and does not cast by itself.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#pickerVal').innerText(), '丑时 · 01–03 · 数 二');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pickerBtn');
  await waitChart(page, '天风姤');
  assert.equal(await movingTitle(page), '九二动');
  const snap = await page.evaluate(() => history.state.meihua);
  assert.deepEqual(snap.chart.clock, [2026, 9, 29, 1, 20, 0, 0]);
  assert.equal(snap.shi, '2');
  // Change a tile and then the hour inside one cast: only the last pair and hour show.
  await watchCalc(page);
  await page.click('#tilesUpper .tile[data-id="kun"]');
  await page.click('#pickerBtn');
  await page.click('#opt-1');
  await page.waitForFunction(() => window.calcSeen);
  await waitChart(page, '地风升');
  // 坤 8 + 巽 5 + 子 1 = 14 → the second line; 子 sets 23:20 of the same day.
  assert.equal(await movingTitle(page), '九二动');
  assert.deepEqual((await page.evaluate(() => history.state.meihua)).chart.clock, [2026, 9, 29, 23, 20, 0, 0]);
  assert.equal(await page.locator('#plate .hex').count(), 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a line leads to the reader, and the reader leads back to the very same cast', async () => {
  const { page, errors, context } = await open('meihua.html', { viewport: { width: 1280, height: 600 } });
  await page.fill('#guaInput', '离离');
  await waitChart(page, '离为火');
  await page.click('#pickerBtn');
  await page.click('#opt-6');
  await waitChart(page, '离为火');
  const link = page.locator('#plate a.hexrow--study >> nth=1');
  await link.scrollIntoViewIfNeeded();
  assert.ok(await pageScrollTop(page) > 0);
  // The click may scroll again before it lands (a busy machine retries it):
  // the page promises the scroll it had when the link was followed.
  await page.evaluate(() => addEventListener('click', () => sessionStorage.setItem('test.followedAt', String(document.scrollingElement.scrollTop)), { capture: true, once: true }));
  await link.click();
  await page.waitForURL(/zhouyi\.html\?meihua=.*#28$/);
  await page.waitForSelector('.study-return');
  await page.click('.study-return');
  await page.waitForURL(/meihua\.html$/);
  await waitChart(page, '离为火');
  assert.equal(await page.locator('#guaInput').inputValue(), '离离');
  assert.equal(await page.locator('#pickerVal').innerText(), '巳时 · 09–11 · 数 六');
  // 离 3 + 离 3 + 巳 6 = 12 → the top line.
  assert.equal(await movingTitle(page), '上九动');
  assert.equal(await page.locator('#tilesUpper .tile[aria-pressed="true"]').getAttribute('data-id'), 'li');
  const scrolled = Number(await page.evaluate(() => sessionStorage.getItem('test.followedAt')));
  assert.ok(scrolled > 0);
  await until(async () => await pageScrollTop(page) === scrolled, 'the scroll comes back');
  assert.equal(new URL(page.url()).search, '');
  // A step back from a fresh study link comes back the same way.
  await page.click('#plate a.hexrow--study >> nth=0');
  await page.waitForURL(/zhouyi\.html.*&yao=5#30$/);
  await page.goBack();
  await waitChart(page, '离为火');
  assert.equal(await page.locator('#pickerVal').innerText(), '巳时 · 09–11 · 数 六');
  assert.deepEqual(errors, []);
  await context.close();
});

test('deep links open their cast and leave the address; links out of range open empty', async () => {
  const { page, errors, context } = await open('meihua.html?method=xiang&gua=乾巽&time=2026-10-29T15:20&lang=hans');
  await waitChart(page, '天风姤');
  // 乾 1 + 巽 5 + 申 9 = 15 → the third line.
  assert.equal(await movingTitle(page), '九三动');
  assert.equal(await page.locator('#guaInput').inputValue(), '乾巽');
  assert.equal(await page.locator('#pickerVal').innerText(), '自动 · 依此刻时辰');
  assert.equal(new URL(page.url()).search, '?lang=hans');
  for (const path of ['meihua.html?method=shi&time=1899-12-31T10:00', 'meihua.html?method=xiang&gua=乾巽&time=0099-01-01T10:00']) {
    await page.goto(suite.url + path);
    await page.waitForSelector('#plate .void');
    assert.equal(await page.locator('#tabXiang').getAttribute('aria-selected'), 'true', path);
  }
  await page.goto(`${suite.url}meihua.html?method=shi&time=2026-10-28T15:20`);
  await waitChart(page, '火雷噬嗑');
  assert.equal(await page.locator('#tabShi').getAttribute('aria-selected'), 'true');
  assert.equal(new URL(page.url()).hash, '#shi');
  assert.equal(await page.locator('#wD').inputValue(), '28');
  assert.deepEqual(errors, []);
  await context.close();
});

test('on a phone the columns stack and the plate follows the picks', async () => {
  const { page, errors, context } = await open('meihua.html?method=shi&time=2026-10-28T15:20', { viewport: { width: 390, height: 844 } });
  await waitChart(page, '火雷噬嗑');
  await page.waitForFunction(() => !document.querySelector('#plate .line__yao')?.getAnimations().length);
  const [pick, plate] = await Promise.all(['.pick', '#plate'].map((s) => page.locator(s).boundingBox()));
  assert.ok(plate.y >= pick.y + pick.height, 'plate under the picks');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390));
  await page.screenshot({ path: `${SHOTS}meihua-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the pair field speaks the page\'s script: picked tiles, a deep link and a switch', async () => {
  const hant = { 'shared.language.v1': 'zh-Hant' };
  const { page, errors, context } = await open('meihua.html', { seed: hant });
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
  const field = () => page.locator('#guaInput').inputValue();
  await page.click('#tilesUpper .tile[data-id="li"]');
  await page.click('#tilesLower .tile[data-id="dui"]');
  await waitChart(page, '火澤睽');
  assert.equal(await field(), '離兌');
  // Back to Simplified and again to Traditional: the field follows each switch.
  await page.click('.language-picker');
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hans');
  assert.equal(await field(), '离兑');
  for (const width of [1200, 420, 380]) {
    await page.setViewportSize({ width, height: 900 });
    await page.locator('#guaInput').screenshot({ path: `${SHOTS}meihua-pair-field-${width}.png` });
  }
  await page.click('.language-picker');
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
  assert.equal(await field(), '離兌');
  await page.goto(`${suite.url}meihua.html?method=xiang&gua=离兑&time=2026-10-29T15:20`);
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
  await waitChart(page, '火澤睽');
  assert.equal(await field(), '離兌');
  for (const width of [1200, 420, 380]) {
    await page.setViewportSize({ width, height: 900 });
    await page.locator('#guaInput').screenshot({ path: `${SHOTS}meihua-pair-field-${width}-hant.png` });
  }
  assert.deepEqual(errors, []);
  await context.close();
});
