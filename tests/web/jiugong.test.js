// The nine palaces both plate tools read: one source, each tool's own view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PALACES, palaceStep } from '../../web/shared/jiugong.js';
import * as qimen from '../../web/qimen/qimen.js';
import * as xuankong from '../../web/xuankong/xuankong.js';

test('Lo Shu steps wrap 9 to 1 both ways and pass through the centre', () => {
  const cases = [[1, 0, 1], [4, 1, 5], [9, 1, 1], [1, -1, 9], [5, -14, 9], [7, 20, 9], [2, -9, 2]];
  for (const [g, k, want] of cases) assert.equal(palaceStep(g, k), want, `${g} ${k}`);
});

test('both tools read the same palaces, and neither can change the other\'s', () => {
  for (let g = 1; g <= 9; g++) {
    assert.deepEqual(qimen.GONG[g], { ...PALACES[g] });
    assert.deepEqual(xuankong.GONG[g], { gua: PALACES[g].gua, dir: PALACES[g].dir });
  }
  assert.deepEqual(qimen.LAYOUT, [...xuankong.LAYOUT]);
  assert.deepEqual(xuankong.SHAN.filter((s) => s.yuan === 0).map((s) => s.gong), qimen.RING);
  qimen.GONG[1].dir = 'x';
  qimen.LAYOUT[0] = 0;
  try {
    assert.equal(xuankong.GONG[1].dir, '北');
    assert.equal(xuankong.LAYOUT[0], 4);
    assert.equal(PALACES[1].dir, '北');
  } finally {
    qimen.GONG[1].dir = '北';
    qimen.LAYOUT[0] = 4;
  }
});
