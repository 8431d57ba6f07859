import test from 'node:test';
import assert from 'node:assert/strict';
import { GAN, ZHI } from '../../web/shared/ganzhi.js';
import { KINDS, XC_OPTS, HE_SIDE, PART, relate, between } from '../../web/bazi/xingchong.js';

// Pillars from text: "甲子 丙寅", or bare branches "申子辰" under one stem so
// that no stem relation intrudes.
const P = (s) => s.split(' ').map((gz) => ({ gan: gz[0], zhi: gz[1] }));
const B = (branches) => [...branches].map((zhi) => ({ gan: '甲', zhi }));
const texts = (rels) => rels.map((r) => r.text);
const find = (rels, text) => rels.find((r) => r.text === text);

test('kinds, sides and parts', () => {
  assert.equal(KINDS.length, 18);
  assert.deepEqual(KINDS.filter((k) => HE_SIDE[k]), ['天合地合', '干合', '三会', '三合', '四库', '六合', '半合', '拱合', '暗合']);
  assert.deepEqual(KINDS.filter((k) => !HE_SIDE[k]), ['伏吟', '天克地冲', '干冲', '三刑', '冲', '刑', '自刑', '害', '破']);
  assert.deepEqual(KINDS.filter((k) => PART[k] === 'gz'), ['伏吟', '天克地冲', '天合地合']);
  assert.deepEqual(KINDS.filter((k) => PART[k] === 'g'), ['干合', '干冲']);
  assert.deepEqual(XC_OPTS, { po: false, anhe: false });
});

test('a complete three-combination silences its halves and its arch', () => {
  const r = relate(B('申子辰'));
  assert.deepEqual(texts(r.filter((x) => x.part === 'z')), ['申子辰三合水局']);
  assert.deepEqual(find(r, '申子辰三合水局'), { kind: '三合', text: '申子辰三合水局', part: 'z', at: [0, 1, 2] });
  // A second 子 forms the group again and joins the same record.
  const four = relate(B('申子辰子'));
  assert.deepEqual(texts(four.filter((x) => x.part === 'z')), ['申子辰三合水局']);
  assert.deepEqual(find(four, '申子辰三合水局').at, [0, 1, 2, 3]);
});

test('halves and arch without the third branch, in the row order', () => {
  assert.deepEqual(texts(relate(B('辰申'))), ['申辰拱合水局']);
  assert.deepEqual(texts(relate(B('子申'))), ['申子半合水局']);
  assert.deepEqual(texts(relate(B('辰子'))), ['子辰半合水局']);
  assert.deepEqual(find(relate(B('午寅')), '寅午半合火局').at, [0, 1]);
});

test('between: the group across natal and flow lands in cross only', () => {
  const natal = B('申子');
  const flow = [{ gan: '甲', zhi: '辰' }];
  const r = between(natal, flow);
  assert.deepEqual(texts(r.a), ['申子半合水局']);
  assert.deepEqual(r.b, []);
  assert.deepEqual(r.cross, [{ kind: '三合', text: '申子辰三合水局', part: 'z', at: [0, 1, 2] }]);
});

test('between: cross positions index the joined list and need both sides', () => {
  const A = P('甲子 乙丑');
  const Bs = P('丙寅 庚午');
  const r = between(A, Bs);
  // 子丑 lies within A; 子午 and 甲庚 cross.
  assert.ok(find(r.a, '子丑合化土'));
  assert.ok(!find(r.cross, '子丑合化土'));
  assert.deepEqual(find(r.cross, '子午相冲').at, [0, 3]);
  assert.deepEqual(find(r.cross, '甲子庚午天克地冲').at, [0, 3]);
  assert.deepEqual(find(r.cross, '乙庚合化金').at, [1, 3]);
  assert.ok(r.cross.every((x) => x.at.some((i) => i < 2) && x.at.some((i) => i >= 2)));
  // B's own relations use B's positions.
  assert.deepEqual(find(r.b, '寅午半合火局').at, [0, 1]);
  // The caller's options reach all three lists.
  const noPo = between(P('甲子 丁酉'), P('己酉'), XC_OPTS);
  assert.ok(!noPo.a.some((x) => x.kind === '破'));
  assert.ok(!noPo.cross.some((x) => x.kind === '破'));
});

