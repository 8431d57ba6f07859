import test from 'node:test';
import assert from 'node:assert/strict';
import { clockDate } from '../../web/shared/calendar.js';
import { GAN, ZHI, jiaziIndex } from '../../web/shared/ganzhi.js';
import { JIE, termTable, lichunOf } from '../../web/shared/solar.js';
import {
  PILLARS,
  YEAR_MIN,
  YEAR_MAX,
  localTzOf,
  absOf,
  shishen,
  yearMonthAt,
  pillarsOf,
  relationsOf,
  parseBazi,
  paipan,
  SHISHEN_SHORT,
  jiaziName,
} from '../../web/bazi/bazi.js';

const MIN = 60000;
const J = (gz) => jiaziIndex(GAN.indexOf(gz[0]), ZHI.indexOf(gz[1]));
const pillars = (text, sex, flows) => pillarsOf(text.split(' ').map(J), sex, flows);
// The clock face, whole minutes, at which an instant reads at offset tz.
const faceOf = (ms, tz) => new Date(Math.floor((ms + tz * MIN) / MIN) * MIN);

test('re-exports', () => {
  assert.deepEqual(PILLARS, ['年柱', '月柱', '日柱', '时柱']);
  assert.deepEqual([YEAR_MIN, YEAR_MAX], [1, 3000]);
  assert.equal(SHISHEN_SHORT['偏印'], '枭');
  assert.equal(jiaziName(59), '癸亥');
});

test('a worked chart: 1990-05-12 08:30 at UTC+8, male', () => {
  const c = paipan(clockDate(1990, 4, 12, 8, 30), 1, 480);
  assert.equal(c.bazi, '庚午 辛巳 丁丑 甲辰');
  assert.equal(c.yearOfPillar, 1990);
  assert.deepEqual([c.jie.name, c.jie.year, c.jie.index], ['立夏', 1990, 3]);
  assert.equal(c.nextJie.name, '芒种');
  assert.deepEqual(c.dayMaster, { gan: '丁', wx: '火', yang: false, index: 3 });
  assert.deepEqual(c.shichen, { index: 4, num: 5, zhi: '辰', label: '辰时' });
  const rows = c.pillars.map((p) => [p.label, p.zhu, p.xingyun, p.zizuo, p.kong.join(''), p.nayin, p.shensha.join(' ')]);
  assert.deepEqual(rows, [
    ['年柱', '正财', '临官', '沐浴', '戌亥', '路旁土', '天乙贵人 月德贵人 禄神 桃花 将星 福星贵人 天厨贵人 德秀贵人'],
    ['月柱', '偏财', '帝旺', '死', '申酉', '白蜡金', '天德贵人 羊刃 学堂 亡神 德秀贵人 地网'],
    ['日柱', '元男', '墓', '墓', '申酉', '涧下水', '华盖 阴差阳错 元辰'],
    ['时柱', '正印', '衰', '衰', '寅卯', '覆灯火', '国印贵人 寡宿 天医 吊客 地网'],
  ]);
  assert.deepEqual(c.pillars[1].cang, [
    { gan: '丙', wx: '火', shishen: '劫财' },
    { gan: '庚', wx: '金', shishen: '正财' },
    { gan: '戊', wx: '土', shishen: '伤官' },
  ]);
  assert.deepEqual(c.ganRel, ['丁庚相克', '甲庚相冲', '丁辛相克', '辛甲相克']);
  assert.deepEqual(c.zhiRel, ['巳丑拱合金局', '丑午相害', '丑辰相破']);
  const tally = Object.fromEntries(c.wuxing.map((w) => [w.wx, w.value]));
  for (const [wx, v] of Object.entries({ 木: 1.36, 火: 2.52, 土: 1.96, 金: 2.48, 水: 0.48 })) {
    assert.ok(Math.abs(tally[wx] - v) < 1e-9, wx);
  }
  assert.deepEqual(c.wuxing.map((w) => w.wx), ['木', '火', '土', '金', '水']);
  assert.ok(Math.abs(c.wuxing[1].ratio - 2.52 / 8.8) < 1e-12);
});

