import test from 'node:test';
import assert from 'node:assert/strict';
import {
  paipan, localTzOf, GONG, LAYOUT, RING, STAR, MEN, SHEN, SHEN9_YANG, SHEN9_YIN, QIYI, XUN_YI,
  JIA, DING, PAN, ZHI_GONG, GAN_GE, KEYING, JU_OF_TERM, YUAN, yuanOfDay, termAt, termAfter,
} from '../../web/qimen/qimen.js';
import { isYang, zhirun } from '../../web/qimen/dingju.js';
import { clockDate, utcMs, civilAt, gregDayNo } from '../../web/shared/calendar.js';
import { jiaziName, dayJiaziOf, GAN } from '../../web/shared/ganzhi.js';
import { fullTermTable, yearJiazi, monthJiazi } from '../../web/shared/solar.js';

const TZ = 480;
// 2024-12-26 is a 甲子 day in 冬至; 04:00 is the hour 丙寅: 阳遁一局.
const EXAMPLE = clockDate(2024, 11, 26, 4, 0);

const starName = (p, g) => STAR[p.tian[g].star].name;
const doorName = (p, g) => MEN[p.men[g]].name;
const spirit = (p, g) => p.shenNames[p.shen[g]];
const row = (p, g) => [starName(p, g), p.tian[g].gan.join(''), doorName(p, g), spirit(p, g)];

// Moments over several years, every fifth hour, so hour stems, days and terms vary.
function* moments(count = 900, from = [2023, 0, 1]) {
  for (let i = 0; i < count; i++) yield clockDate(from[0], from[1], from[2], 5 * i + 1, 7 * (i % 8));
}

test('tables', () => {
  assert.deepEqual(LAYOUT, [4, 9, 2, 3, 5, 7, 8, 1, 6]);
  assert.deepEqual(RING, [1, 8, 3, 4, 9, 2, 7, 6]);
  assert.equal(Object.values(GONG).map((g) => g.gua).join(''), '坎坤震巽中乾兑艮离');
  assert.equal(GONG[2].dir, '西南');
  assert.equal(Object.values(STAR).map((s) => s.name + s.wx).join(''), '天蓬水天芮土天冲木天辅木天禽土天心金天柱金天任土天英火');
  assert.equal(QIYI.join(''), '戊己庚辛壬癸丁丙乙');
  assert.equal(XUN_YI.join(''), '戊己庚辛壬癸');
  assert.deepEqual([JIA, DING, PAN], [['时', '日', '月', '年'], ['拆补', '置闰'], ['转', '飞']]);
  assert.deepEqual(ZHI_GONG, [1, 8, 8, 3, 4, 4, 9, 2, 2, 7, 6, 6]);
  assert.equal(SHEN9_YANG.join(), '值符,螣蛇,太阴,六合,勾陈,太常,朱雀,九地,九天');
  assert.equal(SHEN9_YIN.join(), '值符,螣蛇,太阴,六合,白虎,太常,玄武,九地,九天');
  for (const pair of GAN_GE) assert.ok(KEYING[pair]);
  assert.equal(JU_OF_TERM.length, 24);
  assert.equal(YUAN.length, 3);
  assert.equal(typeof yuanOfDay, 'function');
  assert.equal(typeof termAt, 'function');
  assert.equal(typeof termAfter, 'function');
});

