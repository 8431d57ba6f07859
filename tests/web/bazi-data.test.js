// The four-pillar tables checked by properties that tie their cells to each
// other, so that one wrong cell breaks a rule rather than merely a copy.
import test from 'node:test';
import assert from 'node:assert/strict';
import { GAN, ZHI, GAN_WX, ZHI_WX, GAN_YY, KE, SHENG, jiaziIndex, jiaziName } from '../../web/shared/ganzhi.js';
import {
  CANG_GAN,
  SHISHEN,
  SHISHEN_SHORT,
  SHISHEN_NOTE,
  CHANGSHENG,
  NAYIN,
  GAN_HE,
  GAN_CHONG,
  ZHI_HE,
  SAN_HE,
  SAN_HUI,
  SI_KU,
  ZHI_CHONG,
  SAN_XING,
  XIANG_XING,
  ZI_XING,
  ZHI_HAI,
  ZHI_PO,
  ZHI_ANHE,
  SHENSHA_GAN,
  SHENSHA_ZHI,
  SHENSHA_RANK,
  SHENSHA_TONE,
  SHENSHA_ORDER,
  TIAN_DE,
  TIAN_DE_HE,
  YUE_DE,
  YUE_DE_HE,
  DE_XIU,
  XUE_REN,
  TIAN_SHE,
  SI_FEI,
  CI_GUAN,
  SAN_QI,
  JIN_SHEN,
  YINCHA,
  DAY_PILLAR_SHA,
  changsheng,
  nayin,
  xunkong,
} from '../../web/bazi/data.js';

const zi = (z) => ZHI.indexOf(z);
const gi = (g) => GAN.indexOf(g);
const zhiAt = (i) => ZHI[((i % 12) + 12) % 12];
const ganMap = (name) => SHENSHA_GAN.find((r) => r.name === name).map;
const zhiRule = (name) => SHENSHA_ZHI.find((r) => r.name === name);
const isPillar = (p) => p.length === 2 && jiaziIndex(gi(p[0]), zi(p[1])) >= 0;

test('hidden stems: main qi shares the branch element, storehouses keep their group element last', () => {
  assert.deepEqual(Object.keys(CANG_GAN), ZHI);
  for (const z of ZHI) {
    assert.equal(GAN_WX[gi(CANG_GAN[z][0])], ZHI_WX[zi(z)], `main qi of ${z}`);
    assert.ok(CANG_GAN[z].length >= 1 && CANG_GAN[z].length <= 3);
  }
  // 辰 is the grave of water and keeps 癸 last; likewise 戌 丁, 丑 辛, 未 乙.
  for (const [, , grave, el] of SAN_HE) {
    const last = CANG_GAN[grave].at(-1);
    assert.equal(GAN_WX[gi(last)], el, `residual qi of ${grave}`);
    assert.equal(GAN_YY[gi(last)], 0);
  }
  assert.equal(Object.values(CANG_GAN).flat().length, 28);
});

test('ten gods: the key is the element relation, the pair splits by polarity', () => {
  const prefix = { he: '同我', tiSheng: '我生', tiKe: '我克', keTi: '克我', shengTi: '生我' };
  assert.deepEqual(Object.keys(SHISHEN).sort(), Object.keys(prefix).sort());
  for (const [key, [same, diff]] of Object.entries(SHISHEN)) {
    assert.ok(SHISHEN_NOTE[same].startsWith(prefix[key] + '同性'), same);
    assert.ok(SHISHEN_NOTE[diff].startsWith(prefix[key] + '异性'), diff);
  }
  const names = Object.values(SHISHEN).flat();
  assert.deepEqual(Object.keys(SHISHEN_NOTE).sort(), [...names].sort());
  assert.deepEqual(Object.keys(SHISHEN_SHORT).sort(), [...names].sort());
  const shorts = Object.values(SHISHEN_SHORT);
  assert.equal(new Set(shorts).size, 10);
  assert.ok(shorts.every((s) => s.length === 1));
});

test('twelve stages: 长生 at 学堂, 临官 at 禄神, 帝旺 at 羊刃; 戊己 follow 丙丁', () => {
  assert.equal(CHANGSHENG.length, 12);
  const xuetang = ganMap('学堂');
  const lu = ganMap('禄神');
  const ren = ganMap('羊刃');
  for (const g of GAN) {
    assert.equal(changsheng(g, xuetang[g]), '长生', g);
    assert.equal(changsheng(g, lu[g]), '临官', g);
    assert.equal(changsheng(g, ren[g]), '帝旺', g);
    // Each stage once across the twelve branches, by index or by character.
    const row = ZHI.map((z, i) => changsheng(g, i));
    assert.deepEqual([...row].sort(), [...CHANGSHENG].sort());
    assert.deepEqual(ZHI.map((z) => changsheng(g, z)), row);
  }
  for (let z = 0; z < 12; z++) {
    assert.equal(changsheng('戊', z), changsheng('丙', z));
    assert.equal(changsheng('己', z), changsheng('丁', z));
  }
  // Yang stems walk forward, yin stems backward.
  assert.equal(changsheng('甲', '子'), '沐浴');
  assert.equal(changsheng('乙', '巳'), '沐浴');
  assert.equal(changsheng('庚', '丑'), '墓');
  assert.equal(changsheng('辛', '辰'), '墓');
});

