// The six-line page's moves: tab keys, the coin heading, the cast values of
// each method and the hexagram list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TABS, tabAfter, coinHeading, castValues, openedHex, stepHex, coinOfVisit } from '../../web/liuyao/flow.js';
import { createState } from '../../web/liuyao/state.js';
import { HEXES } from '../../web/shared/zhouyi.js';

test('tab keys wrap and jump to the ends', () => {
  const cases = [[0, 'ArrowRight', 'coin'], [3, 'ArrowRight', 'manual'], [0, 'ArrowLeft', 'records'], [2, 'Home', 'manual'], [1, 'End', 'records'], [1, 'Enter', null]];
  for (const [at, key, to] of cases) assert.equal(tabAfter(at, key), to, `${TABS[at]} ${key}`);
});

test('the coin heading names the coming toss from the first on, and closes after six', () => {
  assert.deepEqual(coinHeading(0), { title: '第一掷 · 初爻', toss: '摇初爻', done: false });
  assert.deepEqual(coinHeading(5), { title: '第六掷 · 上爻', toss: '摇上爻', done: false });
  assert.deepEqual(coinHeading(6), { title: '六爻已成', toss: '六爻已齐，可排盘', done: true });
});

test('each method casts its own values, fed the state the page keeps', () => {
  const state = createState(null);
  state.manual = [7, null, 9, 6, 8, 7];
  state.coinValues = [6, 7, 8];
  state.hex = { ...state.hex, n: 44, moving: [4] };
  const by = (method) => castValues({ ...state, method });
  assert.deepEqual(by('manual'), [7, null, 9, 6, 8, 7]);
  assert.deepEqual(by('coin'), [6, 7, 8]);
  assert.deepEqual(by('select'), [8, 7, 7, 7, 9, 7]);
  // The values are copies: casting never changes what was entered.
  by('manual')[0] = 6;
  assert.equal(state.manual[0], 7);
});

test('the hexagram list opens on the chosen one and arrows wrap', () => {
  const hex = { ...createState(null).hex, n: 44 };
  const opened = openedHex(hex, HEXES.slice());
  assert.equal(opened.hits[opened.active].n, 44);
  assert.equal(opened.open, true);
  assert.equal(openedHex(hex, [HEXES[0], HEXES[1]]).active, 0);
  const two = { ...opened, hits: [HEXES[0], HEXES[1]], active: 1 };
  assert.equal(stepHex(two, 1).active, 0);
  assert.equal(stepHex({ ...two, active: 0 }, -1).active, 1);
  assert.equal(stepHex({ ...two, hits: [] }, 1).active, 1);
});

test('the visit coin falls back to 五铢 without a random source', () => {
  assert.equal(coinOfVisit(() => { throw new Error('none'); }).id, 'wuzhu');
  assert.ok(coinOfVisit(() => 200).face);
});
