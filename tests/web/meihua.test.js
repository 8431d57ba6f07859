// The plum-blossom cast: the worked casts by trigrams and by the moment, the
// hour and year boundaries of the lunar count, and the tables it reads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { paipan, paipanShi, shiQi, relPhrase, yaoName, TRIGRAMS, ORDER } from '../../web/meihua/meihua.js';
import { GUACI, lookupHex } from '../../web/meihua/data.js';
import { parseGuaInput } from '../../web/meihua/gua-input.js';
import { clockDate } from '../../web/shared/calendar.js';
import { HEXES } from '../../web/shared/zhouyi.js';

const at = (y, m, d, h, mi = 0) => clockDate(y, m - 1, d, h, mi);

test('xiang casts: moving line, roles, mutual and changed hexagrams and the verdict', () => {
  const cases = [
    {
      cast: ['qian', 'qian', at(2026, 3, 5, 12)], moving: 3, yao: '九三', ti: 'qian', yong: 'qian', tiPos: '上卦',
      hu: [1, '乾为天'], bian: [10, '天泽履'], huYong: 'qian', bianYong: 'dui', keys: ['he', 'he', 'he'], w: 24, label: '吉',
    },
    {
      cast: ['li', 'li', at(2026, 3, 5, 10, 59)], moving: 6, yao: '上九', ti: 'li', yong: 'li', tiPos: '下卦',
      hu: [28, '泽风大过'], bian: [55, '雷火丰'], huYong: 'dui', bianYong: 'zhen', keys: ['he', 'tiKe', 'shengTi'], w: 25, label: '吉',
    },
    {
      cast: ['kun', 'qian', at(2026, 3, 5, 5)], moving: 1, yao: '初九', ti: 'kun', yong: 'qian', tiPos: '上卦',
      hu: [54, '雷泽归妹'], bian: [46, '地风升'], huYong: 'dui', bianYong: 'xun', keys: ['tiSheng', 'tiSheng', 'keTi'], w: 10, label: '凶',
    },
  ];
  for (const c of cases) {
    const chart = paipan(...c.cast);
    assert.equal(chart.moving, c.moving);
    assert.equal(chart.moving0, c.moving - 1);
    assert.equal(chart.yaoName, c.yao);
    assert.equal(chart.formula.moving, c.moving);
    assert.equal(chart.qi, null);
    assert.equal(chart.ti.id, c.ti);
    assert.equal(chart.yong.id, c.yong);
    assert.equal(chart.tiPos, c.tiPos);
    assert.equal(chart.yongPos, c.tiPos === '上卦' ? '下卦' : '上卦');
    assert.deepEqual([chart.hu.num, chart.hu.name], c.hu);
    assert.deepEqual([chart.bian.num, chart.bian.name], c.bian);
    assert.equal(chart.huYong.id, c.huYong);
    assert.equal(chart.bianYong.id, c.bianYong);
    assert.deepEqual(chart.readings.map((r) => r.key), c.keys);
    assert.equal(chart.score * 6, c.w);
    assert.equal(chart.overall.label, c.label);
  }
});

test('a reading says its stage, the other half and the row text', () => {
  const chart = paipan('qian', 'qian', at(2026, 3, 5, 12));
  assert.equal(chart.readings[0].text, '事之现况：用卦乾属金，与体比和，气类相同，上下相得，事体平顺，守正可成。');
  assert.match(chart.readings[1].text, /^事之中途：用互乾属金，/);
  assert.match(chart.readings[2].text, /^事之终局：变卦兑属金，/);
  assert.deepEqual(chart.formula, { up: 1, low: 1, shi: 7, sum: 9, moving: 3 });
  assert.equal(chart.ben.guaci, '元亨利贞。');
  assert.deepEqual(chart.ganzhi.shichen.zhi, '午');
});

test('the verdict bands fall on the weighted sums 26, 21, 16 and 11', () => {
  // Search every cast at one hour for the band edges the readings reach.
  const seen = new Map();
  for (const u of ORDER) for (const l of ORDER) for (let h = 1; h < 24; h += 2) {
    const c = paipan(u, l, at(2026, 3, 5, h));
    const w = Math.round(c.score * 6);
    seen.set(w, c.overall.label);
  }
  const band = (w) => (w >= 26 ? '大吉' : w >= 21 ? '吉' : w >= 16 ? '平' : w >= 11 ? '小凶' : '凶');
  for (const [w, label] of seen) assert.equal(label, band(w), `W ${w}`);
  assert.ok(seen.size > 8);
});