test('寅巳申: the three-branch punishment replaces its pairs, other relations stay', () => {
  const r = relate(B('寅巳申'));
  assert.deepEqual(texts(r), ['寅巳申三刑（无恩之刑）', '巳申合化水', '寅申相冲', '寅巳相害', '巳申相破']);
  assert.deepEqual(find(r, '寅巳申三刑（无恩之刑）').at, [0, 1, 2]);
  assert.ok(!texts(relate(B('寅巳申'), XC_OPTS)).includes('巳申相破'));
  // Without the third branch the pair punishment shows, in the row's order.
  assert.ok(texts(relate(B('申寅'))).includes('寅申相刑'));
  assert.ok(texts(relate(B('未戌'))).includes('戌未相刑'));
});

test('all four storehouses', () => {
  const r = relate(B('辰戌丑未'));
  const t = texts(r);
  assert.deepEqual(find(r, '丑辰未戌合土局'), { kind: '四库', text: '丑辰未戌合土局', part: 'z', at: [0, 1, 2, 3] });
  for (const want of ['辰戌相冲', '丑未相冲', '丑戌未三刑（恃势之刑）']) assert.ok(t.includes(want), want);
  assert.ok(!t.some((x) => x.endsWith('相刑')), 'pair punishments silenced');
  // Storehouse combination before the punishment group, both before the clashes.
  assert.ok(t.indexOf('丑辰未戌合土局') < t.indexOf('丑戌未三刑（恃势之刑）'));
  assert.ok(t.indexOf('丑戌未三刑（恃势之刑）') < t.indexOf('辰戌相冲'));
});

test('equal pillars: 伏吟, and 自刑 for the four self-punishing branches only', () => {
  for (const z of ZHI) {
    const g = GAN.find((s, i) => i % 2 === ZHI.indexOf(z) % 2);
    const r = relate([{ gan: g, zhi: z }, { gan: g, zhi: z }]);
    const want = [{ kind: '伏吟', text: g + z + '伏吟', part: 'gz', at: [0, 1] }];
    if ('辰午酉亥'.includes(z)) want.push({ kind: '自刑', text: z + z + '自刑', part: 'z', at: [0, 1] });
    assert.deepEqual(r, want, z);
  }
});

test('options: breaks by default, hidden combinations only on request', () => {
  const pair = B('子酉'); // a break
  const anhe = B('子戌'); // a hidden combination
  assert.deepEqual(texts(relate(pair)), ['子酉相破']);
  assert.deepEqual(texts(relate(pair, XC_OPTS)), []);
  assert.deepEqual(texts(relate(anhe)), []);
  assert.deepEqual(texts(relate(anhe, { anhe: true })), ['子戌暗合']);
  assert.deepEqual(texts(relate(B('午亥'), { anhe: true })), ['午亥暗合']);
  // keep works before the merge: the dropped 子 at 0 does not join the clash.
  const kept = relate(B('子午子'), { keep: (at) => at.includes(2) });
  assert.deepEqual(kept.map((x) => [x.kind, x.at]), [['伏吟', [0, 2]], ['冲', [1, 2]]]);
});

test('keep drops after silencing, so a dropped group still silences its pairs', () => {
  const r = relate(B('申子辰'), { keep: (at) => at.length === 2 });
  assert.deepEqual(r.filter((x) => x.part === 'z'), []);
});

test('whole pillars: clash with control, combination with combination, never both', () => {
  assert.deepEqual(texts(relate(P('甲子 庚午'))), ['甲子庚午天克地冲', '甲庚相冲', '子午相冲']);
  assert.deepEqual(texts(relate(P('庚午 甲子'))), ['庚午甲子天克地冲', '甲庚相冲', '子午相冲']);
  assert.deepEqual(texts(relate(P('甲子 己丑'))), ['甲子己丑天合地合', '甲己合化土', '子丑合化土']);
  // 丙 controls 庚 without a stem clash row: still 天克地冲.
  assert.ok(texts(relate(P('丙寅 庚申'))).includes('丙寅庚申天克地冲'));
  for (let i = 0; i < 60; i++) {
    for (let j = 0; j < 60; j++) {
      const a = { gan: GAN[i % 10], zhi: ZHI[i % 12] };
      const b = { gan: GAN[j % 10], zhi: ZHI[j % 12] };
      const kinds = relate([a, b]).map((x) => x.kind);
      assert.ok(!(kinds.includes('天克地冲') && kinds.includes('天合地合')));
      assert.ok(!(kinds.includes('干合') && kinds.includes('干冲')));
    }
  }
});