test('worked plate, rotating style', () => {
  const p = paipan(EXAMPLE, TZ);
  assert.equal(p.dayName, '甲子');
  assert.equal(p.hourName, '丙寅');
  assert.equal(p.term.name, '冬至');
  assert.deepEqual([p.yang, p.yuan, p.ju, p.jia, p.ding, p.pan], [true, 0, 1, '时', '拆补', '转']);
  assert.deepEqual(p.juTerm, { index: 21, name: '冬至' });
  assert.deepEqual([p.fu, p.fuName, p.run], [0, '甲子', false]);
  assert.deepEqual([p.xunName, p.xunYi, p.xunGong, p.steps, p.zhiFu, p.zhiShi], ['甲子', '戊', 1, 2, 1, 1]);
  assert.deepEqual([p.fuAt, p.menTo, p.starShift, p.menShift], [8, 3, 1, 2]);
  assert.deepEqual(p.gongs, RING);
  assert.equal(p.shenNames, SHEN);
  assert.deepEqual(p.di, { 1: '戊', 2: '己', 3: '庚', 4: '辛', 5: '壬', 6: '癸', 7: '丁', 8: '丙', 9: '乙' });
  const want = {
    1: ['天心', '癸', '惊门', '九天'],
    8: ['天蓬', '戊', '开门', '值符'],
    3: ['天任', '丙', '休门', '螣蛇'],
    4: ['天冲', '庚', '生门', '太阴'],
    9: ['天辅', '辛', '伤门', '六合'],
    2: ['天英', '乙', '杜门', '白虎'],
    7: ['天芮', '己壬', '景门', '玄武'],
    6: ['天柱', '丁', '死门', '九地'],
  };
  for (const g of RING) assert.deepEqual(row(p, g), want[g], `palace ${g}`);
  assert.equal(p.tian[7].qin, true);
  assert.ok(!(5 in p.tian) && !(5 in p.men) && !(5 in p.shen));
  assert.deepEqual(p.marks.gongs.map((m) => [m.gong, m.name, m.ji]), [
    [8, '青龙返首', '吉'], [3, '荧入太白', '凶'], [9, '击刑', '凶'],
    [2, '门迫', '凶'], [2, '入墓', '凶'], [7, '门迫', '凶'],
  ]);
  assert.deepEqual(p.marks.gongs.map((m) => m.say), [
    '天盘戊加地盘丙，动作大利，所谋易成',
    '天盘丙加地盘庚，门户破败，盗贼耗失；贼必去',
    '天盘辛临离宫，六仪击刑',
    '杜门（木）克坤宫（土），门迫则吉门不吉、凶门更凶',
    '乙奇临坤宫入墓，奇而无光',
    '景门（火）克兑宫（金），门迫则吉门不吉、凶门更凶',
  ]);
  assert.deepEqual(p.marks.whole, []);
  assert.deepEqual(p.kong, [{ zhi: '戌', gong: 6 }, { zhi: '亥', gong: 6 }]);
  assert.deepEqual(p.ma, { zhi: '申', gong: 2 });
  assert.deepEqual([p.hourGong, p.dayGong], [3, 8]);
  assert.deepEqual([p.yueZhi, p.yueWx], [0, '水']);
});

test('worked plate, flying style', () => {
  const p = paipan(EXAMPLE, TZ, { pan: '飞' });
  assert.equal(p.pan, '飞');
  assert.deepEqual([p.starShift, p.menShift, p.fuAt, p.menTo], [7, 2, 8, 3]);
  assert.deepEqual(p.gongs, [1, 2, 3, 4, 5, 6, 7, 8, 9]);
  assert.equal(p.shenNames, SHEN9_YANG);
  const want = {
    1: ['天冲', '庚', '生门', '太阴'],
    8: ['天蓬', '戊', '开门', '值符'],
    3: ['天禽', '壬', '休门', '勾陈'],
    4: ['天心', '癸', '死门', '太常'],
    9: ['天芮', '己', '惊门', '螣蛇'],
    2: ['天辅', '辛', '景门', '六合'],
    7: ['天英', '乙', '中门', '九天'],
    6: ['天任', '丙', '杜门', '九地'],
    5: ['天柱', '丁', '伤门', '朱雀'],
  };
  for (const g of p.gongs) assert.deepEqual(row(p, g), want[g], `palace ${g}`);
  assert.deepEqual(p.marks.gongs.map((m) => [m.gong, m.name]), [
    [1, '门迫'], [1, '天乙伏宫'], [4, '击刑'], [5, '门迫'], [6, '入墓'], [8, '青龙返首'],
  ]);
  assert.equal(p.marks.gongs[3].say, '伤门（木）克中宫（土），门迫则吉门不吉、凶门更凶');
  assert.deepEqual(p.marks.whole, []);
  assert.equal(p.hourGong, 6);
});

