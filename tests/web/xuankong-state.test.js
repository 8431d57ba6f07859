// The flying-star page's pure steps: stored values read whole or replaced by
// defaults, the layer switches, the period and mountain rings, typed years,
// the wheel and the state a link shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createState, presentYear, readMode, readZhai, keptZhai, readLens, toggleLayer, allLayers,
  houseOfYun, houseOfBuild, stepYun, stepZuo, arrowDir, yearOfText, stepYear, wheelSteps, applyLink, ZHAI_DEFAULT,
} from '../../web/xuankong/state.js';
import { readLink } from '../../web/xuankong/link.js';
import { lichunOf } from '../../web/shared/solar.js';

test('the stored chart kind', () => {
  const cases = [['"zhai"', 'zhai'], ['"shi"', 'shi'], ['"ming"', 'shi'], ['zhai', 'shi'], [null, 'shi'], ['{', 'shi'], ['["zhai"]', 'shi']];
  for (const [text, mode] of cases) assert.equal(readMode(text), mode, String(text));
});

test('the stored house is taken whole or replaced by the default', () => {
  const cases = [
    [{ yun: 9, build: null, zuo: 13 }, { yun: 9, build: null, zuo: 13 }],
    [{ yun: 8, build: 2010, zuo: 0 }, { yun: 8, build: 2010, zuo: 0 }],
    [{ yun: 8, build: 9999, zuo: 23 }, { yun: 8, build: 3000, zuo: 23 }],
    [{ yun: 8, build: -4, zuo: 1 }, { yun: 8, build: 1, zuo: 1 }],
    [{ yun: 8, build: '2010', zuo: 1 }, { yun: 8, build: null, zuo: 1 }],
    [{ yun: 8, build: 2010.5, zuo: 1, extra: 'x' }, { yun: 8, build: null, zuo: 1 }],
    [{ yun: 12, build: 2010, zuo: 13 }, ZHAI_DEFAULT],
    [{ yun: 0, zuo: 13 }, ZHAI_DEFAULT],
    [{ yun: '9', zuo: 13 }, ZHAI_DEFAULT],
    [{ yun: 9, zuo: 24 }, ZHAI_DEFAULT],
    [{ yun: 9, zuo: 1.5 }, ZHAI_DEFAULT],
    [{ yun: 9 }, ZHAI_DEFAULT],
    [[9, null, 1], ZHAI_DEFAULT],
    [null, ZHAI_DEFAULT],
  ];
  for (const [value, want] of cases) assert.deepEqual(readZhai(JSON.stringify(value)), want, JSON.stringify(value));
  for (const text of [null, undefined, '', '{', 'undefined']) assert.deepEqual(readZhai(text), ZHAI_DEFAULT, String(text));
  const h = { yun: 7, build: 1990, zuo: 5 };
  assert.deepEqual(readZhai(keptZhai(h)), h);
  // The default is never shared with a state that changes it.
  readZhai(null).yun = 3;
  assert.equal(readZhai(null).yun, 8);
});

test('stored layer lists are filtered to the chart and never empty', () => {
  const cases = [
    ['["nian"]', 'shi', ['nian']],
    ['["nian","yun","nian"]', 'shi', ['yun', 'nian']],
    ['["shan","xiang"]', 'shi', ['yun', 'nian']],
    ['["nian","shan","bogus"]', 'zhai', ['shan', 'nian']],
    ['[]', 'zhai', ['shan', 'xiang', 'yun']],
    ['"shan"', 'zhai', ['shan', 'xiang', 'yun']],
    ['{"0":"shan"}', 'zhai', ['shan', 'xiang', 'yun']],
    [null, 'shi', ['yun', 'nian']],
    ['[1,null]', 'zhai', ['shan', 'xiang', 'yun']],
  ];
  for (const [text, mode, want] of cases) assert.deepEqual(readLens(text, mode), want, `${mode} ${text}`);
});

