// The four-pillar chart. A birth is a clock face plus the zone offset of its
// place: the day and hour pillars follow the face alone, the year and month
// pillars the absolute instant (face minus offset) against the solar terms.
// Clock dates carry the face in their UTC fields, so nothing here depends on
// the zone of the machine except `localTzOf`, which asks for exactly that.

import {
  GAN,
  ZHI,
  GAN_WX,
  ZHI_WX,
  GAN_YY,
  ZHI_YY,
  WUXING,
  KE,
  relation,
  shichenOf,
  dayIndexOf,
  hourGanIndex,
  jiaziIndex,
  jiaziName,
} from '../shared/ganzhi.js';
import { civilOfClock, localTzOf } from '../shared/calendar.js';
import { YEAR_MIN, YEAR_MAX, yearJiazi, monthJiazi, termTable } from '../shared/solar.js';
import {
  CANG_GAN,
  SHISHEN,
  SHISHEN_SHORT,
  GAN_HE,
  GAN_CHONG,
  SHENSHA_GAN,
  SHENSHA_ZHI,
  SHENSHA_ORDER,
  SHENSHA_RANK,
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
} from './data.js';
import { relate } from './xingchong.js';

export { YEAR_MIN, YEAR_MAX, SHISHEN_SHORT, jiaziName };

export const PILLARS = Object.freeze(['年柱', '月柱', '日柱', '时柱']);

const MINUTE = 60000;

/**
 * The machine's own offset, in whole minutes east of UTC, at the wall-clock
 * moment of `when`. Taken per moment: summer and winter offsets differ, and
 * early years carry local mean time with seconds.
 */
export { localTzOf };

/** Absolute instant of a clock date at `tzMin` minutes east of UTC. */
export function absOf(when, tzMin) {
  return when.getTime() - tzMin * MINUTE;
}

/** Ten god of stem index `g` seen from day-master stem index `dm`. */
export function shishen(dm, g) {
  const names = SHISHEN[relation(GAN_WX[dm], GAN_WX[g])];
  return GAN_YY[dm] === GAN_YY[g] ? names[0] : names[1];
}

/** Jiazi of the year and month pillars at a clock moment, as the chart computes them. */
export function yearMonthAt(when, tzMin = localTzOf(when)) {
  const ms = absOf(when, tzMin);
  const y = yearJiazi(ms, when.getUTCFullYear()).jiazi;
  return { y, m: monthJiazi(ms, y % 10).jiazi };
}

function dayLabel(sex) {
  if (sex === 1) return '元男';
  if (sex === 0) return '元女';
  return '日主';
}

// Per-chart lookups made once as tables: ten god by day master and stem, the
// twelve stages by stem and branch, hidden stems by branch.
const SHISHEN_OF = GAN.flatMap((_, dm) => GAN.map((_, g) => shishen(dm, g)));
const STAGE_OF = GAN.flatMap((g) => ZHI.map((_, z) => changsheng(g, z)));
const CANG_IDX = ZHI.map((z) => CANG_GAN[z].map((g) => GAN.indexOf(g)));

function pillarRecord(label, jiazi, dm, isDay, sex) {
  const ganIdx = jiazi % 10;
  const zhiIdx = jiazi % 12;
  const gan = GAN[ganIdx];
  const zhi = ZHI[zhiIdx];
  return {
    label,
    jiazi,
    gan,
    zhi,
    ganIdx,
    zhiIdx,
    ganWx: GAN_WX[ganIdx],
    zhiWx: ZHI_WX[zhiIdx],
    ganYang: GAN_YY[ganIdx] === 1,
    zhiYang: ZHI_YY[zhiIdx] === 1,
    zhu: isDay ? dayLabel(sex) : SHISHEN_OF[dm * 10 + ganIdx],
    cang: CANG_IDX[zhiIdx].map((gi) => ({ gan: GAN[gi], wx: GAN_WX[gi], shishen: SHISHEN_OF[dm * 10 + gi] })),
    xingyun: STAGE_OF[dm * 12 + zhiIdx],
    zizuo: STAGE_OF[ganIdx * 12 + zhiIdx],
    kong: xunkong(ganIdx, zhiIdx),
    nayin: nayin(jiazi),
    shensha: [],
  };
}

const sexGiven = (sex) => sex === 0 || sex === 1;
const pillarText = (p) => p.gan + p.zhi;
const zhiMod = (i) => ((i % 12) + 12) % 12;

