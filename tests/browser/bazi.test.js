// The four-pillar page in Chromium: the time board with its dial; stored tabs;
// saved charts (the natal chart: bazi-natal.test.js, the pins and walker:
// bazi-pins.test.js, older and damaged records: bazi-records.test.js).
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, textIs } from './harness.js';
import { BIRTH_PILLARS, NOW, addBirth, crown, open, saveForm, stored, text, typeMoment } from './bazi-page.js';
import { TYPING_PAUSE_MS } from '../../web/shared/dial.js';

test('the time board charts the present moment and follows the dial', async () => {
  const { page, errors } = await open();
  assert.equal(await crown(page), '丙午 辛卯 戊子 丁巳');
  assert.equal(await page.inputValue('#cells .cell[data-key="h"] input'), '10');
  assert.match(await text(page, '#crownJie'), /惊蛰后 · 巳时\s*下节 清明 4月5日/);
  assert.equal(await page.locator('#grid button.zi[data-pin]').count(), 8);
  assert.equal(await page.getAttribute('#modePin', 'aria-selected'), 'true');
  assert.equal(await page.isVisible('#benBoard'), false);

  // One hour up with the arrow key, then one down with the wheel.
  await page.focus('#cells .cell[data-key="h"] input');
  await page.keyboard.press('ArrowUp');
  assert.equal(await crown(page), '丙午 辛卯 戊子 戊午');
  await page.hover('#cells .cell[data-key="h"]');
  await page.mouse.wheel(0, 40);
  assert.equal(await crown(page), '丙午 辛卯 戊子 丁巳');

  await typeMoment(page, '#cells', [1990, 5, 12, 8, 30]);
  assert.equal(await crown(page), BIRTH_PILLARS);
  await page.click('#nowBtn');
  assert.equal(await crown(page), '丙午 辛卯 戊子 丁巳');

  await page.screenshot({ path: `${SHOTS}bazi-time-board.png`, fullPage: true });
  assert.deepEqual(errors, []);
});

test('a moment typed into the dial draws the chart once, not at each cell', async () => {
  const { page, errors } = await open('bazi.html', { install: true });
  await page.clock.pauseAt(new Date(NOW.getTime() + 3600000));
  await page.evaluate(() => {
    window.draws = 0;
    new MutationObserver((records) => { window.draws += records.filter((r) => r.addedNodes.length).length; })
      .observe(document.getElementById('grid'), { childList: true });
  });
  const draws = () => page.evaluate(() => window.draws);
  await page.click('#cells .cell[data-key="y"] input');
  await page.keyboard.type('199005120830', { delay: 60 });
  assert.equal(await draws(), 1);
  assert.equal(await crown(page), '庚午 辛巳 丁丑 甲辰');
  // A pause after a part of a moment draws that part, once.
  await page.click('#cells .cell[data-key="y"] input');
  await page.keyboard.type('2001', { delay: 60 });
  assert.equal(await draws(), 1);
  await page.clock.runFor(TYPING_PAUSE_MS);
  assert.equal(await draws(), 2);
  assert.match(await crown(page), /^辛巳 /);
  assert.deepEqual(errors, []);
});

test('the dial charts the first two days of the year 1 and steps back from them without a fault', async () => {
  const { page, errors } = await open();
  await typeMoment(page, '#cells', [1, 1, 3, 12, 0]);
  assert.equal(await crown(page), '庚申 戊子 己卯 庚午');
  await page.focus('#cells .cell[data-key="d"] input');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#cells .cell[data-key="d"] input'), '02');
  assert.equal(await crown(page), '庚申 戊子 戊寅 戊午');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#cells .cell[data-key="d"] input'), '01');
  assert.equal(await crown(page), '庚申 戊子 丁丑 丙午');
  assert.match(await text(page, '#crownJie'), /大雪后 · 午时/);
  assert.deepEqual(errors, []);
});