test('branch texts read the same whichever branch stands first', () => {
  for (let x = 0; x < 12; x++) {
    for (let y = 0; y < 12; y++) {
      const one = relate([{ gan: '甲', zhi: ZHI[x] }, { gan: '丙', zhi: ZHI[y] }]).filter((r) => r.part === 'z');
      const two = relate([{ gan: '丙', zhi: ZHI[y] }, { gan: '甲', zhi: ZHI[x] }]).filter((r) => r.part === 'z');
      assert.deepEqual(texts(one), texts(two), ZHI[x] + ZHI[y]);
    }
  }
  assert.deepEqual(texts(relate(B('午子'))), ['子午相冲']);
  assert.deepEqual(texts(relate(B('亥寅'))), ['寅亥合化木', '寅亥相破']);
  assert.deepEqual(texts(relate(B('卯子'))), ['子卯相刑']);
  assert.deepEqual(texts(relate(B('亥申'))), ['申亥相害']);
});

test('every branch pair gets the expected number of relations', () => {
  // Per unordered pair of different branches: six combinations 6, halves 8,
  // arches 4, clashes 6, pair punishments 7, harms 6, breaks 6.
  const counts = {};
  for (let x = 0; x < 12; x++) {
    for (let y = x + 1; y < 12; y++) {
      for (const r of relate([{ gan: '甲', zhi: ZHI[x] }, { gan: '丙', zhi: ZHI[y] }])) {
        if (r.part === 'z') counts[r.kind] = (counts[r.kind] ?? 0) + 1;
      }
    }
  }
  assert.deepEqual(counts, { 六合: 6, 半合: 8, 拱合: 4, 冲: 6, 刑: 7, 害: 6, 破: 6 });
});

test('results come in kind order, positions ascending, one record per text', () => {
  const pillars = P('甲子 己丑 庚午 甲子 丙寅 壬申 辛亥 戊辰');
  const r = relate(pillars, { anhe: true });
  const rank = (k) => KINDS.indexOf(k);
  for (let i = 1; i < r.length; i++) assert.ok(rank(r[i - 1].kind) <= rank(r[i].kind));
  for (const x of r) assert.deepEqual(x.at, [...x.at].sort((u, v) => u - v));
  assert.equal(new Set(texts(r)).size, r.length);
  // 甲子 twice: one 伏吟 record, and the clash with 庚午 merges both 子.
  assert.deepEqual(find(r, '甲子伏吟').at, [0, 3]);
  assert.deepEqual(find(r, '子午相冲').at, [0, 2, 3]);
  // 甲子庚午 and 庚午甲子 are different texts (pillars in position order).
  assert.deepEqual(find(r, '甲子庚午天克地冲').at, [0, 2]);
  assert.deepEqual(find(r, '庚午甲子天克地冲').at, [2, 3]);
  // Within a kind, the order of first appearance.
  const he = r.filter((x) => x.kind === '六合').map((x) => x.text);
  assert.deepEqual(he, ['子丑合化土', '寅亥合化木']);
  assert.ok(texts(r).includes('申子辰三合水局'));
  assert.ok(!texts(r).includes('申子半合水局'));
});

test('three-way assemblies, with every choice of positions', () => {
  const r = relate(B('亥子丑亥'));
  assert.deepEqual(find(r, '亥子丑三会水局').at, [0, 1, 2, 3]);
  // Assemblies carry no family: the pair relations among them stay.
  assert.ok(texts(r).includes('子丑合化土'));
});

test('a group silences only pairs inside one of its choices', () => {
  // 申 子 辰 at 0 1 2 and a lone 申 at 3 that joins a group too: all halves go.
  assert.deepEqual(texts(relate(B('申子辰申')).filter((x) => x.part === 'z')), ['申子辰三合水局']);
  // A group silences its own family only: the water half stays beside the fire group.
  const r = texts(relate(B('寅午戌申子')));
  for (const want of ['寅午戌三合火局', '申子半合水局', '子午相冲', '寅申相冲']) assert.ok(r.includes(want), want);
  assert.ok(!r.includes('寅午半合火局'));
});
