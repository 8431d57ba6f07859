// The packed dictionary form and the converter's longest match over it, on a
// small group whose answers can be worked out by hand; the comparison with the
// package's own converters is in language.test.js.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { converterOf, packGroup, pairsOf } from '../../web/shared/script-tables.js';

const PAIRS = [
  ['一', '壹'], ['二', '貳'], ['三', '叁'],
  ['一二', '甲乙'], // a value of its own
  ['二三', '弍叁'], // the characters' values, left out of the packed text
  ['一二三四', 'ABCD'],
  ['𠀀', '𠀁'], ['𠀀一', 'X'], ['𠀀𠀀', '𠀁𠀁'],
  ['二', '弍'], // a later pair of a word wins
];

test('a packed group reads back as its pairs, with values made from the characters restored', () => {
  const group = packGroup(PAIRS);
  assert.deepEqual(pairsOf(group), [...new Map(PAIRS)].sort(([a], [b]) => (a < b ? -1 : 1)));
  assert.ok(!group.buckets.includes('弍叁'), 'a value the characters give is not written out');
  assert.ok(!group.buckets.includes('𠀁𠀁'), 'nor one of characters above U+FFFF');
  assert.deepEqual(pairsOf(packGroup([])), []);
  for (const bad of [['', 'x'], ['a|b', 'x'], ['a', ''], ['a', 'x|y'], ['a#', 'x'], ['a', '#']]) {
    assert.throws(() => packGroup([bad]), /unusable/, bad.join(' '));
  }
});

test('the longest word wins at each place, and a longer start that is no word does not', () => {
  const convert = converterOf({
    normalize: packGroup([['豈', '岂']]),
    chain: [packGroup(PAIRS), packGroup([['甲', '甲甲']])],
    segment: { group: 0, except: '' },
  });
  const cases = [
    ['一二三', '甲甲乙叁'], // 一二三 only starts 一二三四
    ['一二三四五', 'ABCD五'],
    ['二三一', '弍叁壹'],
    ['二一二', '弍甲甲乙'],
    ['𠀀一', 'X'], ['𠀀', '𠀁'], ['𠀀𠀀', '𠀁𠀁'], ['𠀀二', '𠀁弍'], ['二𠀀', '弍𠀁'],
    ['豈一', '岂壹'], // normalised first
    ['abc', 'abc'], ['', ''], ['一\n二', '壹\n弍'],
  ];
  for (const [text, expected] of cases) assert.equal(convert(text), expected, text);
});

test('words the segmentation leaves out are cut differently but still converted', () => {
  const tables = (except) => ({
    normalize: packGroup([]),
    chain: [packGroup(PAIRS)],
    segment: { group: 0, except },
  });
  // With 一二 no segment, 一二三 is cut as 一 二三 and 二三 takes its own value.
  assert.equal(converterOf(tables(''))('一二三'), '甲乙叁');
  assert.equal(converterOf(tables('一二'))('一二三'), '壹弍叁');
  assert.equal(converterOf(tables('三|一二'))('三一二'), '叁壹弍');
});