test('chart and pillar records carry their fields in order', () => {
  const c = paipan(clockDate(1990, 4, 15, 8, 0), 1, 480);
  assert.equal(c.bazi, '庚午 辛巳 庚辰 庚辰');
  assert.deepEqual(Object.keys(c), [
    'when', 'sex', 'tzMin', 'pillars', 'dayMaster', 'shichen', 'yearOfPillar', 'jie', 'nextJie',
    'ganRel', 'zhiRel', 'wuxing', 'bazi',
  ]);
  assert.deepEqual(Object.keys(c.pillars[0]), [
    'label', 'jiazi', 'gan', 'zhi', 'ganIdx', 'zhiIdx', 'ganWx', 'zhiWx', 'ganYang', 'zhiYang',
    'zhu', 'cang', 'xingyun', 'zizuo', 'kong', 'nayin', 'shensha',
  ]);
  assert.deepEqual(Object.keys(c.nextJie), ['name', 'lon', 'ms']);
  const p = c.pillars[2];
  assert.deepEqual([p.jiazi, p.ganIdx, p.zhiIdx, p.ganWx, p.zhiWx, p.ganYang, p.zhiYang], [16, 6, 4, '金', '土', true, true]);
  assert.ok(p.shensha.includes('魁罡'));
  // Only the branch half: the 庚辰 伏吟 stays out of the branch row.
  assert.deepEqual(c.zhiRel, ['辰辰自刑']);
  assert.equal(c.when.getTime(), clockDate(1990, 4, 15, 8, 0).getTime());
});

test('day and hour follow the clock face; 23:00 starts the next day', () => {
  // 2024-02-09 is 癸卯, 2024-02-10 甲辰.
  const cases = [
    [clockDate(2024, 1, 9, 22, 59), '癸卯 癸亥'],
    [clockDate(2024, 1, 9, 23, 0), '甲辰 甲子'],
    [clockDate(2024, 1, 9, 23, 30), '甲辰 甲子'],
    [clockDate(2024, 1, 10, 0, 30), '甲辰 甲子'],
    [clockDate(2024, 1, 10, 1, 0), '甲辰 乙丑'],
  ];
  for (const [when, want] of cases) {
    assert.equal(paipan(when, 1, 480).bazi.slice(6), want, when.toISOString());
  }
  // The late 子 hour keeps the month and year of its own instant.
  assert.equal(paipan(clockDate(2024, 1, 9, 23, 30), 1, 480).bazi.slice(0, 5), '甲辰 丙寅');
});

test('year and month follow the instant: one face, two zones across 立春', () => {
  // 立春 2024 falls at 08:27:04 UTC; the face 16:00 is before it at UTC+8, after it at UTC+7.
  const when = clockDate(2024, 1, 4, 16, 0);
  const east = paipan(when, 1, 480);
  const west = paipan(when, 1, 420);
  assert.equal(east.bazi, '癸卯 乙丑 戊戌 庚申');
  assert.equal(west.bazi, '甲辰 丙寅 戊戌 庚申');
  assert.deepEqual([east.yearOfPillar, west.yearOfPillar], [2023, 2024]);
  assert.deepEqual([east.jie.name, west.jie.name], ['小寒', '立春']);
  assert.equal(east.nextJie.ms, lichunOf(2024));
  assert.equal(west.nextJie.name, '惊蛰');
  // Within one zone the minute decides: 16:27 is before 16:27:04, 16:28 after.
  assert.equal(paipan(clockDate(2024, 1, 4, 16, 27), 1, 480).bazi, '癸卯 乙丑 戊戌 庚申');
  assert.equal(paipan(clockDate(2024, 1, 4, 16, 28), 1, 480).bazi, '甲辰 丙寅 戊戌 庚申');
});

