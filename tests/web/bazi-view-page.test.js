// The page's pure helpers: the stored tab, the stored natal chart and the
// walker's message when nothing is found.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sideOf, readBen } from '../../web/bazi/state.js';
import { noHitMessage } from '../../web/bazi/search.js';
import { clockDate } from '../../web/shared/calendar.js';

test('the stored tab: "xc" and "ming" open 命盘, anything else 时盘', () => {
  const cases = [['"ming"', 'ming'], ['"xc"', 'ming'], ['"pin"', 'pin'], ['"other"', 'pin'], ['xc', 'pin'], [null, 'pin'], ['{', 'pin']];
  for (const [text, side] of cases) assert.equal(sideOf(text), side, String(text));
});

test('the stored natal chart: pillars must parse, sex 0 stays 0, a bad birth is dropped', () => {
  const pillars = ['庚午', '辛巳', '丁丑', '甲辰'];
  const birth = { year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 };
  assert.deepEqual(readBen(JSON.stringify({ pillars, sex: 0, birth })), {
    pillars: pillars.map((p) => ({ gan: p[0], zhi: p[1] })),
    sex: 0,
    birth,
  });
  assert.equal(readBen(JSON.stringify({ pillars, sex: null })).sex, 1);
  assert.equal(readBen(JSON.stringify({ pillars, sex: 'f' })).sex, 1);
  assert.equal(readBen(JSON.stringify({ pillars, sex: 1, birth: { ...birth, day: 31, month: 4 } })).birth, null);
  assert.equal(readBen(JSON.stringify({ pillars, sex: 1, birth: { ...birth, extra: 1 } })).birth.extra, undefined);
  for (const bad of ['nope', 'null', '[]', JSON.stringify({ pillars: '庚午辛巳丁丑甲辰' }), JSON.stringify({ pillars: ['庚午', '己巳', '丁丑', '甲辰'] })]) {
    assert.equal(readBen(bad), null, bad);
  }
});

test('a walk that finds nothing names the year where the scan stopped, within the range', () => {
  const cases = [
    [2026, 1, '自此往后，至 2225 年再无合于所钉者。'],
    [2026, -1, '自此往前，至 1827 年再无合于所钉者。'],
    [2900, 1, '自此往后，至 3000 年再无合于所钉者。'],
    [150, -1, '自此往前，至 1 年再无合于所钉者。'],
  ];
  for (const [y, dir, text] of cases) assert.equal(noHitMessage(clockDate(y, 5, 1, 12), dir), text);
});
