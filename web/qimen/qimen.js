// The Qi Men plate of one moment: earth plate, 值符 and 值使, heaven plate,
// doors, spirits, 旬空, 驿马, stem palaces and marks, rotating or flying style.
import { utcMs, gregDayNo, localTzOf } from '../shared/calendar.js';
import {
  GAN, ZHI, ZHI_WX, KE, dayJiaziOf, hourGanIndex, jiaziIndex, jiaziName,
} from '../shared/ganzhi.js';
import { TERMS } from '../shared/solar.js';
import { LAYOUT as JIUGONG_LAYOUT, RING as JIUGONG_RING, palaceStep, palacesWith } from '../shared/jiugong.js';
import {
  JU_OF_TERM, YUAN, yuanOfDay, termAt, termAfter, isYang, zhirun, rijia, yuejia, nianjia,
} from './dingju.js';
import { KEYING } from './keying.js';

export { JU_OF_TERM, YUAN, yuanOfDay, termAt, termAfter, KEYING };

export const GONG = palacesWith(['gua', 'dir', 'wx']);

export const LAYOUT = [...JIUGONG_LAYOUT];
export const RING = [...JIUGONG_RING];

export const STAR = {
  1: { name: '天蓬', wx: '水' },
  2: { name: '天芮', wx: '土' },
  3: { name: '天冲', wx: '木' },
  4: { name: '天辅', wx: '木' },
  5: { name: '天禽', wx: '土' },
  6: { name: '天心', wx: '金' },
  7: { name: '天柱', wx: '金' },
  8: { name: '天任', wx: '土' },
  9: { name: '天英', wx: '火' },
};

export const STAR_JI = { 1: '凶', 2: '凶', 3: '小吉', 4: '吉', 5: '吉', 6: '吉', 7: '凶', 8: '小吉', 9: '平' };

export const MEN = {
  1: { name: '休门', wx: '水', ji: '吉' },
  8: { name: '生门', wx: '土', ji: '吉' },
  3: { name: '伤门', wx: '木', ji: '凶' },
  4: { name: '杜门', wx: '木', ji: '平' },
  9: { name: '景门', wx: '火', ji: '平' },
  2: { name: '死门', wx: '土', ji: '凶' },
  7: { name: '惊门', wx: '金', ji: '凶' },
  6: { name: '开门', wx: '金', ji: '吉' },
  5: { name: '中门', wx: '土', ji: '平' },
};

export const SHEN = ['值符', '螣蛇', '太阴', '六合', '白虎', '玄武', '九地', '九天'];
export const SHEN9_YANG = ['值符', '螣蛇', '太阴', '六合', '勾陈', '太常', '朱雀', '九地', '九天'];
export const SHEN9_YIN = ['值符', '螣蛇', '太阴', '六合', '白虎', '太常', '玄武', '九地', '九天'];

export const QIYI = ['戊', '己', '庚', '辛', '壬', '癸', '丁', '丙', '乙'];
export const XUN_YI = QIYI.slice(0, 6);

export const JIA = ['时', '日', '月', '年'];
export const DING = ['拆补', '置闰'];
export const PAN = ['转', '飞'];

export const ZHI_GONG = [1, 8, 8, 3, 4, 4, 9, 2, 2, 7, 6, 6];

export const GAN_GE = ['戊丙', '丙戊', '庚丙', '丙庚', '庚癸', '庚己', '庚壬', '庚戊', '戊庚'];

// 击刑 palace of each 仪, and the palaces where a 奇 lies in its tomb.
const JI_XING = { 戊: 3, 己: 2, 庚: 8, 辛: 9, 壬: 4, 癸: 4 };
const RU_MU = { 乙: [2, 6], 丙: [6], 丁: [8] };

// 驿马 by starting branch mod 4.
const MA_OF_MOD4 = [2, 11, 8, 5];

const NINE = [1, 2, 3, 4, 5, 6, 7, 8, 9];

const mod = (a, n) => ((a % n) + n) % n;

// k palace numbers from g, through 5, wrapping 9 → 1 (negative k goes backward).
const step = palaceStep;

// Ring position; the centre lodges with 坤.
const ringPos = (g) => RING.indexOf(g === 5 ? 2 : g);
const spin = (g, k) => RING[mod(ringPos(g) + k, 8)];

export { localTzOf };

function ganGong(tian, gongs, stem) {
  for (const g of gongs) {
    if (tian[g].gan.includes(stem)) return g;
  }
  return null;
}