test('every jie of far and near years switches the month between two minutes', () => {
  for (const year of [1, 2, 1000, 1582, 1900, 2024, 2100, 2999, 3000]) {
    for (const tz of [480, -300]) {
      for (const jie of termTable(year)) {
        const face = faceOf(jie.ms, tz);
        if (face.getTime() - tz * MIN === jie.ms) continue; // an instant on a whole minute has no "before"
        const after = new Date(face.getTime() + MIN);
        const index = JIE.indexOf(jie.name);
        const before = yearMonthAt(face, tz);
        const at = yearMonthAt(after, tz);
        assert.equal(at.m % 12, (2 + index) % 12, `${year} ${jie.name}`);
        assert.equal(before.m % 12, (1 + index) % 12, `${year} before ${jie.name}`);
        if (jie.name === '立春') assert.equal((at.y - before.y + 60) % 60, 1, `${year} year turns`);
        else assert.equal(at.y, before.y);
        const chart = paipan(after, 1, tz);
        assert.deepEqual([chart.pillars[0].jiazi, chart.pillars[1].jiazi], [at.y, at.m]);
        assert.equal(chart.jie.ms, jie.ms);
        assert.ok(chart.nextJie.ms > jie.ms);
      }
    }
  }
});

test('next jie is strictly after the instant and may come from the next year', () => {
  const lichun = lichunOf(2024);
  // A zone offset that puts the face exactly on the instant of 立春.
  const when = clockDate(2024, 1, 4, 16, 0);
  const tz = (when.getTime() - lichun) / MIN;
  const c = paipan(when, 1, tz);
  assert.equal(c.jie.name, '立春');
  assert.equal(c.nextJie.name, '惊蛰');
  const dec = paipan(clockDate(2024, 11, 20, 12, 0), 1, 480);
  assert.equal(dec.jie.name, '大雪');
  assert.deepEqual(dec.nextJie, (({ name, lon, ms }) => ({ name, lon, ms }))(termTable(2025)[0]));
  assert.equal(dec.nextJie.name, '小寒');
});

test('absOf reads the clock fields as UTC less the offset', () => {
  assert.equal(absOf(clockDate(2024, 1, 4, 16, 27), 480), Date.UTC(2024, 1, 4, 8, 27));
  assert.equal(absOf(clockDate(2024, 1, 4, 3, 0), -300), Date.UTC(2024, 1, 4, 8, 0));
  assert.equal(absOf(clockDate(5, 0, 1), 0), clockDate(5, 0, 1).getTime());
});

test('localTzOf gives the machine offset at that wall-clock moment, to the nearest minute', (t) => {
  const zones = {
    'Asia/Shanghai': [
      [clockDate(2024, 6, 1, 12), 480],
      [clockDate(2024, 0, 15, 12), 480],
      // Local mean time +8:05:43 rounds to 486, not the truncated 485.
      [clockDate(1800, 0, 1, 12), 486],
    ],
    'America/New_York': [
      [clockDate(2024, 6, 1, 12), -240],
      [clockDate(2024, 0, 15, 12), -300],
      [clockDate(1800, 0, 1, 12), -296],
    ],
  };
  const cases = zones[process.env.TZ];
  if (!cases) {
    t.skip(`no table for zone ${process.env.TZ}`);
    return;
  }
  for (const [when, tz] of cases) assert.equal(localTzOf(when), tz, when.toISOString());
});

test('paipan without an offset equals paipan at localTzOf', () => {
  for (const when of [clockDate(2024, 1, 4, 16, 0), clockDate(2024, 6, 1, 12, 0), clockDate(1800, 0, 1, 12, 0), clockDate(1, 5, 1, 6, 0)]) {
    const tz = localTzOf(when);
    assert.ok(Number.isInteger(tz));
    assert.deepEqual(paipan(when), paipan(when, 1, tz));
    assert.deepEqual(yearMonthAt(when), yearMonthAt(when, tz));
    assert.equal(paipan(when).tzMin, tz);
  }
});