test('stored tabs: "xc" opens 命盘, anything else 时盘, a throwing storage still works', async () => {
  for (const [value, tab] of [['"xc"', 'modeMing'], ['"ming"', 'modeMing'], ['"pin"', 'modePin'], ['{bad', 'modePin']]) {
    const { page, context } = await open('bazi.html', { seed: { 'bazi.side.v1': value } });
    assert.equal(await page.getAttribute(`#${tab}`, 'aria-selected'), 'true', value);
    await context.close();
  }
  const { page, errors } = await open('bazi.html', {
    init: () => {
      const fail = () => {
        throw new Error('denied');
      };
      Object.defineProperty(window, 'localStorage', { get: fail });
    },
  });
  assert.equal(await page.getAttribute('#modePin', 'aria-selected'), 'true');
  await page.click('#modeMing');
  assert.equal(await page.isVisible('#benBoard'), true);
  assert.deepEqual(errors, []);
});

test('saving, editing and deleting charts; a saved chart becomes the natal chart', async () => {
  const { page, errors } = await open();
  await page.click('#modeMing');
  assert.equal(await page.getAttribute('#savedView', 'aria-selected'), 'true');
  await addBirth(page, '阿甲', [1990, 5, 12, 8, 30]);
  assert.equal(await page.isVisible('#benForm'), false);
  assert.equal(await text(page, '#savedCount'), '1');
  const card = page.locator('#savedList .saved-item').first();
  assert.match(await card.innerText(), /阿甲\s*男 · 1990-05-12 08:30 · UTC\+09:00\s*庚午 辛巳 丁丑 甲辰/);

  // Edit with the same pillars typed by hand: still a birth with its offset.
  await card.locator('[data-action="edit"]').click();
  assert.match(await text(page, '#chartFormTitle'), /修改：阿甲/);
  await page.click('#formHow [data-how="pillars"]');
  await page.fill('#benInput', '庚午辛巳丁丑甲辰');
  assert.equal(await text(page, '#formPreview'), `四柱\u3000${BIRTH_PILLARS}`);
  await page.fill('#savedName', '阿乙');
  await saveForm(page);
  let list = JSON.parse(await stored(page, 'bazi.charts.v1'));
  assert.equal(list.length, 1);
  assert.equal(list[0].type, 'birth');
  assert.equal(list[0].name, '阿乙');
  const id = list[0].id;

  // Other pillars: the same record becomes a pillars record.
  await page.locator('#savedList [data-action="edit"]').click();
  await page.click('#formHow [data-how="pillars"]');
  await page.fill('#benInput', '庚午 辛巳 庚辰 庚辰');
  await page.fill('#benInput', '庚午 辛巳 庚辰 甲辰');
  assert.match(await page.getAttribute('#formPreview', 'class'), /is-bad/);
  await page.fill('#benInput', '庚午 辛巳 庚辰 庚辰');
  await saveForm(page);
  list = JSON.parse(await stored(page, 'bazi.charts.v1'));
  assert.deepEqual(list, [{ id, name: '阿乙', sex: 1, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'] }]);
  assert.match(await text(page, '#savedList'), /男 · 四柱命盘/);

  // A second chart goes on top; deleting asks once more.
  await addBirth(page, '阿丙', [1988, 2, 4, 10, 0], '0');
  assert.match(await text(page, '#savedList .saved-item:first-child'), /阿丙\s*女 · 1988-02-04 10:00/);
  await page.locator('#savedList .saved-item').nth(1).locator('[data-action="delete"]').click();
  await page.locator('#savedList [data-action="confirm"]').click();
  await textIs(page, '#savedMessage', '命盘已删除。');
  assert.equal(await page.locator('#savedList .saved-item').count(), 1);
  assert.equal(JSON.parse(await stored(page, 'bazi.charts.v1')).length, 1);

  // 排盘: the natal table with its five flow columns.
  await page.locator('#savedList [data-action="cast"]').click();
  assert.equal(await page.getAttribute('#benView', 'aria-selected'), 'true');
  assert.match(await text(page, '#benMsg'), /当前本命：阿丙/);
  assert.equal(await page.getAttribute('#ben', 'class'), 'grid grid--flow');
  assert.equal(await page.locator('#ben .grid__head').count(), 9);
  assert.deepEqual(JSON.parse(await stored(page, 'bazi.benming.v1')), {
    pillars: ['丁卯', '癸丑', '己丑', '己巳'],
    sex: 0,
    birth: { year: 1988, month: 2, day: 4, hour: 10, minute: 0, tz: 480 },
  });
  assert.deepEqual(errors, []);
});
