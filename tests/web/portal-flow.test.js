// The portal carousel's moves, fed the state the page keeps: snapping and
// wrapping, re-measuring, the wheel (notches of every engine), a drag's
// release, the keys, and the gate to centre on arrival.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  nearest, wrap, frame, measured, wheelPixels, wheel, press, drag, release, stepBy, centreCard, gateIndex, carouselKey,
} from '../../web/portal/flow.js';
import { createState } from '../../web/portal/state.js';

const STEP = 313.6;
// A carousel measured at rest on card 0 (`home`), as the page does at load.
function carousel(home = 0) {
  const c = createState().carousel;
  c.home = home;
  measured(c, STEP, 40);
  return c;
}
// Which card (0–9) the offset `v` centres.
const cardAt = (c, v) => ((Math.round((v - c.centerOffset) / c.step) % 10) + 10) % 10;

// Runs frames of 16 ms from `t` until the carousel rests; returns the time.
function settle(c, t) {
  let now = t;
  for (let k = 0; k < 2000; k++) {
    now += 16;
    if (!frame(c, 0.016, now, false)) return now;
  }
  throw new Error('never settled');
}

// A gesture of wheel events 30 ms apart from time `t`, then the rest.
function spin(c, events, t = 1000) {
  let now = t;
  for (const e of events) {
    wheel(c, { deltaX: 0, deltaY: 0, deltaMode: 0, ...e }, now, { pageWidth: 1200, pageHeight: 960, reduced: false, running: true });
    now += 30;
  }
  return settle(c, now);
}

test('the first measure stands on the home card; a new width keeps the card', () => {
  const c = carousel(5);
  assert.ok(c.x >= c.cycle / 2 && c.x < 1.5 * c.cycle);
  assert.equal(c.x, c.target);
  assert.equal(cardAt(c, c.x), 5);
  assert.equal(measured(c, STEP + 0.01, 40.01), false);
  assert.equal(measured(c, 250, 12), true);
  assert.equal(cardAt(c, c.x), 5);
  assert.ok(Math.abs(c.x - nearest(c, c.x)) < 1e-9);
});

test('wrapping shifts by whole turns and keeps the picture', () => {
  const c = carousel();
  c.x += 10 * STEP;
  c.target = c.x + 3;
  wrap(c);
  assert.ok(c.x >= c.cycle / 2 && c.x < 1.5 * c.cycle);
  assert.equal(cardAt(c, c.x), 0);
  assert.ok(Math.abs(c.target - c.x - 3) < 1e-9);
});

test('a notch counts 100 px on every engine: two move one card, one moves none', () => {
  // [deltaY, wheelDeltaY] of one notch down on a 960 px page: the browsers the
  // carousel was made for, and WebKitGTK, measured in the program's engine.
  const engines = [[100, -120], [97, -120]];
  for (const [deltaY, wheelDeltaY] of engines) {
    const notch = { deltaY, deltaMode: 0, wheelDeltaY };
    assert.equal(wheelPixels(notch, 1200, 960).y, 100, String(deltaY));
    assert.equal(wheelPixels({ ...notch, deltaY: -deltaY, wheelDeltaY: 120 }, 1200, 960).y, -100, String(deltaY));
    let c = carousel();
    spin(c, [notch, notch]);
    assert.equal(cardAt(c, c.x), 1, `two notches of ${deltaY}`);
    c = carousel();
    spin(c, [notch]);
    assert.equal(cardAt(c, c.x), 0, `one notch of ${deltaY}`);
  }
  // GTK's notch follows the page's height; two at once are one event of 240.
  const gtk = [[600, 71, -120, 100], [400, 54, -120, 100], [900, -93, 120, -100], [960, 194, -240, 200]];
  for (const [height, deltaY, wheelDeltaY, px] of gtk) {
    assert.equal(wheelPixels({ deltaY, deltaMode: 0, wheelDeltaY }, 1200, height).y, px, String(height));
  }
  // Anything else keeps its pixels: a touchpad's, a made-up event's, a driver's.
  const kept = [
    [{ deltaX: 7, deltaY: -2, deltaMode: 0 }, 960, { x: 7, y: -2 }],
    [{ deltaX: 0, deltaY: 2, deltaMode: 0, wheelDeltaY: -120 }, 960, { x: 0, y: 2 }],
    [{ deltaX: 0, deltaY: 78.4, deltaMode: 0, wheelDeltaY: -120 }, 800, { x: 0, y: 78.4 }],
    [{ deltaX: 0, deltaY: 97, deltaMode: 0, wheelDeltaY: -120 }, 600, { x: 0, y: 97 }],
    [{ deltaX: 1, deltaY: 0, deltaMode: 2, wheelDeltaX: 0 }, 960, { x: 1200, y: 0 }],
    [{ deltaX: 0, deltaY: 3, deltaMode: 1, wheelDeltaY: -120 }, 960, { x: 0, y: 48 }],
  ];
  for (const [e, height, px] of kept) assert.deepEqual(wheelPixels(e, 1200, height), px, JSON.stringify(e));
});