test('yearMonthAt agrees with paipan over random births of the whole range', () => {
  let seed = 12345;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let i = 0; i < 300; i++) {
    const when = clockDate(1 + rand(3000), rand(12), 1 + rand(28), rand(24), rand(60));
    const tz = rand(1561) - 720;
    const c = paipan(when, 1, tz);
    assert.deepEqual(yearMonthAt(when, tz), { y: c.pillars[0].jiazi, m: c.pillars[1].jiazi });
    // The month stem follows 五虎遁 from the year stem.
    assert.equal(parseBazi(c.bazi).error, undefined, c.bazi);
  }
});

test('year range: the first and last years chart, outside them an error', () => {
  const finite = (v) => {
    if (typeof v === 'number') return Number.isFinite(v);
    if (v && typeof v === 'object' && !(v instanceof Date)) return Object.values(v).every(finite);
    return true;
  };
  for (const [when, tz] of [
    [clockDate(1, 0, 1, 0, 0), 480],
    [clockDate(1, 0, 1, 0, 0), -720],
    [clockDate(3000, 11, 31, 23, 30), 840],
    [clockDate(3000, 11, 31, 23, 30), -720],
  ]) {
    const c = paipan(when, 1, tz);
    assert.ok(finite(c), when.toISOString());
    assert.equal(c.pillars.length, 4);
  }
  assert.equal(paipan(clockDate(1, 0, 1, 0, 0), 1, 480).yearOfPillar, 0);
  assert.equal(paipan(clockDate(3000, 11, 31, 23, 30), 1, 480).nextJie.name, '小寒');
  // The range is of civil years: Julian 0001-01-01 and -02 lie in the
  // proleptic year 0 and chart (before 立春, so in the year pillar of year 0);
  // the Julian 0000-12-31 before them is refused.
  for (const [d, pillars] of [[30, '庚申 戊子 丁丑 丙午'], [31, '庚申 戊子 戊寅 戊午']]) {
    const c = paipan(clockDate(0, 11, d, 12), 1, 480);
    assert.equal(c.bazi, pillars);
    assert.deepEqual([c.yearOfPillar, c.jie.name, c.nextJie.name], [0, '大雪', '小寒']);
  }
  for (const when of [clockDate(0, 11, 29, 23, 59), clockDate(3001, 0, 1, 12), new Date(NaN), null, '2000-01-01']) {
    assert.throws(() => paipan(when, 1, 480), { name: 'RangeError', message: '年份须在 1–3000 之间' });
    assert.throws(() => paipan(when), { name: 'RangeError', message: '年份须在 1–3000 之间' });
  }
  assert.throws(() => paipan(clockDate(2000, 0, 1), 1, NaN), RangeError);
});

test('ten gods from the day master', () => {
  const from甲 = GAN.map((g, i) => shishen(0, i));
  assert.deepEqual(from甲, ['比肩', '劫财', '食神', '伤官', '偏财', '正财', '七杀', '正官', '偏印', '正印']);
  for (let dm = 0; dm < 10; dm++) {
    assert.equal(new Set(GAN.map((g, i) => shishen(dm, i))).size, 10);
    assert.equal(shishen(dm, dm), '比肩');
  }
  assert.equal(shishen(3, 6), '正财'); // 丁 sees 庚
});

