// The almanac page in Chromium: today and the crown, deep links, paging by
// keys, buttons, fields and the wheel across 1582, 1929, a leap month and a
// year boundary, the ends of the range, and midnight passing.
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite } from './harness.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');

const suite = pageSuite();

function open(path = 'ganzhili.html', { timezoneId = 'Asia/Shanghai', now = NOW, install = false, viewport = { width: 1280, height: 900 }, phone = false } = {}) {
  return openPage(suite, path, {
    contextOptions: { timezoneId, viewport, isMobile: phone, hasTouch: phone }, now, install, ready: '#grid .dd', attached: true,
  });
}

const text = (page, sel) => page.locator(sel).innerText();
// The chosen cell's label, the view in the fields, and the address's query.
const chosen = (page) => page.getAttribute('#grid [aria-pressed="true"]', 'aria-label');
const view = async (page) => `${await page.inputValue('#yearVal')}-${await page.inputValue('#monthVal')}`;
const focusedLabel = (page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.id);
const query = (page) => page.evaluate(() => location.search);

test('opens on today: the crown, the chosen day and its panel, the ring', async () => {
  const { page, errors, context } = await open();
  assert.equal(await text(page, '#crownToday'), '丙午年 辛卯月 戊子日');
  assert.equal(await text(page, '#crownTerm'), '春分在 5 日后');
  assert.equal(await view(page), '2026-3');
  assert.equal(await chosen(page), '3月15日 星期日，农历正月廿七');
  assert.match(await page.getAttribute('#grid [aria-pressed="true"]', 'class'), /is-today/);
  assert.equal(await page.locator('#grid [tabindex="0"]').count(), 1);
  assert.equal(await text(page, '#dayAway'), '即今日');
  assert.equal(await text(page, '#dayLunar'), '正月廿七');
  assert.equal(await text(page, '#dayYear'), '农历丙午年 · 属马 · 本月大');
  assert.equal(await text(page, '#calSub'), '农历 丙午马年 正月 · 二月');
  assert.match(await text(page, '#dayRows'), /节气\s*下一气 春分 · 3月20日 22:45（5 日后）/);
  assert.equal(await page.locator('#ringArt text').count(), 40);
  assert.equal(await page.locator('#ringArt circle').count(), 3);
  assert.equal(await page.getAttribute('#dayGz .gz b[data-wx="火"]', 'data-wx'), '火');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#dayGz [data-wx="火"]')).color), 'rgb(190, 26, 26)');
  await page.screenshot({ path: `${SHOTS}ganzhili-desktop.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a deep link chooses its day until another is chosen; a reload then opens today', async () => {
  const { page, errors, context } = await open('ganzhili.html?date=2026-10-29#x');
  assert.equal(await chosen(page), '10月29日 星期四，农历九月二十');
  assert.equal(await text(page, '#dayAway'), '距今 228 日后');
  await page.click('#grid [aria-pressed="true"]');
  assert.equal(await query(page), '?date=2026-10-29');
  await page.click('#grid [aria-label^="10月30日"]');
  assert.equal(await query(page), '');
  assert.equal(await page.evaluate(() => location.hash), '#x');
  await page.reload();
  await page.waitForSelector('#grid .dd');
  assert.equal(await chosen(page), '3月15日 星期日，农历正月廿七');

  // An impossible date opens today; the next choice also clears the query.
  await page.goto(`${suite.url}ganzhili.html?date=2026-02-30`);
  await page.waitForSelector('#grid .dd');
  assert.equal(await chosen(page), '3月15日 星期日，农历正月廿七');
  await page.keyboard.press('Tab');
  await page.click('#todayBtn');
  assert.equal(await query(page), '?date=2026-02-30');
  await page.click('#nextMonth');
  assert.equal(await query(page), '');
  assert.equal(await view(page), '2026-4');
  assert.deepEqual(errors, []);
  await context.close();
});

test('across the 1582 reform: the 4th, then the 15th', async () => {
  const { page, errors, context } = await open('ganzhili.html?date=1582-10-04');
  const days = await page.$$eval('#grid .dd:not(.is-out) b', (bs) => bs.map((b) => b.textContent));
  assert.deepEqual(days.slice(0, 6), ['1', '2', '3', '4', '15', '16']);
  assert.equal(days.length, 21);
  assert.match(await text(page, '#dayRows'), /远年\s*1582 年 10 月 15 日以前按儒略历记日/);
  await page.focus('#grid [aria-pressed="true"]');
  await page.keyboard.press('ArrowRight');
  assert.equal(await chosen(page), '10月15日 星期五，农历九月十九');
  assert.doesNotMatch(await text(page, '#dayRows'), /儒略历/);
  assert.equal(await focusedLabel(page), await chosen(page));
  await page.keyboard.press('ArrowLeft');
  assert.match(await chosen(page), /^10月4日 星期四/);
  // From 10 November back a month: the 10th does not exist, the 15th does.
  await page.keyboard.press('PageDown');
  for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowRight');
  assert.match(await chosen(page), /^11月10日/);
  await page.keyboard.press('PageUp');
  assert.match(await chosen(page), /^10月15日/);
  assert.equal(await view(page), '1582-10');
  await page.screenshot({ path: `${SHOTS}ganzhili-1582.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('across 1929: terms late in the day stay on their day; the clock changes at the new year', async () => {
  const { page, errors, context } = await open('ganzhili.html?date=1927-09-07');
  // Before 1929 the times are Beijing local mean time, and the page says so.
  assert.match(await text(page, '#dayRows'), /下一气 白露 · 9月8日 北京地方平时 23:51（1 日后）/);
  assert.equal(await page.locator('#grid .dd__note--term').first().innerText(), '白露');
  await page.click('#grid [aria-label^="9月8日"]');
  assert.match(await text(page, '#dayRows'), /节气\s*白露 · 北京地方平时 23:51 交/);

  await page.fill('#yearVal', '1928');
  await page.keyboard.press('Enter');
  await page.fill('#monthVal', '12');
  assert.equal(await view(page), '1928-12');
  await page.click('#grid [aria-label^="12月31日"]');
  await page.keyboard.press('ArrowRight');
  assert.equal(await view(page), '1929-1');
  assert.match(await chosen(page), /^1月1日 星期二/);
  assert.equal(await focusedLabel(page), await chosen(page));
  for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight');
  assert.match(await chosen(page), /^1月6日.*小寒/);
  assert.match(await text(page, '#dayRows'), /小寒 · \d\d:\d\d 交/);
  assert.doesNotMatch(await text(page, '#dayRows'), /地方平时/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a leap month and a year boundary, by keys, buttons and fields', async () => {
  const { page, errors, context } = await open('ganzhili.html?date=2023-03-21');
  assert.equal(await text(page, '#calSub'), '农历 癸卯兔年 二月 · 闰二月');
  await page.focus('#grid [aria-pressed="true"]');
  await page.keyboard.press('ArrowRight');
  assert.equal(await chosen(page), '3月22日 星期三，农历闰二月初一');
  assert.equal(await page.locator('#grid [aria-pressed="true"] .dd__note').innerText(), '闰二月');
  assert.equal(await text(page, '#dayLunar'), '闰二月初一');
  await page.keyboard.press('PageDown');
  assert.equal(await text(page, '#calSub'), '农历 癸卯兔年 闰二月 · 三月');

  // 31 January turns into the last day of February; ArrowDown from the last
  // week of December turns the year.
  await page.fill('#yearVal', '2024');
  await page.keyboard.press('Enter');
  await page.fill('#monthVal', '01');
  await page.click('#grid [aria-label^="1月31日"]');
  await page.keyboard.press('PageDown');
  assert.match(await chosen(page), /^2月29日/);
  assert.equal(await focusedLabel(page), await chosen(page));
  await page.click('#monthVal');
  await page.keyboard.type('12');
  assert.equal(await view(page), '2024-12');
  assert.match(await chosen(page), /^12月29日/);
  await page.focus('#grid [aria-pressed="true"]');
  await page.keyboard.press('ArrowDown');
  assert.equal(await view(page), '2025-1');
  assert.match(await chosen(page), /^1月5日/);
  assert.equal(await text(page, '#calSub'), '农历 甲辰龙 · 乙巳蛇年 腊月 · 正月');
  await page.keyboard.press('PageUp');
  assert.equal(await view(page), '2024-12');
  await page.click('#nextMonth');
  await page.click('#nextMonth');
  assert.equal(await view(page), '2025-2');
  await page.click('#prevMonth');
  assert.equal(await view(page), '2025-1');
  await page.focus('#grid [aria-pressed="true"]');
  await page.keyboard.press('Home');
  assert.equal(await chosen(page), '3月15日 星期日，农历正月廿七');
  await page.screenshot({ path: `${SHOTS}ganzhili-leap.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the year and month fields: typing, keys and the wheel', async () => {
  const { page, errors, context } = await open();
  await page.click('#monthVal');
  await page.keyboard.type('1');
  assert.equal(await view(page), '2026-1');
  assert.match(await chosen(page), /^3月15日/);
  await page.keyboard.press('Enter');
  assert.match(await chosen(page), /^1月15日/);
  await page.keyboard.type('13');
  assert.equal(await view(page), '2026-12');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'monthVal');
  // Leaving the field commits a typed value.
  await page.keyboard.type('7');
  await page.click('#dayLunar');
  assert.equal(await view(page), '2026-7');

  await page.click('#yearVal');
  await page.keyboard.type('0');
  await page.keyboard.press('Enter');
  assert.equal(await view(page), '1-7');
  await page.keyboard.type('5000');
  assert.equal(await view(page), '3000-7');
  await page.keyboard.type('19');
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#yearVal'), '3000');
  await page.keyboard.press('ArrowDown');
  assert.equal(await view(page), '2999-7');
  await page.keyboard.press('ArrowUp');
  assert.equal(await view(page), '3000-7');
  await page.focus('#monthVal');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await view(page), '3000-9');

  // Wheel down moves on in time; small deltas add up.
  await page.click('#todayBtn');
  // The lit mark lasts a moment only: watch for it rather than race its timer.
  await page.evaluate(() => {
    const label = document.getElementById('yearVal').closest('.turn');
    window.spun = false;
    new MutationObserver(() => { if (label.classList.contains('is-spun')) window.spun = true; })
      .observe(label, { attributes: true, attributeFilter: ['class'] });
  });
  await page.hover('#yearVal');
  await page.mouse.wheel(0, 40);
  assert.equal(await view(page), '2027-3');
  assert.equal(await page.evaluate(() => window.spun), true);
  await page.mouse.wheel(0, -39);
  assert.equal(await view(page), '2027-3');
  await page.mouse.wheel(0, -1);
  assert.equal(await view(page), '2026-3');
  await page.hover('#monthVal');
  await page.mouse.wheel(0, 120);
  assert.equal(await view(page), '2026-6');
  await page.waitForFunction(() => !document.querySelector('.turn.is-spun'));
  assert.deepEqual(errors, []);
  await context.close();
});

test('the ends of the range: January of the year 1 and December of 3000', async () => {
  const { page, errors, context } = await open('ganzhili.html?date=0001-01-01');
  assert.equal(await page.isDisabled('#prevMonth'), true);
  assert.equal(await page.isDisabled('#nextMonth'), false);
  assert.equal(await page.locator('#grid .dd--void').count(), 5);
  await page.focus('#grid [aria-pressed="true"]');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await chosen(page), await page.getAttribute('#grid [data-n]', 'aria-label'));
  await page.goto(`${suite.url}ganzhili.html?date=3000-12-31`);
  await page.waitForSelector('#grid .dd');
  assert.equal(await page.isDisabled('#nextMonth'), true);
  await page.click('#nextMonth', { force: true });
  assert.equal(await view(page), '3000-12');
  assert.deepEqual(errors, []);
  await context.close();
});

test('when midnight passes, the 今 seal and the crown move and the chosen day stays', async () => {
  const { page, errors, context } = await open('ganzhili.html', {
    install: true, now: new Date('2026-03-15T23:59:30-04:00'), timezoneId: 'America/New_York',
  });
  await page.click('#grid [aria-label^="3月10日"]');
  assert.match(await page.getAttribute('#grid .is-today', 'aria-label'), /^3月15日/);
  const crown = await text(page, '#crownToday');
  await page.clock.runFor(61000);
  assert.match(await page.getAttribute('#grid .is-today', 'aria-label'), /^3月16日/);
  assert.notEqual(await text(page, '#crownToday'), crown);
  assert.match(await chosen(page), /^3月10日/);
  assert.equal(await text(page, '#dayAway'), '距今 6 日前');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a phone-wide window stacks the day under the month', async () => {
  const { page, errors, context } = await open('ganzhili.html?date=2024-02-10', { viewport: { width: 390, height: 844 }, phone: true });
  const box = await page.evaluate(() => {
    const r = (s) => document.querySelector(s).getBoundingClientRect();
    return { cal: r('.cal').bottom, day: r('.day').top, grid: r('#grid').width, width: document.documentElement.scrollWidth, ring: getComputedStyle(document.querySelector('.ring')).display };
  });
  assert.ok(box.day >= box.cal);
  assert.ok(box.width <= 390, `page ${box.width} px wide`);
  assert.equal(box.ring, 'none');
  await page.screenshot({ path: `${SHOTS}ganzhili-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});