test('a gesture keeps its axis, small noise at rest only counts, and ten turns end where they began', () => {
  let c = carousel();
  spin(c, [{ deltaX: STEP / 2, deltaY: 10 }, { deltaX: STEP / 2 + 20, deltaY: STEP * 3 }, { deltaY: STEP * 3 }]);
  assert.equal(cardAt(c, c.x), 1);
  c = carousel();
  assert.equal(wheel(c, { deltaX: 0, deltaY: 2, deltaMode: 0 }, 0, { pageWidth: 1200, pageHeight: 960, reduced: false, running: false }), 'count');
  assert.equal(c.mode, 'settle');
  c = carousel();
  let t = 1000;
  for (let turn = 0; turn < 10; turn++) t = spin(c, Array(4).fill({ deltaY: STEP / 4 }), t + 500);
  assert.equal(cardAt(c, c.x), 0);
});

test('a drag springs back under 15% of a step, moves one card past it, and a flick coasts at most 1.5 steps', () => {
  const cases = [
    // [moves of clientX, ms between moves, ms from the last move to the release, card]
    [[-0.1 * STEP], 40, 150, 0],
    [[-0.2 * STEP], 40, 150, 1],
    [[-3, -16], 5, 5, 1],
    [[0, 16], 5, 5, 9],
  ];
  for (const [moves, gap, wait, card] of cases) {
    const c = carousel();
    let now = 0;
    press(c, 1, 640, now);
    for (const dx of moves) {
      now += gap;
      drag(c, 640 + dx, now);
    }
    release(c, false, now + wait);
    settle(c, now + wait);
    assert.equal(cardAt(c, c.x), card, moves.join());
  }
  const c = carousel();
  press(c, 1, 640, 0);
  for (let k = 1; k <= 4; k++) drag(c, 640 - (0.6 * STEP * k) / 4, k * 12);
  release(c, false, 50);
  assert.ok([1, 2].includes(cardAt(c, c.target)), String(cardAt(c, c.target)));
  assert.ok(c.suppressClickUntil > 50);
  // A press that never went past 6 px is a click: nothing moves, nothing is swallowed.
  const still = carousel();
  press(still, 1, 640, 0);
  assert.equal(drag(still, 645, 10), 'wait');
  release(still, false, 20);
  assert.equal(cardAt(still, still.target), 0);
  assert.equal(still.suppressClickUntil, 0);
});

test('keys step a card from where the cards are going; focus takes the shortest way round', () => {
  const c = carousel();
  stepBy(c, 1);
  stepBy(c, 1);
  assert.equal(cardAt(c, c.target), 2);
  settle(c, 0);
  centreCard(c, 9);
  assert.ok(Math.abs(c.target - c.x) < 4 * STEP);
  assert.equal(cardAt(c, c.target), 9);
});

test('the arrow keys are the carousel\'s unless a field or a dialog has them or a modifier is held', () => {
  const key = (k, over = {}) => ({ key: k, defaultPrevented: false, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...over });
  const cases = [
    [key('ArrowRight'), false, 1], [key('ArrowLeft'), false, -1], [key('ArrowRight'), true, 0],
    [key('ArrowLeft', { altKey: true }), false, 0], [key('ArrowRight', { defaultPrevented: true }), false, 0],
    [key('ArrowUp'), false, 0], [key('Enter'), false, 0],
  ];
  for (const [e, taken, dir] of cases) assert.equal(carouselKey(e, taken), dir, JSON.stringify([e, taken]));
});

test('the gate to centre is the last tool by the last part of its address', () => {
  const hrefs = ['meihua.html', 'liuyao.html', '/qimen.html?x=1', 'zh-Hant/liuren.html#a'];
  const cases = [[null, 0], ['', 0], ['qimen', 2], ['liuren', 3], ['shuoming', 0], ['meihua', 0]];
  for (const [name, index] of cases) assert.equal(gateIndex(hrefs, name), index, String(name));
});