test('sex: omitted is male, null names the day 日主 and marks no 勾绞煞 or 元辰', () => {
  // Year 甲子: a yang life for a male (勾绞 卯, 元辰 未), a yin life for a female (勾绞 酉, 元辰 巳).
  const text = '甲子 丁卯 辛未 丁酉';
  const cases = [
    [undefined, '元男', { 勾绞煞: ['月柱'], 元辰: ['日柱'] }],
    [1, '元男', { 勾绞煞: ['月柱'], 元辰: ['日柱'] }],
    [0, '元女', { 勾绞煞: ['时柱'], 元辰: [] }],
    [null, '日主', { 勾绞煞: [], 元辰: [] }],
  ];
  for (const [sex, label, where] of cases) {
    const P = pillars(text, sex);
    assert.equal(P[2].zhu, label, String(sex));
    for (const [name, labels] of Object.entries(where)) {
      assert.deepEqual(P.filter((p) => p.shensha.includes(name)).map((p) => p.label), labels, `${sex} ${name}`);
    }
  }
  assert.deepEqual(pillars(text), pillars(text, 1));
  // A flow column always gets a ten god, whatever the sex.
  assert.equal(pillars(text, null, [{ label: '流年', jiazi: J('辛未') }])[4].zhu, '比肩');
  // 元辰 on the day pillar of the worked chart goes with the sex.
  const when = clockDate(1990, 4, 12, 8, 30);
  assert.ok(paipan(when, 1, 480).pillars[2].shensha.includes('元辰'));
  assert.ok(!paipan(when, 0, 480).pillars[2].shensha.includes('元辰'));
  assert.equal(paipan(when, null, 480).sex, null);
  assert.equal(paipan(when, null, 480).pillars[2].zhu, '日主');
});

test('flow columns receive marks from the natal pillars and never change them', () => {
  // 乙丙丁 on year, month and day (三奇); day 丁未: 阴差阳错, 八专, 六秀; hour 乙巳.
  const natal = '乙丑 丙戌 丁未 乙巳';
  const flows = [
    { label: '大运', jiazi: J('丁未') },
    { label: '流年', jiazi: J('丁亥') },
  ];
  const alone = pillars(natal);
  const withFlows = pillars(natal, 1, flows);
  assert.deepEqual(withFlows.slice(0, 4), alone);
  assert.deepEqual(withFlows.slice(4).map((p) => p.label), ['大运', '流年']);
  for (const name of ['阴差阳错', '八专', '六秀']) assert.ok(alone[2].shensha.includes(name), name);
  for (const p of alone.slice(0, 3)) assert.ok(p.shensha.includes('三奇贵人'), p.label);
  const same = withFlows[4];
  for (const name of ['阴差阳错', '八专', '六秀', '三奇贵人']) assert.ok(!same.shensha.includes(name), name);
  // Branch-found marks do reach it: it shares the day pillar's branch marks.
  const branchOnly = alone[2].shensha.filter((n) => !['阴差阳错', '八专', '六秀', '三奇贵人'].includes(n));
  assert.deepEqual(same.shensha, branchOnly);
  // 丁 day: 天乙 at 亥 and 酉 reaches the flow year 丁亥.
  assert.ok(withFlows[5].shensha.includes('天乙贵人'));
});

test('金神, 天赦 and 四废 stay on the natal pillars they name', () => {
  // 己巳 day and 乙丑 hour both carry 金神.
  const jin = pillars('甲子 丙子 己巳 乙丑', 1, [{ label: '流月', jiazi: J('乙丑') }, { label: '流日', jiazi: J('己巳') }]);
  assert.deepEqual(jin.filter((p) => p.shensha.includes('金神')).map((p) => p.label), ['日柱', '时柱']);
  // 戊寅 day in a 寅 month: 天赦. 庚申 day in a spring month: 四废.
  const she = pillars('甲子 丙寅 戊寅 甲寅', 1, [{ label: '流年', jiazi: J('戊寅') }]);
  assert.deepEqual(she.filter((p) => p.shensha.includes('天赦')).map((p) => p.label), ['日柱']);
  const fei = pillars('甲子 戊辰 庚申 丙子', 1, [{ label: '流年', jiazi: J('庚申') }]);
  assert.deepEqual(fei.filter((p) => p.shensha.includes('四废')).map((p) => p.label), ['日柱']);
  // Out of season neither is marked.
  assert.ok(!pillars('甲子 丙子 戊寅 甲寅')[2].shensha.includes('天赦'));
  assert.ok(!pillars('甲子 甲午 庚申 丙子')[2].shensha.includes('四废'));
});

