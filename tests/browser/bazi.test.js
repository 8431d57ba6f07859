// The four-pillar page in Chromium: the time board with its dial, pins and
// walker; stored tabs; saved charts (the natal chart: bazi-natal.test.js).
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { SHOTS } from './harness.js';
import { BIRTH_PILLARS, NOW, addBirth, crown, open, stored, text, typeMoment } from './bazi-page.js';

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

test('pins: toggling, walking to the next and previous match, contradictions', async () => {
  const { page, errors } = await open();
  assert.match(await text(page, '#held'), /未钉一字。/);
  assert.equal(await page.isVisible('#found'), false);

  // Pin the day stem 戊 and the hour branch 巳; pinning 子 then 子 again at
  // the day branch releases it.
  await page.click('#grid [data-k="2g"]');
  await page.click('#grid [data-k="3z"]');
  await page.click('#grid [data-k="2z"]');
  await page.click('#grid [data-k="2z"]');
  assert.equal(await page.getAttribute('#grid [data-k="2g"]', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('#grid [data-k="2z"]', 'aria-pressed'), 'false');
  assert.equal(await text(page, '#pinCount'), '已钉 2 字');
  assert.match(await text(page, '#held'), /日主\s*戊[\s\S]*时支\s*巳/);
  assert.equal(await page.getAttribute('#held .held', 'aria-label'), '释放 日主 戊');
  assert.equal(await page.isVisible('#found'), true);

  // Next match: the next 戊 day (ten days on) at the start of its 巳 shichen.
  const at = async () => `${await page.inputValue('#cells .cell[data-key="d"] input')} ${await page.inputValue('#cells .cell[data-key="h"] input')}:${await page.inputValue('#cells .cell[data-key="n"] input')}`;
  // The spin mark lasts a moment only: watch for it rather than race its timer.
  await page.evaluate(() => {
    const found = document.getElementById('found');
    window.spun = false;
    new MutationObserver(() => { if (found.classList.contains('is-spun')) window.spun = true; })
      .observe(found, { attributes: true, attributeFilter: ['class'] });
  });
  await page.click('#nextHit');
  assert.equal(await at(), '25 10:00');
  assert.match((await crown(page)).split(' ')[2], /^戊/);
  assert.equal(await page.evaluate(() => window.spun), true);
  assert.match(await text(page, '#foundWhen'), /2026-03-25\s*巳时/);
  assert.equal(await page.locator('#foundZhu .is-pinned').count(), 2);
  await page.click('#nextHit');
  assert.equal(await at(), '04 10:00');
  await page.click('#prevHit');
  await page.click('#prevHit');
  assert.equal(await at(), '15 10:00');
  // The wheel over the walker steps as well: upwards is later.
  await page.hover('#found');
  await page.mouse.wheel(0, -40);
  assert.equal(await at(), '25 10:00');

  // The hour branch 巳 with the hour stem 戊: no such pillar.
  await page.click('#nowBtn');
  await page.focus('#cells .cell[data-key="h"] input');
  await page.keyboard.press('ArrowUp');
  await page.click('#grid [data-k="3g"]');
  const conflict = '时柱「戊巳」干支阴阳不配，六十甲子中无此一组。';
  assert.equal(await text(page, '#pinMsg'), conflict);
  const before = await crown(page);
  await page.click('#nextHit');
  assert.equal(await crown(page), before);
  assert.equal(await text(page, '#pinMsg'), conflict);

  // Leaving the time board releases every pin.
  await page.click('#modeMing');
  await page.click('#modePin');
  assert.equal(await page.locator('#grid [aria-pressed="true"]').count(), 0);
  assert.equal(await page.isVisible('#found'), false);
  assert.deepEqual(errors, []);
});

test('a walk that finds nothing names the last year it scanned', async () => {
  const { page } = await open();
  // A 甲寅 month in a 甲 year never occurs (甲 years open with 丙寅).
  await typeMoment(page, '#cells', [2023, 2, 20, 12, 0]);
  await page.click('#grid [data-k="1g"]');
  await page.click('#grid [data-k="1z"]');
  await typeMoment(page, '#cells', [2024, 3, 10, 12, 0]);
  await page.click('#grid [data-k="0g"]');
  await page.click('#nextHit');
  assert.equal(await text(page, '#pinMsg'), '自此往后，至 2223 年再无合于所钉者。');
  await page.click('#prevHit');
  assert.equal(await text(page, '#pinMsg'), '自此往前，至 1825 年再无合于所钉者。');
  assert.equal(await page.inputValue('#cells .cell[data-key="y"] input'), '2024');
});

test('stored tabs: "xc" opens 命盘, anything else 时盘, a throwing storage still works', async () => {
  for (const [value, tab] of [['"xc"', 'modeMing'], ['"ming"', 'modeMing'], ['"pin"', 'modePin'], ['{bad', 'modePin']]) {
    const { page } = await open('bazi.html', { seed: { 'bazi.side.v1': value } });
    assert.equal(await page.getAttribute(`#${tab}`, 'aria-selected'), 'true', value);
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
  await page.click('#saveChart');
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
  await page.click('#saveChart');
  list = JSON.parse(await stored(page, 'bazi.charts.v1'));
  assert.deepEqual(list, [{ id, name: '阿乙', sex: 1, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'] }]);
  assert.match(await text(page, '#savedList'), /男 · 四柱命盘/);

  // A second chart goes on top; deleting asks once more.
  await addBirth(page, '阿丙', [1988, 2, 4, 10, 0], '0');
  assert.match(await text(page, '#savedList .saved-item:first-child'), /阿丙\s*女 · 1988-02-04 10:00/);
  await page.locator('#savedList .saved-item').nth(1).locator('[data-action="delete"]').click();
  await page.locator('#savedList [data-action="confirm"]').click();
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