test('nayin: the element of all sixty pairs follows the stem and branch numbers', () => {
  // An independent rule: stem pair 1–5 plus branch pair 1–3, less 5 above 5,
  // gives 1 木, 2 金, 3 水, 4 火, 5 土.
  const stemNo = [1, 1, 2, 2, 3, 3, 4, 4, 5, 5];
  const branchNo = [1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3];
  const el = ['', '木', '金', '水', '火', '土'];
  assert.equal(NAYIN.length, 30);
  assert.equal(new Set(NAYIN).size, 30);
  for (let j = 0; j < 60; j++) {
    let n = stemNo[j % 10] + branchNo[j % 12];
    if (n > 5) n -= 5;
    assert.equal(nayin(j).at(-1), el[n], jiaziName(j));
    assert.equal(nayin(j), nayin(j ^ 1));
  }
  assert.deepEqual([0, 2, 24, 30, 44, 59].map(nayin), ['海中金', '炉中火', '霹雳火', '沙中金', '大驿土', '大海水']);
});

test('void branches are the two branches the decade never reaches', () => {
  for (let j = 0; j < 60; j++) {
    const start = j - (j % 10);
    const reached = new Set(Array.from({ length: 10 }, (_, k) => (start + k) % 12));
    const missing = ZHI.filter((z, i) => !reached.has(i));
    assert.deepEqual(xunkong(j % 10, j % 12), missing, jiaziName(j));
  }
  assert.deepEqual(xunkong(0, 0), ['戌', '亥']);
  assert.deepEqual(xunkong(9, 11), ['子', '丑']);
});

test('stem relations: combinations five apart in generating order, clashes six apart, none for 戊己', () => {
  assert.equal(GAN_HE.length, 5);
  GAN_HE.forEach(([a, b, el], i) => {
    assert.equal(gi(b) - gi(a), 5);
    // 土 金 水 木 火: each row's element generates the next one's.
    assert.equal(SHENG[el], GAN_HE[(i + 1) % 5][2]);
  });
  assert.equal(GAN_HE[0][2], '土');
  for (const [a, b] of GAN_CHONG) {
    assert.equal(gi(b) - gi(a), 6);
    assert.equal(KE[GAN_WX[gi(b)]], GAN_WX[gi(a)]);
  }
  assert.ok(!GAN_CHONG.flat().some((g) => g === '戊' || g === '己'));
});

test('branch relations obey their arithmetic', () => {
  const sumIs = (rows, s) => rows.every(([a, b]) => (zi(a) + zi(b)) % 12 === s);
  assert.ok(sumIs(ZHI_HE, 1), 'six combinations sum to 1');
  assert.ok(sumIs(ZHI_HAI, 7), 'harms sum to 7');
  assert.ok(ZHI_CHONG.every(([a, b]) => zi(b) - zi(a) === 6), 'clashes are opposite');
  // A break pairs a yang branch with the branch nine after it.
  for (const [a, b] of ZHI_PO) {
    const [yang, yin] = zi(a) % 2 === 0 ? [a, b] : [b, a];
    assert.equal(zhiAt(zi(yang) + 9), yin);
  }
  for (const rows of [ZHI_HE, ZHI_HAI, ZHI_CHONG, ZHI_PO]) {
    assert.equal(rows.length, 6);
    assert.equal(new Set(rows.flatMap((r) => r.slice(0, 2))).size, 12, 'each branch once');
  }
  for (const [s, w, m] of SAN_HE) {
    assert.equal(zhiAt(zi(s) + 4), w);
    assert.equal(zhiAt(zi(w) + 4), m);
    assert.equal(zi(w) % 3, 0, 'peak is 子 卯 午 or 酉');
  }
  for (const [a, b, c, el] of SAN_HUI) {
    assert.equal(zhiAt(zi(a) + 1), b);
    assert.equal(zhiAt(zi(b) + 1), c);
    assert.equal(ZHI_WX[zi(b)], el);
  }
  // The peak of a three-combination carries the group element.
  for (const [, w, , el] of SAN_HE) assert.equal(ZHI_WX[zi(w)], el);
  assert.deepEqual([...SI_KU].sort(), ['丑', '戌', '未', '辰'].sort());
  assert.ok(SI_KU.every((z) => ZHI_WX[zi(z)] === '土'));
  assert.deepEqual(SAN_XING, [
    ['寅', '巳', '申', '无恩之刑'],
    ['丑', '戌', '未', '恃势之刑'],
  ]);
  assert.deepEqual(XIANG_XING, [['子', '卯', '无礼之刑']]);
  assert.deepEqual(ZI_XING, ['辰', '午', '酉', '亥']);
});

