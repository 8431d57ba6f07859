// The reader's input: hexagram and line words read as the tool and the link
// read them, and the link written back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hexFrom, yaoFrom, normalizeInput, linkOf, readLink } from '../../web/zhouyi/link.js';
import { hexOf } from '../../web/zhouyi/zhouyi.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const GUA_MSG = '须给卦：卦名（姤）、全称（天风姤）、卦号（44）、上下卦（乾巽）或拼音（gou）';
const YAO_MSG = '爻须写 1–6（自下而上）、爻题（如九三）或用九用六';

const fails = (fn, message) => assert.throws(fn, (e) => e instanceof ToolInputError && e.message === message);

test('every way of naming 姤 decides it; unclear words name their candidates', () => {
  for (const v of [44, '44', '姤', '天风姤', '乾巽', 'gou', ' 姤卦 ']) assert.equal(hexFrom(v).n, 44, String(v));
  fails(() => hexFrom('qian'), '「qian」不能确指一卦，可能是：乾为天、地山谦');
  fails(() => hexFrom('风'), '「风」不能确指一卦，可能是：风天小畜、山风蛊、风地观、泽风大过、雷风恒、风火家人、风雷益、天风姤');
  fails(() => hexFrom('lu'), '「lu」不能确指一卦');
  for (const v of [undefined, null, '', '  ']) fails(() => hexFrom(v), GUA_MSG);
});

test('lines by number, title or 用九/用六, each refusal with its own message', () => {
  const qian = hexOf(1);
  const gou = hexOf(44);
  const CASES = [
    [3, qian, 2], ['3', qian, 2], [' 6 ', gou, 5], ['九三', qian, 2], ['初六', gou, 0], ['上九', gou, 5],
    ['用六', qian, 6], ['用九', hexOf(2), 6], [undefined, qian, null], [null, qian, null], ['', qian, null],
  ];
  for (const [v, h, place] of CASES) assert.equal(yaoFrom(v, h), place, `${v} of ${h.name}`);
  fails(() => yaoFrom('六三', qian), '乾卦第 3 爻是九三，不是六三');
  fails(() => yaoFrom('初九', gou), '姤卦第 1 爻是初六，不是初九');
  fails(() => yaoFrom('用九', gou), '只有乾坤二卦有用九、用六');
  for (const v of [0, '7', '第三爻', '九初', '三', 'x']) fails(() => yaoFrom(v, qian), YAO_MSG);
});

test('the input is written as query and hash and read back from the page address', () => {
  assert.deepEqual(normalizeInput({ gua: '天风姤', yao: '九三' }), { n: 44, yao: 2 });
  assert.deepEqual(linkOf({ n: 44, yao: 2 }), { query: 'yao=2', hash: '44' });
  assert.deepEqual(linkOf({ n: 1, yao: null }), { query: '', hash: '1' });
  for (const input of [{ n: 44, yao: 2 }, { n: 1, yao: 6 }, { n: 64, yao: null }]) {
    const { query, hash } = linkOf(input);
    assert.deepEqual(readLink(`?${query}`, `#${hash}`), input);
  }
  const LINKS = [
    ['?yao=6', '#44', { n: 44, yao: null }],
    ['?yao=6', '#1', { n: 1, yao: 6 }],
    ['yao=2', '44', { n: 44, yao: 2 }],
    ['?yao=x', '#12', { n: 12, yao: null }],
    ['?yao=-1', '#12', { n: 12, yao: null }],
    ['?yao=22', '#12', { n: 12, yao: null }],
    ['?q=%E9%BE%99', '#7abc', { n: 7, yao: null }],
    ['', '#65', null], ['', '#0', null], ['', '', null], ['?yao=2', '#x44', null],
  ];
  for (const [s, h, want] of LINKS) assert.deepEqual(readLink(s, h), want, `${s} ${h}`);
});