test('shi casts by lunar year branch, month, day and double hour', () => {
  const cases = [
    // 丙午 year (午 7), 九月十九, 申时 (9).
    [at(2026, 10, 28, 15, 20), { year: 7, month: 9, day: 19, shi: 9, base: 35, total: 44, up: 3, low: 4, moving: 2 }, ['li', 'zhen']],
    // 戊申 (申 9), 腊月十一, 子时 (1) after midnight.
    [at(2029, 1, 25, 0, 30), { year: 9, month: 12, day: 11, shi: 1, base: 32, total: 33, up: 8, low: 1, moving: 3 }, ['kun', 'qian']],
    // 甲辰 (辰 5), 冬月二十, 亥时 (12).
    [at(2024, 12, 20, 21, 0), { year: 5, month: 11, day: 20, shi: 12, base: 36, total: 48, up: 4, low: 8, moving: 6 }, ['zhen', 'kun']],
  ];
  for (const [when, nums, [up, low]] of cases) {
    const qi = shiQi(when);
    for (const [k, v] of Object.entries(nums)) assert.equal(qi[k], v, k);
    const chart = paipanShi(when);
    assert.equal(chart.ben.upper.id, up);
    assert.equal(chart.ben.lower.id, low);
    assert.equal(chart.moving, nums.moving);
    assert.equal(chart.formula, null);
    assert.equal(chart.qi.total, nums.total);
  }
  assert.equal(shiQi(at(2026, 10, 28, 15)).yearName, '丙午');
});

test('from 23:00 the shi cast counts the next lunar day and hour 1', () => {
  const late = shiQi(at(2026, 10, 27, 23, 10));
  const next = shiQi(at(2026, 10, 28, 0, 10));
  assert.equal(late.day, 19);
  assert.equal(late.shi, 1);
  assert.deepEqual([late.base, late.total], [next.base, next.total]);
  const before = shiQi(at(2026, 10, 27, 22, 59));
  assert.equal(before.day, 18);
  assert.equal(before.shi, 12);
  // The last evening of a lunar year already counts the new year from 23:00.
  assert.equal(shiQi(at(2026, 2, 16, 23, 0)).yearZhi, '午');
  assert.equal(shiQi(at(2026, 2, 16, 22, 0)).yearZhi, '巳');
});

test('a leap month counts as its plain number, and the year turns at the lunar new year', () => {
  const leap = shiQi(at(2025, 8, 3, 12));
  assert.equal(leap.lunar.leap, true);
  assert.equal(leap.month, 6);
  // 2026-02-16 is after 立春 (02-04) yet still the last day of the 乙巳 year.
  const eve = shiQi(at(2026, 2, 16, 12));
  assert.deepEqual([eve.yearName, eve.year, eve.month, eve.day], ['乙巳', 6, 12, 29]);
  assert.equal(shiQi(at(2026, 2, 17, 12)).yearName, '丙午');
});

test('unknown trigram ids fail with the engine message', () => {
  assert.throws(() => paipan('qian', 'sky'), { message: '卦象不明' });
  assert.throws(() => paipan('toString', 'qian'), { message: '卦象不明' });
});

test('the grid and the judgements agree with the I Ching text', () => {
  for (const h of HEXES) {
    const up = ORDER.find((id) => TRIGRAMS[id].lines.join('') === h.lines.slice(3).join(''));
    const low = ORDER.find((id) => TRIGRAMS[id].lines.join('') === h.lines.slice(0, 3).join(''));
    assert.deepEqual(lookupHex(up, low), { num: h.n, name: h.sym });
    assert.equal(GUACI[h.n], h.gua);
  }
  assert.equal(lookupHex('qian', 'kun').name, '天地否');
  assert.equal(lookupHex('kun', 'qian').num, 11);
  ORDER.forEach((id, k) => assert.equal(TRIGRAMS[id].num, k + 1));
});

test('role phrases and line titles', () => {
  assert.deepEqual(
    [['土', '火'], ['土', '木'], ['土', '水'], ['土', '金'], ['土', '土']].map(([t, y]) => relPhrase(t, y)),
    ['用生体', '用克体', '体克用', '体生用', '体用比和'],
  );
  assert.deepEqual([yaoName(0, 0), yaoName(5, 1), yaoName(3, 0), yaoName(1, 1), yaoName(0, 1)], ['初六', '上九', '六四', '九二', '初九']);
});

test('parseGuaInput reads two trigram names, upper first', () => {
  const cases = [
    ['乾 巽', { upper: 'qian', lower: 'xun' }],
    ['離兌', { upper: 'li', lower: 'dui' }],
    [' 坤\t艮 ', { upper: 'kun', lower: 'gen' }],
    ['天风', null], ['乾', null], ['乾巽坎', null], ['', null], ['乾x', null], [null, null],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseGuaInput(text), want, text);
});

test('a moment the lunar count cannot place gives the cast its own sentence', () => {
  const cases = [
    ['no moment', new Date(NaN)],
    ['past the last lunar year the calendar lays out', at(3001, 12, 7, 12)],
    ['23:00 of the last day it places', at(3001, 12, 6, 23, 30)],
  ];
  for (const [what, when] of cases) {
    assert.throws(() => shiQi(when), { constructor: Error, message: '此日不在可排年限之内' }, what);
    assert.throws(() => paipanShi(when), { constructor: Error, message: '此日不在可排年限之内' }, what);
  }
});