// 甲 hides under the 仪 of its own 旬.
const stemSought = (jz) => (jz % 10 === 0 ? XUN_YI[Math.floor(jz / 10)] : GAN[jz % 10]);

function layEarth(ju, yang) {
  const di = {};
  const pos = {};
  QIYI.forEach((stem, i) => {
    const g = step(ju, yang ? i : -i);
    di[g] = stem;
    pos[stem] = g;
  });
  return { di, pos };
}

function layFlying(p) {
  const { di, xunGong, toGong, menTo, yang } = p;
  const starShift = toGong - xunGong;
  const menShift = menTo - xunGong;
  const tian = {};
  const men = {};
  const shen = {};
  for (const g of NINE) {
    tian[step(g, starShift)] = { star: g, gan: [di[g]] };
    men[step(g, menShift)] = g;
  }
  for (let k = 0; k < 9; k++) shen[step(toGong, yang ? k : -k)] = k;
  return {
    tian, men, shen,
    fuAt: toGong,
    menTo,
    starShift: mod(starShift, 9),
    menShift: mod(menShift, 9),
    gongs: NINE.slice(),
    shenNames: yang ? SHEN9_YANG : SHEN9_YIN,
  };
}

function layRotating(p) {
  const { di, xunGong, toGong, zhiShi, yang } = p;
  const menTo = p.menTo === 5 ? 2 : p.menTo;
  const starShift = ringPos(toGong) - ringPos(xunGong);
  const menShift = ringPos(menTo) - ringPos(zhiShi);
  const tian = {};
  const men = {};
  const shen = {};
  for (const g of RING) {
    tian[spin(g, starShift)] = g === 2
      ? { star: 2, gan: [di[2], di[5]], qin: true }
      : { star: g, gan: [di[g]] };
    men[spin(g, menShift)] = g;
  }
  const fuAt = toGong === 5 ? 2 : toGong;
  for (let k = 0; k < 8; k++) shen[spin(fuAt, yang ? k : -k)] = k;
  return {
    tian, men, shen,
    fuAt,
    menTo,
    starShift: mod(starShift, 8),
    menShift: mod(menShift, 8),
    gongs: RING.slice(),
    shenNames: SHEN,
  };
}

function gongMarks(plate, g) {
  const out = [];
  const { gua, wx } = GONG[g];
  const door = MEN[plate.men[g]];
  const earth = plate.di[g];
  const heaven = plate.tian[g].gan;
  const mark = (name, ji, say) => out.push({ gong: g, name, ji, say });
  if (KE[door.wx] === wx) {
    mark('门迫', '凶', `${door.name}（${door.wx}）克${gua}宫（${wx}），门迫则吉门不吉、凶门更凶`);
  }
  for (const s of heaven) {
    if (JI_XING[s] === g) mark('击刑', '凶', `天盘${s}临${gua}宫，六仪击刑`);
    if (RU_MU[s]?.includes(g)) mark('入墓', '凶', `${s}奇临${gua}宫入墓，奇而无光`);
    const pair = s + earth;
    if (GAN_GE.includes(pair)) {
      const k = KEYING[pair];
      mark(k.name, k.ji, `天盘${s}加地盘${earth}，${k.say}`);
    }
  }
  if (heaven.includes('丙') && earth === '丁' && plate.men[g] === 8) mark('天遁', '吉', '丙加丁、临生门');
  if (heaven.includes('乙') && earth === '己' && plate.men[g] === 6) mark('地遁', '吉', '乙加己、临开门');
  if (heaven.includes('丁') && plate.men[g] === 1 && plate.shenNames[plate.shen[g]] === '太阴') {
    mark('人遁', '吉', '丁奇、休门、太阴同宫');
  }
  return out;
}

function marksOf(plate) {
  const gongs = plate.gongs.flatMap((g) => gongMarks(plate, g));
  const whole = [];
  const fei = plate.pan === '飞';
  if (plate.starShift === 0) whole.push({ name: '星伏吟', ji: '凶', say: '九星各归本宫，主事迟滞，宜守不宜动' });
  if (!fei && plate.starShift === 4) whole.push({ name: '星反吟', ji: '凶', say: '九星各落对宫，主反复，得而复失' });
  if (plate.menShift === 0) whole.push({ name: '门伏吟', ji: '凶', say: '八门各归本宫' });
  if (!fei && plate.menShift === 4) whole.push({ name: '门反吟', ji: '凶', say: '八门各落对宫' });
  return { gongs, whole };
}

