// The four-pillar page in Chromium: the natal chart with luck and flow rows,
// typed charts and deep links.
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS } from './harness.js';
import { open, stored, text } from './bazi-page.js';

const rowSub = (page, kind) => text(page, `#flow [data-flow="${kind}"] .flow__sub`);
const rowGz = (page, kind) => text(page, `#flow [data-flow="${kind}"] .flow__gz`);
const nav = (page, kind, dir) => page.click(`#flow [data-flow="${kind}"] [data-nav="${dir}"]`);

test('the natal chart steps through its luck and flow rows', async () => {
  const seed = {
    'bazi.charts.v1': JSON.stringify([
      { id: 'r1', name: '阿甲', sex: 1, type: 'birth', year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 },
    ]),
  };
  const { page, errors } = await open('bazi.html', { seed });
  await page.click('#modeMing');
  await page.locator('#savedList [data-action="cast"]').click();
  assert.match(await text(page, '#flow .flow__note'), /^8 岁 3 月起运 · 顺行$/);
  assert.equal(await rowSub(page, 'year'), '2026 · 37岁');
  assert.equal(await rowSub(page, 'month'), '惊蛰 3/5');
  assert.equal(await rowSub(page, 'day'), '3/15');
  assert.equal(await rowSub(page, 'hour'), '巳时');
  assert.equal(await rowSub(page, 'step'), '2018–2027 · 29岁');
  assert.equal(await page.isVisible('#flow [data-now]'), false);

  await nav(page, 'year', 1);
  assert.equal(await rowSub(page, 'year'), '2027 · 38岁');
  assert.equal(await rowSub(page, 'month'), '惊蛰 3/6');
  assert.match(await text(page, '#ben .grid__head:nth-child(7)'), /流年\s*2027/);
  assert.equal(await page.isVisible('#flow [data-now]'), true);
  await nav(page, 'year', 1);
  assert.equal(await rowSub(page, 'step'), '2028–2037 · 39岁');

  // Months across the year end, days and hours within the month.
  await nav(page, 'month', -1);
  assert.equal(await rowSub(page, 'month'), '立春 2/4');
  await nav(page, 'month', -1);
  assert.equal(await rowSub(page, 'year'), '2027 · 38岁');
  assert.match(await rowSub(page, 'month'), /^小寒 1\/\d+$/);
  assert.equal(await rowSub(page, 'step'), '2018–2027 · 29岁');
  const day = await rowSub(page, 'day');
  await nav(page, 'day', 1);
  assert.notEqual(await rowSub(page, 'day'), day);
  const hour = await rowSub(page, 'hour');
  await nav(page, 'hour', 1);
  assert.notEqual(await rowSub(page, 'hour'), hour);

  // Luck steps: back to the childhood span, which is the first.
  for (let i = 0; i < 3; i++) await nav(page, 'step', -1);
  assert.equal(await rowGz(page, 'step'), '童限');
  assert.equal(await rowSub(page, 'step'), '1990–1997 · 1岁');
  assert.equal(await page.isDisabled('#flow [data-flow="step"] [data-nav="-1"]'), true);
  assert.match(await text(page, '#ben .grid__head:nth-child(6)'), /大运\s*童限/);

  // The wheel over a row moves it; upwards is later.
  await page.hover('#flow [data-flow="year"]');
  await page.mouse.wheel(0, -40);
  assert.match(await rowSub(page, 'year'), /^1991 ·/);

  await page.click('#flow [data-now]');
  assert.equal(await rowSub(page, 'year'), '2026 · 37岁');

  // Picking a relation lights its characters in the table.
  const item = page.locator('#xcCols .xc__item').first();
  await item.click();
  assert.equal(await item.getAttribute('aria-pressed'), 'true');
  const lit = (await item.getAttribute('data-lit')).split(' ');
  assert.equal(await page.locator('#ben .is-lit').count(), lit.length);
  await item.press('Enter');
  assert.equal(await page.locator('#ben .is-lit').count(), 0);

  await page.screenshot({ path: `${SHOTS}bazi-natal.png`, fullPage: true });
  assert.deepEqual(errors, []);
});

