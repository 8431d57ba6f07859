// The four-pillar page in Chromium: pins on the time board and the walker
// that looks for the next and previous moment they match.
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crown, open, text, typeMoment } from './bazi-page.js';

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