// The shensha rules as tables, made once: branch and stem sets are bit masks,
// whole pillars are jiazi numbers, and every name is its rank in the display
// order, so a chart marks ranks and lists each pillar's names in rank order
// without sorting.
const SHA_NAMES = SHENSHA_RANK.map(([name]) => name);
const rankOf = (name) => {
  const r = SHENSHA_ORDER[name];
  if (r === undefined) throw new Error(`shensha ${name} has no rank`);
  return r;
};
const zhiBits = (chars) => [...chars].reduce((m, c) => (ZHI.includes(c) ? m | (1 << ZHI.indexOf(c)) : m), 0);
const ganBits = (chars) => [...chars].reduce((m, c) => (GAN.includes(c) ? m | (1 << GAN.indexOf(c)) : m), 0);
const jiaziOf = (text) => jiaziIndex(GAN.indexOf(text[0]), ZHI.indexOf(text[1]));

const BY_GAN = SHENSHA_GAN.map((rule) => ({
  rank: rankOf(rule.name),
  daygan: Boolean(rule.daygan),
  zhi: GAN.map((g) => zhiBits(rule.map[g])),
}));
const BY_ZHI = SHENSHA_ZHI.map((rule) => ({
  rank: rankOf(rule.name),
  yearOnly: Boolean(rule.yearOnly),
  zhi: ZHI.map((z, k) => 1 << (rule.map ? ZHI.indexOf(rule.map[z]) : zhiMod(k + rule.offset))),
}));
// By the month branch: which stems and branches each name takes.
const BY_MONTH = ZHI.map((mz, m) => [
  { rank: rankOf('天德贵人'), gan: ganBits(TIAN_DE[mz]), zhi: zhiBits(TIAN_DE[mz]) },
  { rank: rankOf('天德合'), gan: ganBits(TIAN_DE_HE[mz]), zhi: zhiBits(TIAN_DE_HE[mz]) },
  { rank: rankOf('月德贵人'), gan: ganBits(YUE_DE[mz]), zhi: 0 },
  { rank: rankOf('月德合'), gan: ganBits(YUE_DE_HE[mz]), zhi: 0 },
  { rank: rankOf('德秀贵人'), gan: ganBits(DE_XIU[mz].de + DE_XIU[mz].xiu), zhi: 0 },
  { rank: rankOf('天医'), gan: 0, zhi: 1 << zhiMod(m - 1) },
  { rank: rankOf('血刃'), gan: 0, zhi: zhiBits(XUE_REN[mz]) },
]);
// Names the day pillar alone takes by its whole pillar, with the month branch's 天赦 and 四废.
const DAY_SHA = Array.from({ length: 60 }, (_, j) => {
  const text = jiaziName(j);
  const ranks = [];
  if (YINCHA.includes(text)) ranks.push(rankOf('阴差阳错'));
  for (const { name, pillars } of DAY_PILLAR_SHA) if (pillars.includes(text)) ranks.push(rankOf(name));
  return ranks;
});
const TIAN_SHE_DAY = ZHI.map((mz) => jiaziOf(TIAN_SHE[mz]));
const SI_FEI_DAY = ZHI.map((mz) => SI_FEI[mz].map(jiaziOf));
const CI_GUAN_PILLAR = GAN.map((g) => jiaziOf(CI_GUAN[g]));
const SAN_QI_RUNS = new Set(SAN_QI.map((run) => [...run].map((g) => GAN.indexOf(g)).join()));
const JIN_SHEN_PILLARS = JIN_SHEN.map(jiaziOf);
const NAYIN_WX = Array.from({ length: 60 }, (_, j) => nayin(j).slice(-1));
const R = Object.fromEntries(
  ['三奇贵人', '词馆', '空亡', '天赦', '四废', '金神', '勾绞煞', '元辰', '天罗', '地网'].map((n) => [n, rankOf(n)]),
);
const TIAN_LUO = zhiBits('戌亥');
const DI_WANG = zhiBits('辰巳');

