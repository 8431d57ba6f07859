// The plum-blossom page in Chromium: casting by the moment on the time tab,
// its fields, and the focus through a cast.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS } from './harness.js';
import {
  open, plateName, shots, watchCalc,
} from './meihua-page.js';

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