function fixJu(jia, ding, ctx) {
  const { term, day, hour, qday, tzMin, ms, year } = ctx;
  if (jia === '日') {
    const r = rijia(qday, tzMin);
    return { yang: r.yang, yuan: r.yuan, ju: r.ju, pillar: day, juTerm: null, run: false, fu: null };
  }
  if (jia === '月' || jia === '年') {
    const r = jia === '月' ? yuejia(ms, year) : nianjia(ms, year);
    return { yang: r.yang, yuan: r.yuan, ju: r.ju, pillar: r.pillar, juTerm: null, run: false, fu: null };
  }
  let termIdx;
  let yuan;
  let fu;
  let run = false;
  if (ding === '置闰') {
    const z = zhirun(qday, tzMin);
    termIdx = z.termIdx;
    yuan = z.yuan;
    run = z.run;
    fu = dayJiaziOf(z.fu);
  } else {
    termIdx = term.index;
    ({ fu, yuan } = yuanOfDay(day));
  }
  return {
    yang: isYang(termIdx),
    yuan,
    ju: JU_OF_TERM[termIdx][yuan],
    pillar: hour,
    juTerm: { index: termIdx, name: TERMS[termIdx] },
    run,
    fu,
  };
}

export function paipan(when, tzMin, options) {
  const tz = tzMin ?? localTzOf(when);
  const { jia: j, ding: m, pan: s } = options ?? {};
  const jia = JIA.includes(j) ? j : '时';
  const ding = m === '置闰' ? '置闰' : '拆补';
  const pan = s === '飞' ? '飞' : '转';
  const fei = pan === '飞';

  const y = when.getUTCFullYear();
  const mo = when.getUTCMonth();
  const d = when.getUTCDate();
  const h = when.getUTCHours();
  const mi = when.getUTCMinutes();
  const ms = utcMs(y, mo, d, h, mi) - tz * 60000;
  const term = termAt(ms);

  const qday = gregDayNo(y, mo + 1, d) + (h >= 23 ? 1 : 0);
  const day = dayJiaziOf(qday);
  const shi = Math.floor(((h + 1) % 24) / 2);
  const hour = jiaziIndex(hourGanIndex(day % 10, shi), shi);

  const fixed = fixJu(jia, ding, { term, day, hour, qday, tzMin: tz, ms, year: y });
  const { yang, ju, pillar } = fixed;

  const { di, pos } = layEarth(ju, yang);
  const xun = pillar - (pillar % 10);
  const xunYi = XUN_YI[xun / 10];
  const xunGong = pos[xunYi];
  const zhiShi = !fei && xunGong === 5 ? 2 : xunGong;
  const toGong = pos[stemSought(pillar)];
  const steps = pillar - xun;
  const menTo = step(xunGong, yang ? steps : -steps);

  const laid = (fei ? layFlying : layRotating)({ di, xunGong, toGong, zhiShi, menTo, yang });

  const yueZhi = (2 + Math.floor(term.index / 2)) % 12;
  const kongZhi = [(xun + 10) % 12, (xun + 11) % 12];
  const maZhi = MA_OF_MOD4[(pillar % 12) % 4];

  const plate = {
    when,
    tzMin: tz,
    ms,
    term,
    yang,
    yuan: fixed.yuan,
    ju,
    jia,
    ding: jia === '时' ? ding : null,
    pan,
    juTerm: fixed.juTerm,
    run: fixed.run,
    fu: fixed.fu,
    fuName: fixed.fu === null ? null : jiaziName(fixed.fu),
    yueZhi,
    yueWx: ZHI_WX[yueZhi],
    day,
    hour,
    pillar,
    dayName: jiaziName(day),
    hourName: jiaziName(hour),
    pillarName: jiaziName(pillar),
    xun,
    xunName: jiaziName(xun),
    xunYi,
    xunGong,
    steps,
    zhiFu: xunGong,
    zhiShi,
    fuAt: laid.fuAt,
    menTo: laid.menTo,
    starShift: laid.starShift,
    menShift: laid.menShift,
    gongs: laid.gongs,
    shenNames: laid.shenNames,
    di,
    tian: laid.tian,
    men: laid.men,
    shen: laid.shen,
    kong: kongZhi.map((b) => ({ zhi: ZHI[b], gong: ZHI_GONG[b] })),
    ma: { zhi: ZHI[maZhi], gong: ZHI_GONG[maZhi] },
    dayGong: ganGong(laid.tian, laid.gongs, stemSought(day)),
    hourGong: ganGong(laid.tian, laid.gongs, stemSought(pillar)),
  };
  plate.marks = marksOf(plate);
  return plate;
}
