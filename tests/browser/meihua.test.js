// The plum-blossom page in Chromium: casting by trigrams and by the moment,
// the hour picker, the time panel, the trip to the I Ching reader and back,
// deep links, and the case journal with a second tab writing to it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);
const KEY = 'meihua.cases.v1';
// A Thursday late morning in Beijing: 午时, number 7.
const NOW = new Date('2026-10-29T11:20:00+08:00');

function open(path = 'meihua.html', { seed = null, seedFlag = 'sessionStorage', viewport = { width: 1280, height: 900 }, now = NOW } = {}) {
  return openPage(suite, path, {
    contextOptions: { viewport, timezoneId: 'Asia/Shanghai' }, seed, seedFlag, now, ready: '#tilesUpper .tile', attached: true,
  });
}

// The casting screen lasts 620 ms only: record that it came rather than race it.
const watchCalc = (page) => page.evaluate(() => {
  window.calcSeen = false;
  const plate = document.getElementById('plate');
  new MutationObserver(() => { if (plate.querySelector('.calc')) window.calcSeen = true; })
    .observe(plate, { childList: true, subtree: true });
});
const stored = (page) => page.evaluate((k) => localStorage.getItem(k), KEY);
const plateName = (page) => page.locator('#plate .hex__name').innerText();
// The page writes 動; the script painter may show it as 动 in Simplified.
const movingTitle = async (page) => (await page.locator('#plate .hex__no').innerText()).replace('動', '动');
const waitChart = (page, name) => page.waitForFunction((n) => document.querySelector('#plate .hex__name')?.textContent === n, name);

const CASE = (over = {}) => ({
  id: 'c1', name: '问行', event: '出门', time: [2026, 10, 1, 9, 0], mode: 'xiang',
  chart: { upper: 'qian', lower: 'xun', clock: [2026, 9, 1, 9, 0, 0, 0] }, ...over,
});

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

test('the time tab casts the present, its fields commit, step and wheel, and Enter casts', async () => {
  const { page, errors, context } = await open('meihua.html#shi');
  await page.waitForSelector('#plate .hex');
  assert.equal(await page.locator('#tabShi').getAttribute('aria-selected'), 'true');
  assert.equal(await page.locator('#wY').inputValue(), '2026');
  assert.equal(await page.locator('#wH').inputValue(), '11');
  assert.match(await page.locator('#whenLunar').innerText(), /^农历丙午年 九月二十 · 午时$/);
  assert.equal(await page.locator('#qi .qi__row').count(), 3);
  assert.equal(await page.locator('#whenNow').isHidden(), true);
  const first = await plateName(page);
  await page.screenshot({ path: `${SHOTS}meihua-shi.png`, fullPage: true });

  // Typing a year commits at its fourth digit without casting.
  await page.click('#wY');
  await page.keyboard.type('198');
  assert.equal(await page.locator('#whenNow').isHidden(), true);
  await page.keyboard.type('7');
  await page.waitForSelector('#whenNow:not([hidden])');
  assert.equal(await page.locator('#wY').inputValue(), '1987');
  assert.equal(await plateName(page), first);
  assert.equal(await page.locator('#wS').isHidden(), true);
  // The committed field is selected again: one digit left behind is clamped to the first year.
  await page.keyboard.type('1');
  await page.click('#wM');
  assert.equal(await page.locator('#wY').inputValue(), '1900');
  // January 1900 has nothing before it; ArrowUp steps the month.
  await page.fill('#wM', '1');
  await page.locator('#wM').press('Tab');
  await page.locator('#wM').press('ArrowDown');
  assert.equal(await page.locator('#wM').inputValue(), '1');
  await page.locator('#wM').press('ArrowUp');
  assert.equal(await page.locator('#wM').inputValue(), '2');
  // From 31 March a month step up gives 30 April.
  await page.fill('#wM', '3');
  await page.fill('#wD', '31');
  assert.equal(await page.locator('#wD').inputValue(), '31');
  await page.locator('#wM').press('ArrowUp');
  assert.deepEqual(await page.evaluate(() => [wM.value, wD.value]), ['4', '30']);
  await page.fill('#wD', '10');
  await page.locator('#wD').press('Tab');
  // The wheel: 40 units make a step, scrolling down raises the value.
  const box = await page.locator('#wD').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const day = Number(await page.locator('#wD').inputValue());
  // The field's wheel mark lasts a moment: count the events the page has handled instead.
  await page.evaluate(() => {
    window.wheels = 0;
    document.addEventListener('wheel', () => { window.wheels += 1; });
  });
  await page.mouse.wheel(0, 30);
  await page.waitForFunction(() => window.wheels === 1);
  assert.equal(Number(await page.locator('#wD').inputValue()), day);
  await page.mouse.wheel(0, 10);
  await page.waitForFunction((d) => document.getElementById('wD').value === String(d + 1), day);
  await page.mouse.wheel(0, -80);
  await page.waitForFunction((d) => document.getElementById('wD').value === String(d - 1), day);
  // Enter commits and casts the pinned moment.
  await page.click('#wH');
  await page.keyboard.type('15');
  await watchCalc(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.calcSeen);
  await page.waitForSelector('#plate .hex');
  const snap = await page.evaluate(() => history.state.meihua);
  assert.equal(snap.follow, false);
  assert.deepEqual(snap.chart.clock.slice(0, 4), [1900, 3, day - 1, 15]);
  await page.click('#whenNow');
  await page.waitForSelector('#whenNow[hidden]', { state: 'attached' });
  assert.equal(await page.locator('#wY').inputValue(), '2026');
  assert.deepEqual(errors, []);
  await context.close();
});

// Pictures of the page as it stands, at 1200 and 420 px in both scripts: one
// page, resized and switched to Traditional in place.
async function shots(page, name) {
  for (const hant of [false, true]) {
    if (hant) {
      await page.click('.language-picker');
      await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
    }
    for (const width of [1200, 420]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: `${SHOTS}${name}-${width}${hant ? '-hant' : ''}.png`, fullPage: true });
    }
  }
}

test('entering the time tab leaves the focus on the cast button through its cast, and Enter there casts again', async () => {
  const { page, errors, context } = await open();
  await watchCalc(page);
  await page.click('#tabShi');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cast');
  await page.waitForFunction(() => window.calcSeen);
  await page.waitForSelector('#plate .hex');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cast');
  assert.equal(await page.locator('#cast').getAttribute('aria-disabled'), null);
  // The keys the focus came by: Enter on the button casts the present again.
  await watchCalc(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.calcSeen);
  await page.waitForSelector('#plate .hex');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cast');
  // Arrow keys on the tabs lead there too, the focus following the tab.
  await page.focus('#tabShi');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowRight');
  await page.waitForSelector('#plate .hex');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tabShi');
  await page.locator('#cast').focus();
  await page.waitForFunction(() => !document.querySelector('#plate .line__yao')?.getAnimations().length);
  await shots(page, 'meihua-shi-focus');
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
  const scrolled = await page.evaluate(() => window.scrollY);
  assert.ok(scrolled > 0);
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
  await page.waitForFunction((y) => window.scrollY === y, scrolled);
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
  assert.equal(await page.locator('#caseFormError').innerText(), '卦例资料不合，未保存。');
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
  assert.equal(await page.locator('#caseMsg').innerText(), '无法读取已存卦例，未删除，以免覆盖原数据。');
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
  assert.equal(await page.locator('#caseFormError').innerText(), '无法读取已存卦例，未保存，以免覆盖原数据。');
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