test('layer switches: a click toggles, the last shown layer stays', () => {
  assert.deepEqual(toggleLayer('zhai', ['shan', 'xiang', 'yun'], 'xiang'), ['shan', 'yun']);
  assert.deepEqual(toggleLayer('zhai', ['shan', 'yun'], 'nian'), ['shan', 'yun', 'nian']);
  assert.deepEqual(toggleLayer('zhai', ['yun', 'nian'], 'shan'), ['shan', 'yun', 'nian']);
  assert.deepEqual(toggleLayer('shi', ['nian'], 'nian'), ['nian']);
  assert.deepEqual(allLayers('zhai'), ['shan', 'xiang', 'yun', 'nian']);
  // The two clicks before a double click cancel out, whatever was shown.
  for (const shown of [['shan'], ['xiang'], ['shan', 'xiang', 'yun', 'nian'], ['yun', 'nian']]) {
    for (const key of allLayers('zhai')) {
      const twice = toggleLayer('zhai', toggleLayer('zhai', shown, key), key);
      assert.deepEqual(twice, shown, `${shown} ${key}`);
    }
  }
});

test('the house: a chosen period clears the building year, a building year sets the period', () => {
  const h = { yun: 8, build: 2010, zuo: 13 };
  assert.deepEqual(houseOfYun(h, 9), { yun: 9, build: null, zuo: 13 });
  assert.deepEqual(houseOfBuild({ yun: 3, build: null, zuo: 4 }, 2010), { yun: 8, build: 2010, zuo: 4 });
  assert.deepEqual(houseOfBuild(h, 2024).yun, 9);
});

test('rings, keys, years and the wheel', () => {
  assert.deepEqual([stepYun(9, 1), stepYun(1, -1), stepYun(4, 1)], [1, 9, 5]);
  assert.deepEqual([stepZuo(23, 1), stepZuo(0, -1), stepZuo(5, -3)], [0, 23, 2]);
  assert.deepEqual(['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp', 'Enter'].map(arrowDir), [1, 1, -1, -1, 0]);
  assert.deepEqual(['2027', '0000', '12a3', '', 'x', '9999', ' 5 '].map(yearOfText), [2027, 1, 123, null, null, 3000, 5]);
  assert.deepEqual([stepYear(3000, 1), stepYear(1, -1), stepYear(2026, -1)], [3000, 1, 2025]);
  // 39 makes no step, one more makes one; a single 120 makes three; down is back.
  let w = wheelSteps(0, 39);
  assert.deepEqual(w, { steps: 0, rest: 39 });
  w = wheelSteps(w.rest, 1);
  assert.deepEqual(w, { steps: -1, rest: 0 });
  assert.deepEqual(wheelSteps(0, 120), { steps: -3, rest: 0 });
  assert.deepEqual(wheelSteps(10, -100), { steps: 2, rest: -10 });
});

test('the present year turns at 立春, and a link shows its chart over the stored one', () => {
  const lichun = lichunOf(2026);
  assert.equal(presentYear(lichun - 60000), 2025);
  assert.equal(presentYear(lichun + 60000), 2026);
  const state = createState(2026);
  assert.deepEqual(state, {
    mode: 'shi', year: 2026, zhai: { yun: 8, build: null, zuo: 1 }, lens: { shi: ['yun', 'nian'], zhai: ['shan', 'xiang', 'yun'] },
  });
  applyLink(state, readLink('?mode=zhai&yun=9&zuo=午'));
  assert.deepEqual([state.mode, state.year, state.zhai], ['zhai', 2026, { yun: 9, build: null, zuo: 13 }]);
  applyLink(state, readLink('?mode=shi&year=1999'));
  assert.deepEqual([state.mode, state.year, state.zhai.zuo], ['shi', 1999, 13]);
});

test('a link that names a year shows the annual layer, whatever layers were stored', () => {
  const cases = [
    ['?mode=zhai&yun=8&zuo=子&year=2026', { zhai: ['shan', 'yun'] }, 'zhai', ['shan', 'yun', 'nian']],
    ['?mode=zhai&yun=8&zuo=子&year=2026', { zhai: ['nian'] }, 'zhai', ['nian']],
    ['?mode=shi&year=2030', { shi: ['yun'] }, 'shi', ['yun', 'nian']],
    // Without a year the stored layers stand.
    ['?mode=zhai&yun=8&zuo=子', { zhai: ['shan'] }, 'zhai', ['shan']],
  ];
  for (const [query, lens, mode, shown] of cases) {
    const state = createState(2026);
    Object.assign(state.lens, lens);
    applyLink(state, readLink(query));
    assert.deepEqual(state.lens[mode], shown, query);
  }
});
