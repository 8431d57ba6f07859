import test from 'node:test';
import assert from 'node:assert/strict';
import {
  GONG, FLY, LAYOUT, YUAN, SHAN, NUM, STAR, STAR_SAY, JU, YUN_EPOCH,
  shanIndex, starState, jiOf, jiNian, yunOfYear, yunSpan, yuanOf, yearStar, fly, chart, fengshuiYear,
} from '../../web/xuankong/xuankong.js';
import { lichunOf } from '../../web/shared/solar.js';
import { utcMs } from '../../web/shared/calendar.js';

const at = (name) => shanIndex(name);
// Palaces in board order as "卦 运/山/向".
const board = (c) => LAYOUT.map((k) => `${GONG[k].gua} ${c.gongs[k].yun}/${c.gongs[k].shan}/${c.gongs[k].xiang}`);

test('the 24 mountains: palace, yuan, polarity and bearing', () => {
  // name, palace, yang, bearing, in the order of the string.
  const rows = [
    ['壬', 1, true, 345], ['子', 1, false, 0], ['癸', 1, false, 15],
    ['丑', 8, false, 30], ['艮', 8, true, 45], ['寅', 8, true, 60],
    ['甲', 3, true, 75], ['卯', 3, false, 90], ['乙', 3, false, 105],
    ['辰', 4, false, 120], ['巽', 4, true, 135], ['巳', 4, true, 150],
    ['丙', 9, true, 165], ['午', 9, false, 180], ['丁', 9, false, 195],
    ['未', 2, false, 210], ['坤', 2, true, 225], ['申', 2, true, 240],
    ['庚', 7, true, 255], ['酉', 7, false, 270], ['辛', 7, false, 285],
    ['戌', 6, false, 300], ['乾', 6, true, 315], ['亥', 6, true, 330],
  ];
  assert.equal(SHAN.length, 24);
  rows.forEach(([name, gong, yang, deg], i) => {
    assert.deepEqual(SHAN[i], { i, name, gong, yuan: i % 3, yang, deg }, name);
  });
  assert.deepEqual(YUAN, ['地元', '天元', '人元']);
});

test('shanIndex', () => {
  assert.equal(shanIndex('壬'), 0);
  assert.equal(shanIndex('子'), 1);
  assert.equal(shanIndex('亥'), 23);
  for (const bad of ['', '中', '子午', undefined, 1]) assert.equal(shanIndex(bad), -1);
});

test('tables', () => {
  assert.deepEqual(GONG[6], { gua: '乾', dir: '西北' });
  assert.deepEqual(GONG[5], { gua: '中', dir: '中' });
  assert.deepEqual([...FLY], [5, 6, 7, 8, 9, 1, 2, 3, 4]);
  assert.deepEqual([...LAYOUT], [4, 9, 2, 3, 5, 7, 8, 1, 6]);
  assert.equal(NUM.join(''), '一二三四五六七八九');
  assert.equal(NUM[0], '');
  assert.equal(STAR[0], null);
  assert.deepEqual(STAR[8], { name: '八白', alias: '左辅', wx: '土' });
  assert.equal(STAR.slice(1).map((s) => s.wx).join(''), '水土木木土金金土火');
  assert.equal(STAR_SAY.slice(1).map((s) => s.ben).join(','), '吉,凶,凶,吉,大凶,吉,凶,吉,吉');
  assert.equal(STAR_SAY[4].key, '文昌');
  assert.deepEqual(Object.keys(JU), ['旺山旺向', '上山下水', '双星到坐', '双星到向']);
  assert.equal(YUN_EPOCH, 1864);
});

test('periods of years, before and after the epoch', () => {
  const cases = [[2024, 9], [2043, 9], [2023, 8], [2004, 8], [1864, 1], [2044, 1], [1863, 9], [1844, 9], [1843, 8], [1, 6], [1000, 2], [3000, 3]];
  for (const [year, period] of cases) assert.equal(yunOfYear(year), period, String(year));
});

test('yunSpan of a period in the cycle that contains the given year', () => {
  assert.deepEqual(yunSpan(9), { from: 2024, to: 2043 });
  assert.deepEqual(yunSpan(9, 2024), { from: 2024, to: 2043 });
  assert.deepEqual(yunSpan(8, 2024), { from: 2004, to: 2023 });
  assert.deepEqual(yunSpan(1, 2050), { from: 2044, to: 2063 });
  // Years before the epoch belong to the previous cycle.
  assert.deepEqual(yunSpan(9, 1850), { from: 1844, to: 1863 });
  assert.deepEqual(yunSpan(1, 1863), { from: 1684, to: 1703 });
  assert.deepEqual(yunSpan(2, 1000), { from: 984, to: 1003 });
});