test('earth plates of 阳遁一局 and 阴遁九局', () => {
  const lay = (p) => [1, 2, 3, 4, 5, 6, 7, 8, 9].map((g) => p.di[g] + g).join(' ');
  assert.equal(lay(paipan(EXAMPLE, TZ)), '戊1 己2 庚3 辛4 壬5 癸6 丁7 丙8 乙9');
  let yin9 = null;
  for (let d = 0; d < 40 && !yin9; d++) {
    const p = paipan(clockDate(2024, 5, 15 + d, 12), TZ);
    if (!p.yang && p.ju === 9) yin9 = p;
  }
  assert.ok(yin9);
  const byStem = Object.fromEntries(Object.entries(yin9.di).map(([g, s]) => [s, g]));
  assert.equal(QIYI.map((s) => s + byStem[s]).join(' '), '戊9 己8 庚7 辛6 壬5 癸4 丁3 丙2 乙1');
});

test('a 甲 starting pillar gives 星伏吟 and 门伏吟 on both plates', () => {
  // 00:30 of a 甲子 day is the hour 甲子; 20:00 of the same day is 甲戌.
  for (const when of [clockDate(2024, 11, 26, 0, 30), clockDate(2024, 11, 26, 20, 0)]) {
    for (const pan of PAN) {
      const p = paipan(when, TZ, { pan });
      assert.equal(p.pillar % 10, 0);
      assert.deepEqual([p.starShift, p.menShift, p.fuAt], [0, 0, p.xunGong === 5 && pan === '转' ? 2 : p.xunGong]);
      assert.deepEqual(p.marks.whole.map((m) => m.name), ['星伏吟', '门伏吟']);
      assert.equal(p.hourGong, p.fuAt);
    }
  }
});

test('every star, door and spirit stands once; stems are all laid', () => {
  const opts = [{}, { pan: '飞' }, { ding: '置闰' }, { jia: '日' }, { jia: '月', pan: '飞' }, { jia: '年' }];
  let i = 0;
  for (const when of moments()) {
    const o = opts[i++ % opts.length];
    const p = paipan(when, TZ, o);
    const fei = p.pan === '飞';
    const palaces = fei ? [1, 2, 3, 4, 5, 6, 7, 8, 9] : RING;
    assert.deepEqual(Object.keys(p.tian).map(Number).sort(), [...palaces].sort());
    assert.deepEqual(palaces.map((g) => p.tian[g].star).sort(), [...palaces].sort());
    assert.deepEqual(palaces.map((g) => p.men[g]).sort(), [...palaces].sort());
    assert.deepEqual(palaces.map((g) => p.shen[g]).sort(), [...palaces.keys()]);
    assert.deepEqual(palaces.flatMap((g) => p.tian[g].gan).sort(), [...QIYI].sort());
    assert.deepEqual(Object.values(p.di).sort(), [...QIYI].sort());
    // Each star carries the earth stem of its home palace.
    for (const g of palaces) {
      const t = p.tian[g];
      assert.equal(t.gan[0], p.di[t.star]);
      if (!fei && t.star === 2) assert.deepEqual([t.gan[1], t.qin], [p.di[5], true]);
    }
    // 值符 star, spirit 值符 and 值使 door stand where the plate says.
    const fuStar = !fei && p.zhiFu === 5 ? 2 : p.zhiFu;
    assert.equal(p.tian[p.fuAt].star, fuStar);
    assert.equal(spirit(p, p.fuAt), '值符');
    assert.equal(p.men[p.menTo], p.zhiShi);
    const sought = p.pillar % 10 === 0 ? p.xunYi : GAN[p.pillar % 10];
    assert.ok(p.tian[p.hourGong].gan.includes(sought));
    const daySought = p.day % 10 === 0 ? XUN_YI[Math.floor(p.day / 10)] : GAN[p.day % 10];
    assert.ok(p.tian[p.dayGong].gan.includes(daySought));
    assert.equal(p.xunYi, XUN_YI[p.xun / 10]);
    assert.equal(p.di[p.xunGong], p.xunYi);
    assert.equal(p.kong.length, 2);
    for (const k of [...p.kong, p.ma]) assert.notEqual(k.gong, 5);
  }
});