test('三奇 needs three stems in order on consecutive natal pillars', () => {
  const qi = (text) => pillars(text).filter((p) => p.shensha.includes('三奇贵人')).map((p) => p.label);
  assert.deepEqual(qi('甲子 戊辰 庚午 丙子'), ['年柱', '月柱', '日柱']);
  assert.deepEqual(qi('丙子 壬辰 癸酉 辛酉'), ['月柱', '日柱', '时柱']);
  assert.deepEqual(qi('庚午 戊寅 甲子 甲子'), []);
  assert.deepEqual(qi('甲子 戊辰 丙午 庚寅'), []);
});

test('other rules: month virtues, 词馆, 空亡, nayin nets, each name once and ranked', () => {
  // Month 寅: 天德 丁, 天德合 壬, 月德 丙, 月德合 辛, 德秀 丙丁 / 戊癸, 天医 丑, 血刃 丑.
  const P = pillars('壬申 壬寅 丁丑 辛丑');
  const has = (i, n) => P[i].shensha.includes(n);
  assert.ok(has(0, '天德合') && has(1, '天德合'));
  assert.ok(has(2, '天德贵人') && has(2, '德秀贵人'));
  assert.ok(has(3, '月德合') && has(3, '天医') && has(3, '血刃'));
  assert.ok(!has(0, '德秀贵人'));
  // 词馆 of a 甲 day is 庚寅, wherever it stands.
  const ci = pillars('庚寅 戊寅 甲子 庚午', 1, [{ label: '流年', jiazi: J('庚寅') }]);
  assert.deepEqual(ci.filter((p) => p.shensha.includes('词馆')).map((p) => p.label), ['年柱', '流年']);
  // 甲子 day voids 戌 and 亥.
  const kong = pillars('甲戌 丙子 甲子 乙亥');
  assert.deepEqual(kong.filter((p) => p.shensha.includes('空亡')).map((p) => p.label), ['年柱', '时柱']);
  // 天罗 when the year or day nayin is fire (marks 戌 亥); 地网 when water or earth (marks 辰 巳).
  const nets = [
    ['丙寅 庚寅 甲戌 乙亥', ['日柱', '时柱'], []], // 炉中火, 山头火
    ['甲子 丙寅 甲戌 乙亥', ['日柱', '时柱'], []], // 海中金, 山头火: the day alone
    ['丙子 庚辰 甲子 己巳', [], ['月柱', '时柱']], // 涧下水, 海中金: the year alone
    ['甲子 庚辰 甲子 己巳', [], []], // 海中金 twice
  ];
  for (const [text, luo, wang] of nets) {
    const net = pillars(text);
    assert.deepEqual(net.filter((p) => p.shensha.includes('天罗')).map((p) => p.label), luo, text);
    assert.deepEqual(net.filter((p) => p.shensha.includes('地网')).map((p) => p.label), wang, text);
  }
  // Year-branch rules ignore the day branch: year 子 looks for 寅 (孤辰, 丧门); day 午 would give 申.
  const yearOnly = pillars('甲子 壬申 丙午 戊子');
  assert.ok(!yearOnly.some((p) => p.shensha.includes('孤辰') || p.shensha.includes('丧门')));
  // Rules of both branches take the day's too: 驿马 of 午 is 申.
  assert.ok(yearOnly[1].shensha.includes('驿马'));
  const net = pillars(nets[0][0]);
  for (const p of [...P, ...ci, ...kong, ...net]) {
    assert.equal(new Set(p.shensha).size, p.shensha.length);
  }
});

