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
import { localTzOf } from '../shared/calendar.js';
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
    zhu: isDay ? dayLabel(sex) : shishen(dm, ganIdx),
    cang: CANG_GAN[zhi].map((g) => {
      const gi = GAN.indexOf(g);
      return { gan: g, wx: GAN_WX[gi], shishen: shishen(dm, gi) };
    }),
    xingyun: changsheng(GAN[dm], zhiIdx),
    zizuo: changsheng(gan, zhiIdx),
    kong: xunkong(ganIdx, zhiIdx),
    nayin: nayin(jiazi),
    shensha: [],
  };
}

const sexGiven = (sex) => sex === 0 || sex === 1;
const pillarText = (p) => p.gan + p.zhi;
const zhiAt = (i) => ZHI[((i % 12) + 12) % 12];

function mark(p, name) {
  if (!p.shensha.includes(name)) p.shensha.push(name);
}

// The natal pillars are the base of every lookup; flow columns only receive marks.
function markShensha(P, sex) {
  const [Y, M, D, H] = P;
  const markWhere = (name, test) => {
    for (const p of P) if (test(p)) mark(p, name);
  };

  for (const rule of SHENSHA_GAN) {
    const keys = rule.daygan ? [D.gan] : [D.gan, Y.gan];
    const targets = keys.map((k) => rule.map[k]).join('');
    markWhere(rule.name, (p) => targets.includes(p.zhi));
  }

  for (const rule of SHENSHA_ZHI) {
    const keys = rule.yearOnly ? [Y] : [Y, D];
    const targets = keys.map((k) => (rule.map ? rule.map[k.zhi] : zhiAt(k.zhiIdx + rule.offset)));
    markWhere(rule.name, (p) => targets.includes(p.zhi));
  }

  const mz = M.zhi;
  markWhere('天德贵人', (p) => p.gan === TIAN_DE[mz] || p.zhi === TIAN_DE[mz]);
  markWhere('天德合', (p) => p.gan === TIAN_DE_HE[mz] || p.zhi === TIAN_DE_HE[mz]);
  markWhere('月德贵人', (p) => p.gan === YUE_DE[mz]);
  markWhere('月德合', (p) => p.gan === YUE_DE_HE[mz]);
  markWhere('德秀贵人', (p) => DE_XIU[mz].de.includes(p.gan) || DE_XIU[mz].xiu.includes(p.gan));
  markWhere('天医', (p) => p.zhi === zhiAt(M.zhiIdx - 1));
  markWhere('血刃', (p) => p.zhi === XUE_REN[mz]);

  markWhere('词馆', (p) => pillarText(p) === CI_GUAN[D.gan]);

  for (const run of [[Y, M, D], [M, D, H]]) {
    if (SAN_QI.includes(run.map((p) => p.gan).join(''))) for (const p of run) mark(p, '三奇贵人');
  }

  markWhere('空亡', (p) => D.kong.includes(p.zhi));

  const day = pillarText(D);
  if (YINCHA.includes(day)) mark(D, '阴差阳错');
  for (const { name, pillars } of DAY_PILLAR_SHA) if (pillars.includes(day)) mark(D, name);
  if (TIAN_SHE[mz] === day) mark(D, '天赦');
  if (SI_FEI[mz].includes(day)) mark(D, '四废');

  for (const p of [D, H]) if (JIN_SHEN.includes(pillarText(p))) mark(p, '金神');

  if (sexGiven(sex)) {
    const yangLife = Y.ganYang === (sex === 1);
    const gou = zhiAt(Y.zhiIdx + (yangLife ? 3 : -3));
    const yuan = zhiAt(Y.zhiIdx + (yangLife ? 7 : 5));
    markWhere('勾绞煞', (p) => p.zhi === gou);
    markWhere('元辰', (p) => p.zhi === yuan);
  }

  const nayinWx = [Y, D].map((p) => p.nayin.slice(-1));
  if (nayinWx.includes('火')) markWhere('天罗', (p) => p.zhi === '戌' || p.zhi === '亥');
  if (nayinWx.includes('水') || nayinWx.includes('土')) markWhere('地网', (p) => p.zhi === '辰' || p.zhi === '巳');

  for (const p of P) p.shensha.sort((a, b) => SHENSHA_ORDER[a] - SHENSHA_ORDER[b]);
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

function ganRelations(P) {
  const out = [];
  const add = (t) => {
    if (!out.includes(t)) out.push(t);
  };
  const four = P.slice(0, 4);
  for (let i = 0; i < four.length; i++) {
    for (let j = i + 1; j < four.length; j++) {
      const a = four[i].gan;
      const b = four[j].gan;
      const he = GAN_HE.find((r) => (r[0] === a && r[1] === b) || (r[0] === b && r[1] === a));
      if (he) {
        add(he[0] + he[1] + '合化' + he[2]);
        continue;
      }
      const chong = GAN_CHONG.find((r) => (r[0] === a && r[1] === b) || (r[0] === b && r[1] === a));
      if (chong) {
        add(chong[0] + chong[1] + '相冲');
        continue;
      }
      const wa = four[i].ganWx;
      const wb = four[j].ganWx;
      if (KE[wa] === wb) add(a + b + '相克');
      else if (KE[wb] === wa) add(b + a + '相克');
    }
  }
  return out;
}

// A branch weighs 1.2 however many stems it hides, shared by their place.
const SHARES = [null, [1.2], [0.8, 0.4], [0.72, 0.36, 0.12]];

function tally(P) {
  const value = Object.fromEntries(WUXING.map((w) => [w, 0]));
  for (const p of P) {
    value[p.ganWx] += 1;
    const cang = CANG_GAN[p.zhi];
    cang.forEach((g, i) => {
      value[GAN_WX[GAN.indexOf(g)]] += SHARES[cang.length][i];
    });
  }
  const sum = WUXING.reduce((s, w) => s + value[w], 0);
  return WUXING.map((wx) => ({ wx, value: value[wx], ratio: sum ? value[wx] / sum : 0 }));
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
  const year = typeof when?.getUTCFullYear === 'function' ? when.getUTCFullYear() : NaN;
  if (!(year >= YEAR_MIN && year <= YEAR_MAX)) throw new RangeError(`年份须在 ${YEAR_MIN}–${YEAR_MAX} 之间`);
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