test('every year lies in the span of its own period', () => {
  for (let year = 1; year <= 3000; year++) {
    const { from, to } = yunSpan(yunOfYear(year), year);
    assert.ok(from <= year && year <= to, String(year));
  }
});

test('yuanOf', () => {
  assert.deepEqual([1, 2, 3, 4, 5, 6, 7, 8, 9].map(yuanOf), ['上元', '上元', '上元', '中元', '中元', '中元', '下元', '下元', '下元']);
});

test('annual star', () => {
  assert.equal(yearStar(2026), 1);
  assert.equal(yearStar(2027), 9);
  assert.equal(yearStar(2025), 2);
  assert.equal(yearStar(2024), 3);
  for (let y = 1; y < 3000; y++) {
    const s = yearStar(y);
    assert.ok(s >= 1 && s <= 9);
    assert.equal(yearStar(y + 1), s === 1 ? 9 : s - 1, String(y));
  }
});

test('the year turns at 立春', () => {
  const lichun = lichunOf(2026);
  assert.equal(fengshuiYear(lichun - 1, 2026), 2025);
  assert.equal(fengshuiYear(lichun, 2026), 2026);
  // A January clock face at UTC+8 still belongs to the year before: 二黑 in the centre.
  const january = utcMs(2026, 0, 20, 12, 0) - 480 * 60000;
  assert.equal(fengshuiYear(january, 2026), 2025);
  assert.equal(yearStar(fengshuiYear(january, 2026)), 2);
  assert.equal(fengshuiYear(utcMs(2026, 11, 31), 2026), 2026);
});

test('flight along the Lo Shu path', () => {
  assert.deepEqual(fly(5), { 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 7, 8: 8, 9: 9 });
  // Five flying backward sends every star to the opposite palace.
  assert.deepEqual(fly(5, false), { 1: 9, 2: 8, 3: 7, 4: 6, 5: 5, 6: 4, 7: 3, 8: 2, 9: 1 });
  assert.deepEqual(fly(8), { 5: 8, 6: 9, 7: 1, 8: 2, 9: 3, 1: 4, 2: 5, 3: 6, 4: 7 });
  assert.deepEqual(fly(1, false), { 5: 1, 6: 9, 7: 8, 8: 7, 9: 6, 1: 5, 2: 4, 3: 3, 4: 2 });
});

test('state, house tone and annual tone for periods 5, 8 and 9', () => {
  const table = {
    5: '死 平 吉|死 凶 凶|衰 凶 凶|退 小吉 吉|旺 平 平|生 吉 吉|次生 小凶 凶|死 平 吉|死 平 吉',
    8: '次生 吉 吉|死 凶 凶|死 凶 凶|死 平 吉|煞 大凶 大凶|衰 平 吉|退 凶 凶|旺 大吉 大吉|生 吉 吉',
    9: '生 吉 吉|次生 小凶 凶|死 凶 凶|死 平 吉|煞 大凶 大凶|死 平 吉|衰 凶 凶|退 小吉 吉|旺 大吉 大吉',
  };
  for (const [period, row] of Object.entries(table)) {
    const p = Number(period);
    row.split('|').forEach((cell, i) => {
      const star = i + 1;
      assert.equal(`${starState(star, p)} ${jiOf(star, p)} ${jiNian(star, p)}`, cell, `star ${star} period ${p}`);
    });
  }
});

test('house tones over every star and period stay in their lists', () => {
  const house = ['大吉', '吉', '小吉', '平', '小凶', '凶', '大凶'];
  const annual = ['大吉', '吉', '平', '凶', '大凶'];
  for (let p = 1; p <= 9; p++) {
    for (let s = 1; s <= 9; s++) {
      assert.ok(house.includes(jiOf(s, p)));
      assert.ok(annual.includes(jiNian(s, p)));
    }
  }
  // 二黑, 三碧 and 七赤 rising are only slightly bad; 七赤 one step before 旺 is 生.
  assert.equal(jiOf(7, 6), '小凶');
  assert.equal(jiOf(3, 2), '小凶');
});

test('period 8, 子山午向', () => {
  const c = chart(8, at('子'));
  assert.equal(c.yun, 8);
  assert.equal(c.zuo.name, '子');
  assert.equal(c.xiang.name, '午');
  assert.deepEqual(c.shanIn, { star: 4, forward: true });
  assert.deepEqual(c.xiangIn, { star: 3, forward: false });
  assert.deepEqual(board(c), ['巽 7/3/4', '离 3/8/8', '坤 5/1/6', '震 6/2/5', '中 8/4/3', '兑 1/6/1', '艮 2/7/9', '坎 4/9/7', '乾 9/5/2']);
  assert.equal(c.ju, '双星到向');
  assert.deepEqual(c.marks, []);
  assert.equal(c.gongs[9].gong, 9);
});