test('dun by season: 拆补 follows the term in force, the other families as their rules', () => {
  let i = 0;
  for (const when of moments(600)) {
    const p = paipan(when, TZ);
    assert.equal(p.yang, isYang(p.term.index));
    assert.equal(p.ju, JU_OF_TERM[p.term.index][p.yuan]);
    assert.equal(p.yuan, yuanOfDay(p.day).yuan);
    assert.equal(p.pillar, p.hour);
    assert.equal(p.yueZhi, (2 + Math.floor(p.term.index / 2)) % 12);
    if (i++ % 5 === 0) {
      for (const jia of ['月', '年']) {
        const q = paipan(when, TZ, { jia });
        assert.equal(q.yang, false);
        assert.deepEqual([q.juTerm, q.fu, q.fuName, q.ding, q.run], [null, null, null, null, false]);
      }
    }
  }
});

test('置闰 plate takes ju, yuan, leap and 符头 from zhirun of the Qi Men day', () => {
  for (const when of moments(300)) {
    const p = paipan(when, TZ, { ding: '置闰' });
    const qday = gregDayNo(when.getUTCFullYear(), when.getUTCMonth() + 1, when.getUTCDate())
      + (when.getUTCHours() >= 23 ? 1 : 0);
    const z = zhirun(qday, TZ);
    assert.deepEqual(p.juTerm.index, z.termIdx);
    assert.equal(p.ju, JU_OF_TERM[z.termIdx][z.yuan]);
    assert.equal(p.run, z.run);
    assert.equal(p.fu, dayJiaziOf(z.fu));
    assert.equal(p.ding, '置闰');
  }
});

test('the families start from their own pillar', () => {
  const when = clockDate(2024, 2, 15, 10, 0);
  const ms = utcMs(2024, 2, 15, 10, 0) - TZ * 60000;
  const yj = yearJiazi(ms, 2024);
  const ri = paipan(when, TZ, { jia: '日' });
  assert.equal(ri.pillar, ri.day);
  assert.equal(paipan(when, TZ, { jia: '月' }).pillar, monthJiazi(ms, yj.jiazi % 10).jiazi);
  const nian = paipan(when, TZ, { jia: '年' });
  assert.deepEqual([nian.pillar, nian.pillarName, nian.ju], [yj.jiazi, '甲辰', 7]);
});

test('拆补 changes the ju at the minute a term begins, the yuan staying', () => {
  const e = fullTermTable(2024).find((t) => {
    const c = civilAt(t.ms, TZ);
    return c.h >= 5 && c.h < 22 && c.mi > 0 && c.mi < 59;
  });
  const c = civilAt(e.ms, TZ);
  const before = paipan(clockDate(c.y, c.m - 1, c.d, c.h, c.mi - 1), TZ);
  const after = paipan(clockDate(c.y, c.m - 1, c.d, c.h, c.mi + 1), TZ);
  assert.equal(after.term.name, e.name);
  assert.notEqual(before.term.name, e.name);
  assert.equal(before.yuan, after.yuan);
  assert.equal(after.ju, JU_OF_TERM[after.term.index][after.yuan]);
  assert.equal(before.ju, JU_OF_TERM[before.term.index][before.yuan]);
});

test('from 23:00 the day pillar and the 符头 are the next day\'s', () => {
  const late = paipan(clockDate(2024, 11, 25, 23, 30), TZ);
  assert.equal(late.dayName, '甲子');
  assert.equal(late.hourName, '甲子');
  assert.equal(late.fuName, '甲子');
  assert.equal(paipan(clockDate(2024, 11, 25, 22, 59), TZ).dayName, '癸亥');
});