// The natal pillars are the base of every lookup; flow columns only receive marks.
function markShensha(P, sex) {
  const [Y, M, D, H] = P;
  const n = P.length;
  const N = SHA_NAMES.length;
  const marks = new Uint8Array(n * N);
  const markWhere = (rank, ganMask, zhiMask) => {
    for (let i = 0; i < n; i++) {
      if (((ganMask >> P[i].ganIdx) & 1) || ((zhiMask >> P[i].zhiIdx) & 1)) marks[i * N + rank] = 1;
    }
  };

  for (const rule of BY_GAN) {
    markWhere(rule.rank, 0, rule.daygan ? rule.zhi[D.ganIdx] : rule.zhi[D.ganIdx] | rule.zhi[Y.ganIdx]);
  }
  for (const rule of BY_ZHI) {
    markWhere(rule.rank, 0, rule.yearOnly ? rule.zhi[Y.zhiIdx] : rule.zhi[Y.zhiIdx] | rule.zhi[D.zhiIdx]);
  }
  for (const rule of BY_MONTH[M.zhiIdx]) markWhere(rule.rank, rule.gan, rule.zhi);

  const ciGuan = CI_GUAN_PILLAR[D.ganIdx];
  for (let i = 0; i < n; i++) if (P[i].jiazi === ciGuan) marks[i * N + R.词馆] = 1;

  const run = (a, b, c) => SAN_QI_RUNS.has(`${P[a].ganIdx},${P[b].ganIdx},${P[c].ganIdx}`);
  if (run(0, 1, 2)) for (const i of [0, 1, 2]) marks[i * N + R.三奇贵人] = 1;
  if (run(1, 2, 3)) for (const i of [1, 2, 3]) marks[i * N + R.三奇贵人] = 1;

  const kong = (D.zhiIdx - D.ganIdx + 10) % 12;
  markWhere(R.空亡, 0, (1 << kong) | (1 << ((kong + 1) % 12)));

  const dayAt = 2 * N;
  for (const r of DAY_SHA[D.jiazi]) marks[dayAt + r] = 1;
  if (TIAN_SHE_DAY[M.zhiIdx] === D.jiazi) marks[dayAt + R.天赦] = 1;
  if (SI_FEI_DAY[M.zhiIdx].includes(D.jiazi)) marks[dayAt + R.四废] = 1;

  for (const i of [2, 3]) if (JIN_SHEN_PILLARS.includes(P[i].jiazi)) marks[i * N + R.金神] = 1;

  if (sexGiven(sex)) {
    const yangLife = Y.ganYang === (sex === 1);
    markWhere(R.勾绞煞, 0, 1 << zhiMod(Y.zhiIdx + (yangLife ? 3 : -3)));
    markWhere(R.元辰, 0, 1 << zhiMod(Y.zhiIdx + (yangLife ? 7 : 5)));
  }

  const yw = NAYIN_WX[Y.jiazi];
  const dw = NAYIN_WX[D.jiazi];
  if (yw === '火' || dw === '火') markWhere(R.天罗, 0, TIAN_LUO);
  if (yw === '水' || dw === '水' || yw === '土' || dw === '土') markWhere(R.地网, 0, DI_WANG);

  for (let i = 0; i < n; i++) {
    const list = P[i].shensha;
    for (let r = 0, at = i * N; r < N; r++) if (marks[at + r]) list.push(SHA_NAMES[r]);
  }
}

/**
 * Pillar records of four natal jiazi (year, month, day, hour), then one per
 * flow column {label, jiazi}. Needs no birth time.
 */
export function pillarsOf(jiazi, sex = 1, flows = []) {
  const dm = jiazi[2] % 10;
  const P = jiazi.slice(0, 4).map((j, i) => pillarRecord(PILLARS[i], j, dm, i === 2, sex));
  for (const f of flows) P.push(pillarRecord(f.label, f.jiazi, dm, false, sex));
  markShensha(P, sex);
  return P;
}

// The stem relation of an ordered pair (a·10 + b, a the earlier pillar): a
// combination, else a clash, else the controlling stem first; null when none.
const GAN_PAIR_TEXT = GAN.flatMap((a, ai) => GAN.map((b, bi) => {
  const he = GAN_HE.find((r) => (r[0] === a && r[1] === b) || (r[0] === b && r[1] === a));
  if (he) return he[0] + he[1] + '合化' + he[2];
  const chong = GAN_CHONG.find((r) => (r[0] === a && r[1] === b) || (r[0] === b && r[1] === a));
  if (chong) return chong[0] + chong[1] + '相冲';
  if (KE[GAN_WX[ai]] === GAN_WX[bi]) return a + b + '相克';
  if (KE[GAN_WX[bi]] === GAN_WX[ai]) return b + a + '相克';
  return null;
}));
const GAN_AT = Object.fromEntries(GAN.map((g, i) => [g, i]));
const ZHI_AT = Object.fromEntries(ZHI.map((z, i) => [z, i]));

function ganRelations(P) {
  const out = [];
  const n = Math.min(P.length, 4);
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      const t = GAN_PAIR_TEXT[GAN_AT[P[i].gan] * 10 + GAN_AT[P[j].gan]];
      if (t && !out.includes(t)) out.push(t);
    }
  }
  return out;
}

// A branch weighs 1.2 however many stems it hides, shared by their place.
const SHARES = [null, [1.2], [0.8, 0.4], [0.72, 0.36, 0.12]];
const WX_AT = Object.fromEntries(WUXING.map((w, i) => [w, i]));
// Per branch: the element index and share of each hidden stem, in their place order.
const CANG_SHARE = ZHI.map((z) => CANG_GAN[z].map((g, i, all) => [WX_AT[GAN_WX[GAN.indexOf(g)]], SHARES[all.length][i]]));