test('walking days across a jie shows the jie day once; walking hours passes both of its halves', async () => {
  const seed = {
    'bazi.benming.v1': JSON.stringify({ pillars: ['庚午', '辛巳', '丁丑', '甲辰'], sex: 1, birth: { year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 } }),
  };
  const { page, errors } = await open('bazi.html', { seed });
  await page.click('#modeMing');
  // Steps one row `n` times inside the page and reads the month, day and hour notes after each.
  const walk = (kind, n) =>
    page.evaluate(([k, times]) => {
      const sub = (row) => document.querySelector(`#flow [data-flow="${row}"] .flow__sub`).textContent;
      const out = [];
      for (let i = 0; i < times; i++) {
        document.querySelector(`#flow [data-flow="${k}"] [data-nav="1"]`).click();
        out.push([sub('month'), sub('day'), sub('hour')]);
      }
      return out;
    }, [kind, n]);

  // 惊蛰 2026 fell on 3/5 and 清明 on 4/5, both well before 23:00.
  const days = await walk('day', 35);
  const dayNotes = days.map(([, d]) => d);
  for (let i = 1; i < dayNotes.length; i++) assert.notEqual(dayNotes[i], dayNotes[i - 1], `day ${i}`);
  assert.ok(days.some(([m]) => m.startsWith('清明')));
  assert.equal(dayNotes.filter((d) => d === '4/5').length, 1);

  await page.click('#flow [data-now]');
  // Walking back into the 卯 month skips the jie day's other standing too:
  // from 4/5 of 清明 the step lands on 4/4. Then hour by hour across 清明.
  const toEnd = await walk('day', 40);
  const first = toEnd.findIndex(([m]) => m.startsWith('清明'));
  await page.evaluate((n) => {
    for (let i = 0; i < n; i++) document.querySelector('#flow [data-flow="day"] [data-nav="-1"]').click();
  }, toEnd.length - first + 1);
  assert.match(await rowSub(page, 'month'), /^惊蛰/);
  assert.equal(await rowSub(page, 'day'), '4/4');
  // 清明 fell at 02:39 on 4/5: 子 and part of 丑 belong to 惊蛰, the rest of 丑 on to 清明.
  const hours = await walk('hour', 16);
  const trail = hours.map(([m, d, h]) => `${m.slice(0, 2)}|${d}|${h}`);
  assert.equal(trail.indexOf('惊蛰|4/5|丑时'), trail.indexOf('惊蛰|4/5|子时') + 1, trail.join(' '));
  assert.equal(trail.indexOf('清明|4/5|丑时'), trail.indexOf('惊蛰|4/5|丑时') + 1, trail.join(' '));
  assert.equal(trail[trail.indexOf('清明|4/5|丑时') + 1], '清明|4/5|寅时');
  const seen = hours.map(([m, d, h]) => `${m}|${d}|${h}`);
  assert.equal(new Set(seen).size, seen.length);
  assert.deepEqual(errors, []);
});

test('a typed chart guesses its births; one that never occurs shows the luck order only', async () => {
  const seed = {
    'bazi.charts.v1': JSON.stringify([
      { id: 'p1', name: '', sex: 1, type: 'pillars', pillars: ['庚午', '辛巳', '丁丑', '甲辰'] },
      // Eight characters that fall on no moment of 1900–2100.
      { id: 'p2', name: '', sex: 1, type: 'pillars', pillars: ['辛未', '庚寅', '庚寅', '丙子'] },
    ]),
  };
  const { page, errors } = await open('bazi.html', { seed });
  await page.click('#modeMing');
  await page.locator('#savedList [data-action="cast"]').first().click();
  const guesses = page.locator('#flow .flow__page');
  assert.ok((await guesses.count()) >= 1 && (await guesses.count()) <= 12);
  assert.match(await text(page, '#flow .flow__guess'), /反推生辰/);
  assert.match(await page.locator('#flow .flow__page[aria-pressed="true"]').innerText(), /^1990-05-12 辰时$/);
  await nav(page, 'year', 1);
  await guesses.first().click();
  assert.equal(await page.getAttribute('#flow .flow__page >> nth=0', 'aria-pressed'), 'true');
  assert.equal(await rowSub(page, 'year'), '2026 · 97岁');

  await page.click('#savedView');
  await page.locator('#savedList [data-action="cast"]').nth(1).click();
  assert.equal(await page.locator('#flow .flow__page').count(), 0);
  assert.match(await text(page, '#flow .flow__note'), /^逆行 · 1900–2100 间无此八字，不计起运之岁$/);
  assert.equal(await rowGz(page, 'step'), '—');
  assert.equal(await rowSub(page, 'step'), '未择');
  assert.equal(await page.isDisabled('#flow [data-flow="step"] [data-nav="-1"]'), true);
  assert.equal(await page.isDisabled('#flow [data-flow="step"] [data-nav="1"]'), false);
  await nav(page, 'step', 1);
  assert.equal(await rowSub(page, 'step'), '第 1 步');
  assert.match(await text(page, '#ben .grid__head:nth-child(6)'), /大运\s*第 1 步/);
  assert.deepEqual(errors, []);
});

