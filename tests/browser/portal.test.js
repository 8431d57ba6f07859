// The portal in Chromium: the clock line, the endless carousel under wheel,
// drag, flick and keys, the swallowed click after a drag, centring the last
// tool, back-forward restore, and the looks at desktop and phone widths.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveShellRules } from './harness.js';

const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));
const NAMES = ['梅花易数', '六爻纳甲', '四柱八字', '紫微斗数', '玄空飞星', '奇门遁甲', '大六壬', '干支历法', '周易速查', '掷硬币'];
const TOOL = '<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>tool</title><script src="shared/theme.js"></script></head><body><a id="home" href="./">home</a></body></html>';

let server;
let browser;

before(async () => {
  server = await serveShellRules({ pages: { 'liuren.html': TOOL, 'meihua.html': TOOL } });
  browser = await launchBrowser();
  await mkdir(SHOTS, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function open({ viewport = { width: 1280, height: 800 }, reduced = false, path = '' } = {}) {
  const context = await browser.newContext({ locale: 'zh-CN', viewport, reducedMotion: reduced ? 'reduce' : 'no-preference' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(server.url + path);
  await page.waitForSelector('.global-search-hint');
  return { page, context, errors };
}

// The name of the card whose centre is nearest the viewport's centre, and how
// far off it is.
const centred = (page) => page.evaluate(() => {
  const mid = innerWidth / 2;
  let best = null;
  for (const card of document.querySelectorAll('.gate__card')) {
    const r = card.getBoundingClientRect();
    const off = r.left + r.width / 2 - mid;
    if (!best || Math.abs(off) < Math.abs(best.off)) best = { name: card.querySelector('.gate__name').textContent, off };
  }
  return best;
});

const settled = (page) => page.waitForFunction(() => !document.getElementById('gates').classList.contains('is-moving'));

async function settledOn(page, name) {
  await settled(page);
  const c = await centred(page);
  assert.equal(c.name, name);
  assert.ok(Math.abs(c.off) < 0.5, `off by ${c.off}`);
}

const stepOf = (page) => page.evaluate(() => {
  const cards = document.querySelectorAll('.gate__card');
  return cards[1].getBoundingClientRect().left - cards[0].getBoundingClientRect().left;
});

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

test('a vertical wheel moves the cards sideways and wraps past the last card', async () => {
  const { page, context } = await open();
  const step = await stepOf(page);
  await page.mouse.move(640, 450);
  await page.mouse.wheel(0, step);
  await settledOn(page, '六爻纳甲');
  await page.mouse.wheel(0, -2 * step);
  await settledOn(page, '掷硬币');
  // Nine turns forward in small notches, and the same card again.
  for (let i = 0; i < 10; i++) {
    for (let k = 0; k < 4; k++) await page.mouse.wheel(0, step / 4);
    await page.waitForTimeout(40);
  }
  await settledOn(page, '掷硬币');
  // Noise under 3px moves nothing.
  await page.mouse.wheel(0, 2);
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => document.getElementById('gates').classList.contains('is-moving')), false);
  // Ctrl+wheel is the browser's zoom, not ours.
  const before = await centred(page);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, step);
  await page.keyboard.up('Control');
  await page.waitForTimeout(150);
  assert.deepEqual(await centred(page), before);
  await context.close();
});

// Wheel events from the test driver arrive a quarter second apart; a gesture
// of several events is sent from the page itself in one task, so that a loaded
// machine cannot stretch it into two gestures.
const wheelBurst = (page, deltas) => page.evaluate((list) => {
  const gates = document.getElementById('gates');
  for (const [deltaX, deltaY] of list) {
    gates.dispatchEvent(new WheelEvent('wheel', { deltaX, deltaY, bubbles: true, cancelable: true }));
  }
}, deltas);

test('a diagonal gesture keeps the axis it began with', async () => {
  const { page, context } = await open();
  const step = await stepOf(page);
  await wheelBurst(page, [[step / 2, 10], [step / 2 + 20, step * 3], [0, step * 3]]);
  await settledOn(page, '六爻纳甲');
  await wheelBurst(page, [[10, -step / 2], [-step * 3, -step / 2 - 20]]);
  await settledOn(page, '梅花易数');
  await context.close();
});

// Notches of a mouse wheel as an engine reports them: pixels and the legacy
// delta of 120 a notch. The browsers the carousel was made for give a notch
// 100 px; WebKitGTK, in the program's window, gives GTK's scroll step, the
// page's height to the power 2/3 (93 px on a 900 px page).
const notches = (page, gtk, count) => page.evaluate(([onGtk, n]) => {
  const gates = document.getElementById('gates');
  const dy = onGtk ? Math.round(innerHeight ** (2 / 3)) : 100;
  for (let k = 0; k < Math.abs(n); k++) {
    gates.dispatchEvent(new WheelEvent('wheel', {
      deltaY: Math.sign(n) * dy, wheelDeltaY: -Math.sign(n) * 120, bubbles: true, cancelable: true,
    }));
  }
}, [gtk, count]);

test('two notches of a wheel move one card and one notch none, in the program\'s engine as elsewhere', async () => {
  // A fresh page each, since a gesture's remainder carries into the next one.
  // At 470 px a card is 386 px wide, more than two of GTK's raw notches (186 px) can turn.
  const runs = [[true, { width: 1280, height: 900 }], [false, { width: 1280, height: 900 }], [true, { width: 470, height: 900 }]];
  for (const [gtk, viewport] of runs) {
    const { page, context } = await open({ viewport });
    await notches(page, gtk, 2);
    await settledOn(page, '六爻纳甲');
    await notches(page, gtk, -2);
    await settledOn(page, '梅花易数');
    await notches(page, gtk, 1);
    await settledOn(page, '梅花易数');
    await context.close();
  }
});

async function drag(page, dx, { ms = 400, steps = 10 } = {}) {
  const y = 450;
  const x0 = 640;
  await page.mouse.move(x0, y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(x0 + (dx * i) / steps, y);
    await page.waitForTimeout(ms / steps);
  }
  return async (pause = 0) => {
    if (pause) await page.waitForTimeout(pause);
    await page.mouse.up();
  };
}

// The driver's own mouse steps take tens of milliseconds each, too slow for a
// flick, and a loaded machine stretches any real pause; a flick is sent from
// the page on a clock of its own.
const flick = (page, dx, moves, ms) => page.evaluate(([total, n, gap]) => {
  const gates = document.getElementById('gates');
  const real = performance.now.bind(performance);
  let now = real();
  performance.now = () => now;
  const at = (type, x) => gates.dispatchEvent(new PointerEvent(type, {
    pointerId: 7, isPrimary: true, button: 0, clientX: x, clientY: 450, bubbles: true, cancelable: true,
  }));
  at('pointerdown', 640);
  for (let i = 1; i <= n; i++) {
    now += gap;
    at('pointermove', 640 + (total * i) / n);
  }
  at('pointerup', 640 + total);
  delete performance.now;
}, [dx, moves, ms]);

test('drags: 10% springs back, 20% moves one card, a fast flick moves one, a strong flick coasts', async () => {
  const { page, context } = await open();
  const step = await stepOf(page);
  await (await drag(page, -0.1 * step))(150);
  await settledOn(page, '梅花易数');
  await (await drag(page, -0.2 * step))(150);
  await settledOn(page, '六爻纳甲');
  // Just past the threshold, quickly.
  await flick(page, 16, 2, 10);
  await settledOn(page, '梅花易数');
  // A strong flick: .12 s of coast at high speed reaches at most 1.5 steps on.
  await flick(page, -0.6 * step, 4, 12);
  await settled(page);
  const c = await centred(page);
  assert.ok(['六爻纳甲', '四柱八字'].includes(c.name), c.name);
  assert.ok(Math.abs(c.off) < 0.5);
  await context.close();
});

test('a click that ends a drag is swallowed; a press without moving opens the card', async () => {
  const { page, context } = await open();
  const step = await stepOf(page);
  await (await drag(page, -0.3 * step))();
  await settled(page);
  assert.equal(new URL(page.url()).pathname, '/');
  // Click on the centred card (六爻纳甲) with a slight wobble under 6px.
  await page.mouse.move(640, 450);
  await page.mouse.down();
  await page.mouse.move(644, 451);
  await page.mouse.up();
  await page.waitForURL('**/liuyao.html');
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
  await page.goto(`${server.url}liuren.html`);
  await page.click('#home');
  await page.waitForSelector('.global-search-hint');
  await settledOn(page, '大六壬');
  assert.equal(await page.evaluate(() => document.getElementById('gates').classList.contains('is-moving')), false);
  // Move away, go to another tool and come back through history.
  await page.goto(`${server.url}meihua.html`);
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
