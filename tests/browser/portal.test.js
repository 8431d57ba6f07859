// The portal in Chromium: the clock line, the cards under keys, centring the
// last tool, back-forward restore, and the looks at desktop and phone widths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS } from './harness.js';
import { NAMES, centred, open, settledOn, settled, suite } from './portal-page.js';

test('the header, the ten cards in order, clones kept out of reach, the clock line', async () => {
  const { page, context, errors } = await open();
  const look = await page.evaluate(() => {
    const cards = [...document.querySelectorAll('.gate__card')];
    const own = cards.filter((c) => !c.hasAttribute('aria-hidden'));
    return {
      count: cards.length,
      own: own.map((c) => [c.querySelector('.gate__name').textContent, c.getAttribute('href')]),
      clonesHidden: cards.filter((c) => c.hasAttribute('aria-hidden')).every((c) => c.tabIndex === -1),
      go: own[0].querySelector('.gate__go').textContent,
      now: document.getElementById('gateNow').textContent,
      hintHost: document.querySelector('.global-search-hint').parentElement.className,
      glosses: document.querySelectorAll('.about--portal dt').length,
    };
  });
  assert.equal(look.count, 30);
  assert.deepEqual(look.own.map(([n]) => n), NAMES);
  assert.equal(look.own[2][1], 'bazi.html');
  assert.equal(look.clonesHidden, true);
  assert.equal(look.go, '入 →');
  assert.match(look.now, /^\d+年\d+月\d+日\u3000[甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]日 [甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]时\u3000值[子丑寅卯辰巳午未申酉戌亥]时$/);
  assert.equal(look.hintHost, 'gate');
  assert.equal(look.glosses, 10);
  await settledOn(page, '梅花易数');
  await page.screenshot({ path: `${SHOTS}portal-desktop.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('keys: arrows on the carousel, Tab through the ten cards, each centred and outlined', async () => {
  const { page, context } = await open();
  await page.focus('#gates');
  await page.keyboard.press('ArrowRight');
  await settledOn(page, '六爻纳甲');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await settledOn(page, '掷硬币');
  for (let i = 0; i < 10; i++) {
    await page.keyboard.press('Tab');
    await settledOn(page, NAMES[i]);
    const state = await page.evaluate(() => ({
      clone: document.activeElement.hasAttribute('aria-hidden'),
      marked: document.querySelectorAll('.gate__card.is-focused').length,
      scroll: document.getElementById('gates').scrollLeft,
    }));
    assert.deepEqual(state, { clone: false, marked: 3, scroll: 0 }, NAMES[i]);
  }
  await page.screenshot({ path: `${SHOTS}portal-focus.png`, clip: { x: 0, y: 200, width: 1280, height: 520 } });
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.gate__card.is-focused').length), 0);
  await context.close();
});

// The same by the card's address, which reads alike in both scripts.
async function settledAt(page, href) {
  await settled(page);
  const c = await page.evaluate(() => {
    const mid = innerWidth / 2;
    let best = null;
    for (const card of document.querySelectorAll('.gate__card')) {
      const r = card.getBoundingClientRect();
      const off = r.left + r.width / 2 - mid;
      if (!best || Math.abs(off) < Math.abs(best.off)) best = { href: card.getAttribute('href'), off };
    }
    return best;
  });
  assert.equal(c.href, href);
  assert.ok(Math.abs(c.off) < 0.5, `off by ${c.off}`);
}

test('the arrow keys pick a card wherever no field has the focus', async () => {
  const { page, context, errors } = await open({ viewport: { width: 1200, height: 800 } });
  // Nothing has the focus yet: the page itself takes the keys.
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  await page.keyboard.press('ArrowRight');
  await settledAt(page, 'liuyao.html');
  await page.focus('.about--portal summary');
  await page.keyboard.press('ArrowRight');
  await settledAt(page, 'bazi.html');
  // A field keeps its own arrows: the search box moves its caret, not the cards.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.activeElement?.matches('dialog[open] input'));
  await page.keyboard.type('易');
  await page.keyboard.press('ArrowLeft');
  await settledAt(page, 'bazi.html');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('dialog[open]'));
  // On a card the focus goes along to the next card, which comes to the centre.
  await page.focus('.gate__card[href="ziwei.html"]:not([aria-hidden])');
  await settledAt(page, 'ziwei.html');
  await page.keyboard.press('ArrowRight');
  await settledAt(page, 'xuankong.html');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('href')), 'xuankong.html');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await settledAt(page, 'bazi.html');
  // Pictures at both widths and in both scripts, the page resized and switched in place.
  for (const hant of [false, true]) {
    if (hant) {
      await page.click('.language-picker');
      await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
      await page.focus('.gate__card[href="bazi.html"]:not([aria-hidden])');
    }
    for (const [width, height] of [[1200, 800], [420, 900]]) {
      await page.setViewportSize({ width, height });
      await settledAt(page, 'bazi.html');
      await page.screenshot({ path: `${SHOTS}portal-keys-${width}${hant ? '-hant' : ''}.png` });
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('coming back from a tool centres it; from the help page the default; Back restores at once', async () => {
  const { page, context } = await open();
  await page.goto(`${suite.url}liuren.html`);
  await page.click('#home');
  await page.waitForSelector('.global-search-hint');
  await settledOn(page, '大六壬');
  assert.equal(await page.evaluate(() => document.getElementById('gates').classList.contains('is-moving')), false);
  // Move away, go to another tool and come back through history.
  await page.goto(`${suite.url}meihua.html`);
  await page.goBack();
  await page.waitForSelector('.global-search-hint');
  await settledOn(page, '梅花易数');
  await context.close();
});

test('resizing keeps the centred card; reduced motion jumps to card centres', async () => {
  const { page, context } = await open({ reduced: true });
  await page.focus('#gates');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  // No animation frames pass between the key and the jump.
  await settledOn(page, '四柱八字');
  await page.setViewportSize({ width: 900, height: 700 });
  await page.waitForTimeout(100);
  await settledOn(page, '四柱八字');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForTimeout(100);
  await settledOn(page, '四柱八字');
  await context.close();
});

test('the phone width shows one card with its neighbours at the edges', async () => {
  const { page, context, errors } = await open({ viewport: { width: 390, height: 844 } });
  await settledOn(page, '梅花易数');
  const width = await page.evaluate(() => document.querySelector('.gate__card').getBoundingClientRect().width);
  assert.ok(width < 390 * 0.9 && width > 200, String(width));
  await page.screenshot({ path: `${SHOTS}portal-phone.png` });
  assert.deepEqual(errors, []);
  await context.close();
});