test('hidden combinations are the main-qi stem combinations other than half combinations', () => {
  const half = new Set();
  for (const [s, w, m] of SAN_HE) for (const [a, b] of [[s, w], [w, m]]) half.add([a, b].sort().join(''));
  const expected = [];
  for (let a = 0; a < 12; a++) {
    for (let b = a + 1; b < 12; b++) {
      const ga = CANG_GAN[ZHI[a]][0];
      const gb = CANG_GAN[ZHI[b]][0];
      const he = GAN_HE.some(([p, q]) => (p === ga && q === gb) || (p === gb && q === ga));
      if (he && !half.has([ZHI[a], ZHI[b]].sort().join(''))) expected.push(ZHI[a] + ZHI[b]);
    }
  }
  assert.deepEqual(ZHI_ANHE.map((r) => r.join('')), expected);
});

test('shensha ranks: 53 names, 24 ji, 19 xiong, 10 ping, maps agree', () => {
  assert.equal(SHENSHA_RANK.length, 53);
  const count = (tone) => SHENSHA_RANK.filter((r) => r[1] === tone).length;
  assert.deepEqual([count('ji'), count('xiong'), count('ping')], [24, 19, 10]);
  assert.equal(new Set(SHENSHA_RANK.map((r) => r[0])).size, 53);
  SHENSHA_RANK.forEach(([name, tone], i) => {
    assert.equal(SHENSHA_TONE[name], tone);
    assert.equal(SHENSHA_ORDER[name], i);
  });
  // Tier edges.
  assert.equal(SHENSHA_ORDER['空亡'], 11);
  assert.equal(SHENSHA_ORDER['文昌贵人'], 12);
  assert.equal(SHENSHA_ORDER['元辰'], 25);
  assert.equal(SHENSHA_ORDER['福星贵人'], 26);
  assert.equal(SHENSHA_ORDER['四废'], 52);
});

test('every name a rule can mark has a rank', () => {
  const fixed = [
    '天德贵人', '天德合', '月德贵人', '月德合', '德秀贵人', '天医', '血刃', '词馆', '三奇贵人', '空亡',
    '阴差阳错', '天赦', '四废', '金神', '勾绞煞', '元辰', '天罗', '地网',
  ];
  const names = [
    ...SHENSHA_GAN.map((r) => r.name),
    ...SHENSHA_ZHI.map((r) => r.name),
    ...DAY_PILLAR_SHA.map((r) => r.name),
    ...fixed,
  ];
  for (const n of names) assert.ok(n in SHENSHA_ORDER, n);
  assert.equal(new Set(names).size, 53, 'and every rank is reachable');
});

test('stem rules: complete rows and the stage rules they rest on', () => {
  for (const rule of SHENSHA_GAN) {
    assert.deepEqual(Object.keys(rule.map), GAN, rule.name);
    assert.ok(Object.values(rule.map).every((t) => [...t].every((z) => ZHI.includes(z))), rule.name);
    assert.equal(typeof rule.note, 'string');
  }
  assert.deepEqual(
    SHENSHA_GAN.filter((r) => r.daygan).map((r) => r.name),
    ['禄神', '羊刃', '红艳煞', '流霞', '飞刃'],
  );
  const lu = ganMap('禄神');
  const ren = ganMap('羊刃');
  const fei = ganMap('飞刃');
  const yu = ganMap('金舆');
  for (const g of GAN) {
    assert.equal(fei[g], zhiAt(zi(ren[g]) + 6), `飞刃 ${g}`);
    assert.equal(yu[g], zhiAt(zi(lu[g]) + 2), `金舆 ${g}`);
  }
  // 庚 follows the reading that pairs it with 辛, not with 甲戊.
  assert.equal(ganMap('天乙贵人')['庚'], ganMap('天乙贵人')['辛']);
});