test('rule by rule: which pillars a name marks', () => {
  // Year 甲 and day 庚 for the stem rules; year 子 and day 午 for the branch rules.
  const cases = [
    ['太极贵人', '甲子 丙寅 庚辰 丁亥', ['年柱', '月柱', '时柱']],
    ['文昌贵人', '甲子 丙寅 庚辰 丁亥', ['时柱']],
    ['金舆', '甲子 丙寅 庚辰 丁亥', ['日柱']],
    ['天官贵人', '甲子 丙寅 庚辰 丁亥', ['时柱']],
    ['红艳煞', '甲午 庚午 庚戌 丙子', ['日柱']], // day stem only: 甲 would mark 午
    ['流霞', '甲子 癸酉 庚辰 丙子', ['日柱']], // 甲 would mark 酉
    ['飞刃', '甲子 癸酉 庚辰 己卯', ['时柱']],
    ['劫煞', '甲子 己巳 庚午 丁亥', ['月柱', '时柱']],
    ['灾煞', '甲子 己巳 庚午 丁亥', ['年柱', '日柱']],
    ['孤辰', '甲子 丙寅 庚午 丙子', ['月柱']],
    ['丧门', '甲子 丙寅 庚午 丙子', ['月柱']],
    ['披麻', '甲子 癸酉 庚午 丙子', ['月柱']],
    ['红鸾', '甲子 丁卯 庚午 丙子', ['月柱']],
    ['天喜', '甲子 癸酉 庚午 丙子', ['月柱']],
    ['血刃', '甲子 丁卯 庚午 癸未', ['时柱']],
    ['孤鸾煞', '甲子 丙寅 甲寅 丙寅', ['日柱']],
    ['八专', '甲子 丙寅 甲寅 丙寅', ['日柱']],
    ['九丑', '甲子 丙寅 戊子 壬子', ['日柱']],
    ['十灵日', '甲子 丙寅 庚寅 戊寅', ['日柱']],
    ['六秀', '甲子 辛未 己未 甲子', ['日柱']],
    ['十恶大败', '甲子 戊辰 甲辰 甲子', ['日柱']],
  ];
  for (const [name, text, labels] of cases) {
    assert.deepEqual(pillars(text).filter((p) => p.shensha.includes(name)).map((p) => p.label), labels, `${name} ${text}`);
  }
});

test('stem relations: one text per pair, combination before clash before control', () => {
  const rel = (text) => relationsOf(pillars(text)).ganRel;
  // 壬 year and 丁 hour combine; water controls fire, but that is not said.
  assert.deepEqual(rel('壬子 壬寅 甲子 丁卯'), ['丁壬合化木']);
  assert.deepEqual(rel('甲子 庚午 甲子 庚午'), ['甲庚相冲']);
  assert.deepEqual(rel('丙寅 庚寅 戊子 壬子'), ['丙庚相克', '丙壬相冲', '戊壬相克']);
  assert.deepEqual(rel('甲子 甲子 甲子 甲子'), []);
});

test('the tally: every branch weighs 1.2, four pillars always 8.8', () => {
  const one = (gz) => Object.fromEntries(relationsOf(pillars(`${gz} ${gz} ${gz} ${gz}`)).wuxing.map((w) => [w.wx, w.value / 4]));
  const close = (a, b) => Object.keys(b).every((k) => Math.abs((a[k] ?? 0) - b[k]) < 1e-9);
  assert.ok(close(one('甲子'), { 木: 1, 火: 0, 土: 0, 金: 0, 水: 1.2 }));
  assert.ok(close(one('乙丑'), { 木: 1, 火: 0, 土: 0.72, 金: 0.12, 水: 0.36 }));
  assert.ok(close(one('丙午'), { 木: 0, 火: 1.8, 土: 0.4, 金: 0, 水: 0 }));
  for (let j = 0; j < 60; j++) {
    const w = relationsOf(pillarsOf([j, (j + 7) % 60, (j + 19) % 60, (j + 41) % 60])).wuxing;
    assert.ok(Math.abs(w.reduce((s, e) => s + e.value, 0) - 8.8) < 1e-9);
    assert.ok(Math.abs(w.reduce((s, e) => s + e.ratio, 0) - 1) < 1e-9);
  }
});

