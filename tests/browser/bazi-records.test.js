// The four-pillar page in Chromium: older and foreign-zone records, moments
// charted with their own offsets, and stores that cannot be read or written.
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { SHOTS } from './harness.js';
import { addBirth, crown, open, stored, text, typeMoment } from './bazi-page.js';

test('the older natal chart shows as 原本命; stored names stay text', async () => {
  const seed = {
    'bazi.benming.v1': JSON.stringify({ pillars: ['庚午', '辛巳', '丁丑', '甲辰'], sex: null }),
  };
  const { page, errors } = await open('bazi.html', { seed });
  await page.click('#modeMing');
  assert.equal(await page.getAttribute('#benView', 'aria-selected'), 'true');
  assert.equal(await page.locator('#ben .grid__head').count(), 9);
  assert.match(await text(page, '#ben'), /元男/);
  await page.click('#savedView');
  assert.match(await text(page, '#savedList'), /原本命\s*男 · 四柱命盘/);
  assert.equal(await stored(page, 'bazi.charts.v1'), null);

  const evil = '<img src=x id=evil>';
  await addBirth(page, evil, [2000, 1, 1, 0, 0]);
  const list = JSON.parse(await stored(page, 'bazi.charts.v1'));
  assert.deepEqual(list.map((r) => r.name), [evil, '原本命']);
  await page.locator('#savedList [data-action="cast"]').first().click();
  assert.equal(await page.locator('#evil').count(), 0);
  assert.equal(await text(page, '#benMsg'), `当前本命：${evil}`);
  await page.screenshot({ path: `${SHOTS}bazi-natal-tab.png`, fullPage: false });
  assert.deepEqual(errors, []);
});

test('a summer and a winter moment are charted with their own offsets', async () => {
  const { page } = await open('bazi.html', { timezoneId: 'America/New_York' });
  // 惊蛰 2021 fell at 08:53 UTC: 03:53 on the winter clock, 04:53 on the summer one.
  await typeMoment(page, '#cells', [2021, 3, 5, 3, 30]);
  assert.equal((await crown(page)).split(' ')[1], '庚寅');
  await typeMoment(page, '#cells', [2021, 3, 5, 4, 0]);
  assert.equal((await crown(page)).split(' ')[1], '辛卯');
  // 立冬 2021 fell at 04:58 UTC, 00:58 on the summer clock still in force that night.
  await typeMoment(page, '#cells', [2021, 11, 7, 0, 30]);
  assert.equal((await crown(page)).split(' ')[1], '戊戌');
  await typeMoment(page, '#cells', [2021, 11, 7, 0, 59]);
  assert.equal((await crown(page)).split(' ')[1], '己亥');
});

test('records from other zones survive on a machine whose clock skips their wall time', async () => {
  const synced = await readFile(new URL('../fixtures/bazi-records/synced-store.json', import.meta.url), 'utf8');
  const { page, errors } = await open('bazi.html', { seed: { 'bazi.charts.v1': synced }, timezoneId: 'America/New_York' });
  await page.click('#modeMing');
  // 2024-03-10 02:30 does not exist on a New York clock; the record belongs to its own offset.
  assert.equal(await page.locator('#savedList .saved-item').count(), 4);
  assert.match(await text(page, '#savedList'), /纽约春\s*男 · 2024-03-10 02:30 · UTC-05:00/);
  await addBirth(page, '新', [2001, 1, 1, 12, 0]);
  const list = JSON.parse(await stored(page, 'bazi.charts.v1'));
  // The items this version cannot show are carried over, not written away.
  assert.deepEqual(list.map((r) => r.id), [list[0].id, 'a1', 'a2', 'a3', 'a5', 'a4', 'a1']);
  assert.equal(list[5].type, 'ziwei-link');
  assert.deepEqual(errors, []);
});

test('a natal chart the browser cannot remember is still shown, with a warning', async () => {
  const seed = {
    'bazi.charts.v1': JSON.stringify([{ id: 'p', name: '', sex: 0, type: 'pillars', pillars: ['庚午', '辛巳', '丁丑', '甲辰'] }]),
  };
  const init = () => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function guarded(key, value) {
      if (key === 'bazi.benming.v1') throw new Error('quota');
      return set.call(this, key, value);
    };
  };
  const { page, errors } = await open('bazi.html', { seed, init });
  await page.click('#modeMing');
  await page.locator('#savedList [data-action="cast"]').click();
  assert.equal(await text(page, '#benMsg'), '已载入本命对照，但浏览器未能记住。');
  assert.match(await page.getAttribute('#benMsg', 'class'), /is-bad/);
  assert.equal(await page.locator('#ben .grid__head').count(), 9);
  assert.match(await text(page, '#ben'), /元女/);
  assert.deepEqual(errors, []);
});

test('a store holding JSON that is no list is told as damaged and kept as it is', async () => {
  const { page, errors } = await open('bazi.html', { seed: { 'bazi.charts.v1': '{}' } });
  assert.equal(await text(page, '#savedMessage'), '无法读取已存命盘；仍可输入八字排盘。');
  await page.click('#modeMing');
  await addBirth(page, '阿甲', [1990, 5, 12, 8, 30]);
  const said = await text(page, '#savedMessage');
  assert.match(said, /已损坏.*不是一份命盘列表/);
  assert.match(said, /清除本站的网站数据/);
  assert.doesNotMatch(said, /浏览器无法写入/);
  assert.equal(await stored(page, 'bazi.charts.v1'), '{}');
  assert.deepEqual(errors, []);
});