test('a deep link with sex opens 命盘 for this visit and can be saved', async () => {
  const { page, errors } = await open('bazi.html?time=1990-05-12T08%3A30&tz=480&sex=m&year=2030#x');
  assert.equal(await page.getAttribute('#modeMing', 'aria-selected'), 'true');
  assert.equal(await stored(page, 'bazi.side.v1'), null);
  assert.equal(await rowSub(page, 'year'), '2030 · 41岁');
  assert.equal(await rowSub(page, 'month'), '立春 2/4');
  assert.equal(await rowSub(page, 'step'), '2028–2037 · 39岁');
  assert.match(await text(page, '#ben'), /庚[\s\S]*午/);
  assert.match(await text(page, '#benMsg'), /^来自链接的命盘，尚未保存。\s*存为命盘$/);
  assert.equal(await stored(page, 'bazi.benming.v1'), null);
  // After a move, the link's year is not applied again.
  await nav(page, 'year', 1);
  assert.match(await rowSub(page, 'year'), /^2031/);

  await page.click('#benMsg .ben__save');
  await page.waitForFunction(() => /当前本命：无名氏/.test(document.getElementById('benMsg').innerText));
  const list = JSON.parse(await stored(page, 'bazi.charts.v1'));
  assert.deepEqual(
    list.map(({ id, ...r }) => r),
    [{ name: '', sex: 1, type: 'birth', year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 }],
  );
  assert.equal(new URL(page.url()).search, '');
  assert.equal(new URL(page.url()).hash, '#x');
  assert.deepEqual(errors, []);
});

test('a flow year stepped back before the birth shows no age', async () => {
  const { page, errors } = await open('bazi.html?time=2024-05-12T08%3A30&tz=480&sex=m&year=2024');
  assert.equal(await rowSub(page, 'year'), '2024 · 1岁');
  await nav(page, 'year', -1);
  assert.equal(await rowSub(page, 'year'), '2023');
  assert.equal(await rowSub(page, 'step'), '尚未出生');
  await nav(page, 'year', -1);
  assert.equal(await rowSub(page, 'year'), '2022');
  await nav(page, 'year', 1);
  await nav(page, 'year', 1);
  assert.equal(await rowSub(page, 'year'), '2024 · 1岁');
  assert.deepEqual(errors, []);
});

test('a birth before 立春 of year 1 counts its childhood from year 1, not from a year 0', async () => {
  const { page, errors } = await open('bazi.html?time=0001-01-01T00%3A00&tz=480&sex=f&year=3');
  assert.equal(await rowGz(page, 'step'), '童限');
  assert.equal(await rowSub(page, 'step'), '1–7 · 2岁');
  assert.equal(await rowSub(page, 'year'), '3 · 4岁');
  await nav(page, 'year', -1);
  await nav(page, 'year', -1);
  assert.equal(await rowSub(page, 'year'), '1 · 2岁');
  assert.equal(await rowSub(page, 'step'), '1–7 · 2岁');
  assert.equal(await page.isDisabled('#flow [data-flow="year"] [data-nav="-1"]'), true);
  assert.deepEqual(errors, []);
});

test('a deep link without sex shows the pillars only and offers both sexes', async () => {
  const { page, errors } = await open('bazi.html?pillars=庚午辛巳丁丑甲辰');
  assert.match(await text(page, '#ben'), /日主/);
  assert.equal(await page.locator('#ben .grid__head').count(), 4);
  assert.equal(await text(page, '#flow'), '性别未提供，乾坤、大运顺逆与起运待补。');
  assert.match(await text(page, '#benMsg'), /性别尚未提供；四柱已排出，补充后可看大运与保存。/);
  const buttons = page.locator('#benMsg .ben__save');
  assert.deepEqual(await buttons.allInnerTexts(), ['补为男命', '补为女命']);
  await Promise.all([page.waitForURL(/sex=f/), buttons.nth(1).click()]);
  await page.waitForSelector('#flow .flow__rows');
  assert.equal(new URL(page.url()).searchParams.get('sex'), 'f');
  assert.equal(new URL(page.url()).searchParams.get('pillars'), '庚午辛巳丁丑甲辰');
  assert.match(await text(page, '#benMsg'), /尚未保存/);
  assert.deepEqual(errors, []);
});