test('branch rules: constant over their groups and tied to the group they name', () => {
  const byGroup = ['桃花', '驿马', '华盖', '将星', '劫煞', '亡神', '灾煞'];
  for (const name of byGroup) {
    const { map } = zhiRule(name);
    for (const [s, w, m] of SAN_HE) assert.ok(map[s] === map[w] && map[w] === map[m], `${name} ${s}${w}${m}`);
  }
  for (const [s, w, m] of SAN_HE) {
    assert.equal(zhiRule('驿马').map[w], zhiAt(zi(s) + 6));
    assert.equal(zhiRule('华盖').map[w], m);
    assert.equal(zhiRule('将星').map[w], w);
    assert.equal(zhiRule('灾煞').map[w], zhiAt(zi(w) + 6));
    assert.equal(zhiRule('桃花').map[w], zhiAt(zi(s) + 1));
  }
  for (const [a, b, c] of SAN_HUI) {
    for (const z of [a, b, c]) {
      assert.equal(zhiRule('孤辰').map[z], zhiAt(zi(c) + 1));
      assert.equal(zhiRule('寡宿').map[z], zhiAt(zi(a) - 1));
    }
  }
  for (const z of ZHI) assert.equal(zhiRule('天喜').map[z], zhiAt(zi(zhiRule('红鸾').map[z]) + 6));
  assert.deepEqual(
    ['丧门', '吊客', '披麻'].map((n) => zhiRule(n).offset),
    [2, -2, -3],
  );
  assert.deepEqual(
    SHENSHA_ZHI.filter((r) => r.yearOnly).map((r) => r.name),
    ['孤辰', '寡宿', '丧门', '吊客', '披麻', '红鸾', '天喜'],
  );
});

test('month tables: 德 partners combine, seasons agree, pillars exist', () => {
  const ganPartner = (g) => {
    const r = GAN_HE.find(([a, b]) => a === g || b === g);
    return r[0] === g ? r[1] : r[0];
  };
  const zhiPartner = (z) => {
    const r = ZHI_HE.find(([a, b]) => a === z || b === z);
    return r[0] === z ? r[1] : r[0];
  };
  for (const z of ZHI) {
    const de = TIAN_DE[z];
    assert.equal(TIAN_DE_HE[z], GAN.includes(de) ? ganPartner(de) : zhiPartner(de), `天德合 ${z}`);
    assert.equal(YUE_DE_HE[z], ganPartner(YUE_DE[z]), `月德合 ${z}`);
    assert.ok(ZHI.includes(XUE_REN[z]));
  }
  // 月德 is the yang stem of the month's three-combination element.
  for (const [s, w, m, el] of SAN_HE) {
    for (const z of [s, w, m]) {
      assert.equal(GAN_WX[gi(YUE_DE[z])], el);
      assert.equal(GAN_YY[gi(YUE_DE[z])], 1);
      assert.deepEqual(DE_XIU[z], DE_XIU[w]);
    }
  }
  for (const [a, b, c] of SAN_HUI) {
    for (const z of [b, c]) {
      assert.equal(TIAN_SHE[z], TIAN_SHE[a]);
      assert.deepEqual(SI_FEI[z], SI_FEI[a]);
    }
  }
  for (const z of ZHI) {
    assert.ok(isPillar(TIAN_SHE[z]));
    assert.equal(SI_FEI[z].length, 2);
    // 四废 pillars have stem and branch of one element.
    for (const p of SI_FEI[z]) assert.equal(GAN_WX[gi(p[0])], ZHI_WX[zi(p[1])], p);
  }
});

test('pillar lists hold real pillars', () => {
  assert.deepEqual(Object.keys(CI_GUAN), GAN);
  const lists = [Object.values(CI_GUAN), JIN_SHEN, YINCHA, ...DAY_PILLAR_SHA.map((r) => r.pillars)];
  for (const list of lists) for (const p of list) assert.ok(isPillar(p), p);
  assert.deepEqual(
    DAY_PILLAR_SHA.map((r) => [r.name, r.pillars.length]),
    [['魁罡', 4], ['十恶大败', 10], ['孤鸾煞', 8], ['八专', 8], ['九丑', 9], ['六秀', 6], ['十灵日', 10]],
  );
  assert.equal(YINCHA.length, 12);
  // 阴差阳错 comes in clashing pairs of one stem.
  for (const p of YINCHA) assert.ok(YINCHA.includes(p[0] + zhiAt(zi(p[1]) + 6)), p);
  const sha = Object.fromEntries(DAY_PILLAR_SHA.map((r) => [r.name, r.pillars]));
  assert.ok(sha['魁罡'].every((p) => p[1] === '辰' || p[1] === '戌'));
  // 十恶大败: exactly the pillars whose 禄 falls void in their own decade.
  const lu = ganMap('禄神');
  const voidLu = [];
  for (let j = 0; j < 60; j++) if (xunkong(j % 10, j % 12).includes(lu[GAN[j % 10]])) voidLu.push(jiaziName(j));
  assert.deepEqual([...sha['十恶大败']].sort(), voidLu.sort());
  assert.deepEqual(SAN_QI, ['甲戊庚', '乙丙丁', '壬癸辛']);
});

test('tables are frozen', () => {
  assert.throws(() => {
    CANG_GAN['子'].push('甲');
  }, TypeError);
  assert.throws(() => {
    SHENSHA_GAN[0].map['甲'] = '子';
  }, TypeError);
});