test('patterns and marks of the worked charts', () => {
  const cases = [
    [8, '丑', '旺山旺向', ['向星反吟', '运山合十']],
    [8, '艮', '上山下水', ['向星伏吟', '父母三般卦']],
    [8, '寅', '上山下水', ['向星伏吟', '父母三般卦']],
    [8, '辰', '上山下水', ['连珠三般卦']],
    [9, '子', '双星到坐', ['山星反吟']],
    [9, '巽', '双星到向', ['运向合十']],
    [9, '乾', '双星到坐', ['运山合十']],
  ];
  for (const [period, name, ju, marks] of cases) {
    const c = chart(period, at(name));
    assert.equal(c.ju, ju, `${period} ${name}`);
    assert.deepEqual(c.marks.map(([mark]) => mark), marks, `${period} ${name}`);
  }
  // 五黄 enters for the mountain and borrows palace 9, where 午 is yin.
  assert.deepEqual(chart(9, at('子')).shanIn, { star: 5, forward: false });
});

test('mark texts', () => {
  assert.deepEqual(chart(8, at('丑')).marks, [
    ['向星反吟', '五黄入中逆飞，九宫向星各落对宫。'],
    ['运山合十', '九宫运星与山星俱合十，主旺丁。'],
  ]);
  assert.deepEqual(chart(8, at('艮')).marks, [
    ['向星伏吟', '五黄入中顺飞，九宫向星各归本宫。'],
    ['父母三般卦', '九宫之内运、山、向三星皆成一四七、二五八、三六九。'],
  ]);
  assert.deepEqual(chart(9, at('巽')).marks, [['运向合十', '九宫运星与向星俱合十，主旺财。']]);
  assert.deepEqual(chart(8, at('辰')).marks, [['连珠三般卦', '九宫之内运、山、向三星皆相连，气通三运。']]);
});

test('census of the 216 charts', () => {
  const all = {};
  const nine = {};
  for (let period = 1; period <= 9; period++) {
    for (let zuo = 0; zuo < 24; zuo++) {
      const c = chart(period, zuo);
      all[c.ju] = (all[c.ju] ?? 0) + 1;
      if (period === 9) nine[c.ju] = (nine[c.ju] ?? 0) + 1;
      // Each layer holds every star once; the facing mountain is opposite and of the same yuan.
      for (const layer of ['yun', 'shan', 'xiang']) {
        const stars = [1, 2, 3, 4, 5, 6, 7, 8, 9].map((k) => c.gongs[k][layer]).sort();
        assert.deepEqual(stars, [1, 2, 3, 4, 5, 6, 7, 8, 9]);
      }
      assert.equal(c.xiang.yuan, c.zuo.yuan);
      assert.equal(c.xiang.gong + c.zuo.gong, 10);
      assert.equal(c.gongs[5].shan, c.shanIn.star);
      assert.equal(c.gongs[5].xiang, c.xiangIn.star);
    }
  }
  assert.deepEqual(all, { 双星到坐: 60, 双星到向: 60, 旺山旺向: 48, 上山下水: 48 });
  assert.deepEqual(nine, { 双星到坐: 12, 双星到向: 12 });
});

test('a 五黄 entry outside period 5 is marked 伏吟 or 反吟 by its flight', () => {
  for (let period = 1; period <= 9; period++) {
    for (let zuo = 0; zuo < 24; zuo++) {
      const c = chart(period, zuo);
      const names = c.marks.map(([mark]) => mark);
      const expect = [];
      if (c.shanIn.star === 5) expect.push(c.shanIn.forward ? '山星伏吟' : '山星反吟');
      if (c.xiangIn.star === 5) expect.push(c.xiangIn.forward ? '向星伏吟' : '向星反吟');
      assert.deepEqual(names.filter((n) => /吟$/.test(n)), expect);
      if (period === 5) assert.deepEqual(expect, []);
      // 伏吟 puts every mountain or facing star back at home.
      for (const [layer, entry] of [['shan', c.shanIn], ['xiang', c.xiangIn]]) {
        if (entry.star !== 5) continue;
        for (let k = 1; k <= 9; k++) assert.equal(c.gongs[k][layer], entry.forward ? k : 10 - k);
      }
    }
  }
});