function tally(P) {
  const value = [0, 0, 0, 0, 0];
  for (const p of P) {
    value[WX_AT[p.ganWx]] += 1;
    for (const [w, share] of CANG_SHARE[ZHI_AT[p.zhi]]) value[w] += share;
  }
  const sum = value.reduce((s, v) => s + v, 0);
  return WUXING.map((wx, i) => ({ wx, value: value[i], ratio: sum ? value[i] / sum : 0 }));
}

/** Stem relations, branch relations and element tally of pillar records. */
export function relationsOf(P) {
  return {
    ganRel: ganRelations(P),
    zhiRel: relate(P)
      .filter((r) => r.part === 'z')
      .map((r) => r.text),
    wuxing: tally(P),
  };
}

const isStem = (c) => GAN.includes(c);
const isBranch = (c) => ZHI.includes(c);

/** Eight typed characters → {pillars} or {error}; never throws. */
export function parseBazi(str) {
  let text = '';
  try {
    text = String(str ?? '');
  } catch {
    text = '';
  }
  const chars = [...text].filter((c) => isStem(c) || isBranch(c));
  if (chars.length !== 8) return { error: `须八字，干支相间；此处只认得 ${chars.length} 字。` };

  const pillars = [];
  for (let k = 0; k < 4; k++) {
    const gan = chars[2 * k];
    const zhi = chars[2 * k + 1];
    if (!isStem(gan) || !isBranch(zhi)) return { error: `${PILLARS[k]}须先干后支，「${gan}${zhi}」不成一柱。` };
    if (jiaziIndex(GAN.indexOf(gan), ZHI.indexOf(zhi)) < 0) {
      return { error: `${PILLARS[k]}「${gan}${zhi}」阴阳不配，六十甲子中无此柱。` };
    }
    pillars.push({ gan, zhi });
  }

  const [Y, M, D, H] = pillars;
  const mb = ZHI.indexOf(M.zhi);
  // 子 and 丑 months still belong to the year begun at 立春.
  const monthGan = GAN[((GAN.indexOf(Y.gan) % 5) * 2 + 2 + ((mb - 2 + 12) % 12)) % 10];
  if (monthGan !== M.gan) {
    return { error: `${Y.gan}年${M.zhi}月，月柱当为${monthGan}${M.zhi}，不是${M.gan}${M.zhi}。` };
  }
  const hourGan = GAN[hourGanIndex(GAN.indexOf(D.gan), ZHI.indexOf(H.zhi))];
  if (hourGan !== H.gan) {
    return { error: `${D.gan}日${H.zhi}时，时柱当为${hourGan}${H.zhi}，不是${H.gan}${H.zhi}。` };
  }
  return { pillars };
}

function nextJieAfter(ms) {
  const year = new Date(ms).getUTCFullYear();
  const hit = termTable(year).find((t) => t.ms > ms) ?? termTable(year + 1)[0];
  return { name: hit.name, lon: hit.lon, ms: hit.ms };
}

/** The chart of a birth: clock date, sex (1, 0 or null) and zone offset. */
export function paipan(when, sex = 1, tzMin) {
  // Outside the range the terms are not trusted, and an invalid date would chart as NaN.
  // The range is of civil years: the first days of the year 1 (Julian) fall
  // in the proleptic year 0 and still chart.
  const year = typeof when?.getUTCFullYear === 'function' ? when.getUTCFullYear() : NaN;
  const civilYear = Number.isFinite(when?.getTime?.()) ? civilOfClock(when).y : NaN;
  if (!(civilYear >= YEAR_MIN && civilYear <= YEAR_MAX)) throw new RangeError(`年份须在 ${YEAR_MIN}–${YEAR_MAX} 之间`);
  if (tzMin === undefined) tzMin = localTzOf(when);
  if (!Number.isFinite(tzMin)) throw new RangeError('时区偏移须是有效的分钟数');

  const ms = absOf(when, tzMin);
  const yp = yearJiazi(ms, year);
  const mp = monthJiazi(ms, yp.jiazi % 10);
  const day = dayIndexOf(when);
  const shichen = shichenOf(when);
  const hour = jiaziIndex(hourGanIndex(day % 10, shichen.index), shichen.index);

  const pillars = pillarsOf([yp.jiazi, mp.jiazi, day, hour], sex);
  const dm = day % 10;
  const { ganRel, zhiRel, wuxing } = relationsOf(pillars);
  return {
    when,
    sex,
    tzMin,
    pillars,
    dayMaster: { gan: GAN[dm], wx: GAN_WX[dm], yang: GAN_YY[dm] === 1, index: dm },
    shichen,
    yearOfPillar: yp.year,
    jie: mp.jie,
    nextJie: nextJieAfter(ms),
    ganRel,
    zhiRel,
    wuxing,
    bazi: pillars.map(pillarText).join(' '),
  };
}