test('relationsOf: stems among the first four, branches and tally over all records', () => {
  const P = pillars('甲子 丙寅 戊辰 壬子', 1, [{ label: '流年', jiazi: J('庚申') }]);
  const r = relationsOf(P);
  assert.ok(!r.ganRel.some((t) => t.includes('庚')));
  assert.ok(r.zhiRel.includes('申子辰三合水局'));
  assert.ok(r.zhiRel.includes('寅申相冲'));
  assert.ok(Math.abs(r.wuxing.reduce((s, e) => s + e.value, 0) - 11) < 1e-9);
  // Breaks are listed in the branch row, hidden combinations are not.
  assert.ok(relationsOf(pillars('甲子 丁酉 甲子 丁酉')).zhiRel.includes('子酉相破'));
  assert.ok(!relationsOf(pillars('甲子 甲戌 甲子 甲戌')).zhiRel.some((t) => t.includes('暗合')));
});

test('parseBazi answers every input with pillars or a sentence', () => {
  const ok = { pillars: [{ gan: '甲', zhi: '子' }, { gan: '丙', zhi: '寅' }, { gan: '戊', zhi: '辰' }, { gan: '壬', zhi: '子' }] };
  const cases = [
    ['甲子 丙寅 戊辰 壬子', ok],
    ['甲子丙寅戊辰壬子', ok],
    ['甲子年，丙寅月；戊辰日 壬子时。', ok],
    ['甲子 丙寅 戊辰 壬子 丑', { error: '须八字，干支相间；此处只认得 9 字。' }],
    ['', { error: '须八字，干支相间；此处只认得 0 字。' }],
    ['hello', { error: '须八字，干支相间；此处只认得 0 字。' }],
    ['子甲 丙寅 戊辰 壬子', { error: '年柱须先干后支，「子甲」不成一柱。' }],
    ['甲子 丙寅 戊辰 壬癸', { error: '时柱须先干后支，「壬癸」不成一柱。' }],
    ['甲丑 丙寅 戊辰 壬子', { error: '年柱「甲丑」阴阳不配，六十甲子中无此柱。' }],
    ['甲子 丙寅 戊巳 壬子', { error: '日柱「戊巳」阴阳不配，六十甲子中无此柱。' }],
    ['甲子 戊寅 戊辰 壬子', { error: '甲年寅月，月柱当为丙寅，不是戊寅。' }],
    // A 戊 year's 丑 month (before the next 立春) is 乙丑.
    ['戊子 乙丑 戊辰 壬子', { pillars: [{ gan: '戊', zhi: '子' }, { gan: '乙', zhi: '丑' }, { gan: '戊', zhi: '辰' }, { gan: '壬', zhi: '子' }] }],
    ['甲子 丙寅 戊辰 甲子', { error: '戊日子时，时柱当为壬子，不是甲子。' }],
    [null, { error: '须八字，干支相间；此处只认得 0 字。' }],
    [undefined, { error: '须八字，干支相间；此处只认得 0 字。' }],
    [12345678, { error: '须八字，干支相间；此处只认得 0 字。' }],
    [{ toString: () => { throw new Error('no'); } }, { error: '须八字，干支相间；此处只认得 0 字。' }],
  ];
  cases.forEach(([input, want], i) => assert.deepEqual(parseBazi(input), want, `case ${i}`));
  // 子 and 丑 months still count from the year begun at 立春: 甲 year 子 month is 丙子.
  assert.equal(parseBazi('甲子 甲子 戊辰 壬子').error, '甲年子月，月柱当为丙子，不是甲子。');
});
