// The portal's carousel in Chromium under wheel, drag and flick, and the
// swallowed click after a drag.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { centred, open, settled, settledOn, stepOf } from './portal-page.js';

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