test('rotating plate with the 旬首 in the centre: 天禽 as 值符, 死门 as 值使', () => {
  let seen = 0;
  let centred = 0;
  for (const when of moments(3000)) {
    const p = paipan(when, TZ);
    if (p.xunGong !== 5) continue;
    seen++;
    assert.deepEqual([p.zhiFu, p.zhiShi], [5, 2]);
    assert.equal(p.men[p.menTo], 2);
    assert.notEqual(p.menTo, 5);
    if (p.pillar % 10 !== 0 && p.di[5] === GAN[p.pillar % 10]) {
      centred++;
      assert.equal(p.fuAt, 2);
    }
    const f = paipan(when, TZ, { pan: '飞' });
    assert.equal(MEN[f.zhiShi].name, '中门');
  }
  assert.ok(seen > 0 && centred > 0, `${seen} ${centred}`);
});

test('反吟 only on the rotating plate', () => {
  let fan = 0;
  for (const when of moments(1500)) {
    const p = paipan(when, TZ);
    const names = p.marks.whole.map((m) => m.name);
    assert.equal(names.includes('星反吟'), p.starShift === 4);
    assert.equal(names.includes('门反吟'), p.menShift === 4);
    if (p.starShift === 4) fan++;
    const f = paipan(when, TZ, { pan: '飞' });
    assert.ok(!f.marks.whole.some((m) => m.name.endsWith('反吟')));
  }
  assert.ok(fan > 0);
});

test('three 遁 marks appear exactly where their stems, doors and spirits meet', () => {
  const found = new Set();
  for (const pan of PAN) {
    for (const when of moments(2500)) {
      const p = paipan(when, TZ, { pan });
      for (const g of p.gongs) {
        const heaven = p.tian[g].gan;
        const names = p.marks.gongs.filter((m) => m.gong === g).map((m) => m.name);
        const tian = heaven.includes('丙') && p.di[g] === '丁' && p.men[g] === 8;
        const di = heaven.includes('乙') && p.di[g] === '己' && p.men[g] === 6;
        const ren = heaven.includes('丁') && p.men[g] === 1 && spirit(p, g) === '太阴';
        assert.equal(names.includes('天遁'), tian);
        assert.equal(names.includes('地遁'), di);
        assert.equal(names.includes('人遁'), ren);
        for (const n of names) found.add(n);
      }
    }
  }
  for (const n of ['天遁', '地遁', '人遁', '门迫', '击刑', '入墓']) assert.ok(found.has(n), n);
});

test('results do not depend on the machine zone; tzMin defaults to the machine offset', () => {
  const p = paipan(EXAMPLE, TZ);
  assert.equal(p.ms, utcMs(2024, 11, 25, 20, 0));
  assert.deepEqual(paipan(EXAMPLE), paipan(EXAMPLE, localTzOf(EXAMPLE)));
  assert.equal(localTzOf(EXAMPLE), 0 - new Date(2024, 11, 26, 4, 0).getTimezoneOffset() + 0);
  // A day pillar read from the clock face, never through the machine's zone.
  assert.equal(jiaziName(paipan(EXAMPLE, -300).day), '甲子');
});

test('yang from 冬至 to 芒种, yin from 夏至 to 大雪, month by month', () => {
  // Mid-month always lies between the month's two terms.
  const yang = [true, true, true, true, true, true, false, false, false, false, false, false];
  for (const year of [1950, 2024, 2077]) {
    for (let m = 0; m < 12; m++) {
      const p = paipan(clockDate(year, m, 15, 12), TZ);
      assert.equal(p.yang, yang[m], `${year}-${m + 1}`);
    }
    assert.equal(paipan(clockDate(year, 11, 28, 12), TZ).yang, true, `${year} late December`);
  }
});

test('plates at both ends of the year range are complete', () => {
  for (const when of [clockDate(1, 0, 1, 0, 0), clockDate(1, 0, 1, 23, 30), clockDate(3000, 11, 31, 23, 59)]) {
    for (const opts of [{}, { ding: '置闰' }, { jia: '日' }, { jia: '月' }, { jia: '年', pan: '飞' }]) {
      const p = paipan(when, TZ, opts);
      assert.ok(p.ju >= 1 && p.ju <= 9);
      assert.equal(p.gongs.flatMap((g) => p.tian[g].gan).length, 9);
      assert.ok(p.dayGong && p.hourGong);
    }
  }
  assert.equal(paipan(clockDate(1, 0, 1, 12), TZ).term.name, '冬至');
});
