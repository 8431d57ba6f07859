// The six-line (Na Jia) chart: from six line values and the moment of casting,
// the main and changed hexagram, palace, world and response, stems and
// branches, kin, beasts, seasonal strength, voids, changes and hidden spirits.
// Pure; it sets the chart out and pronounces no verdict.

import { TRIGRAMS, hexByLines } from '../shared/zhouyi.js';
import { GAN, ZHI, ZHI_WX, SHENG, KE, dayIndexOf, ganzhiOf, jiaziName } from '../shared/ganzhi.js';
import { VERIFIED_MIN, VERIFIED_MAX, yearJiazi, monthJiazi } from '../shared/solar.js';
import { clockDate, localTzOf } from '../shared/calendar.js';

// Casts keep to the years whose term times were checked against an ephemeris.
export const YEAR_MIN = VERIFIED_MIN;
export const YEAR_MAX = VERIFIED_MAX;

export const KIN = Object.freeze(['兄弟', '子孙', '妻财', '官鬼', '父母']);
export const LINE_NAMES = Object.freeze({ 6: '老阴', 7: '少阳', 8: '少阴', 9: '老阳' });

const MSG_BITS = '卦画须为自下而上的六个阴阳爻。';
const MSG_VALUES = '请从初爻到上爻录满六爻。';
const MSG_DATE = '起卦日期超出可排范围。';
const MSG_CIVIL_FORM = '请填写完整的起卦日期与时间。';
const MSG_CIVIL = '日期无效，请使用 1900—2100 年内的本机时间。';
const MSG_TOSS = '摇卦随机数无效。';

const ELEMENT = { 乾: '金', 兑: '金', 离: '火', 震: '木', 巽: '木', 坎: '水', 艮: '土', 坤: '土' };

// Inner stem, outer stem, branches of positions 1–6.
const NA = {
  乾: ['甲', '壬', '子寅辰午申戌'],
  兑: ['丁', '丁', '巳卯丑亥酉未'],
  离: ['己', '己', '卯丑亥酉未巳'],
  震: ['庚', '庚', '子寅辰午申戌'],
  巽: ['辛', '辛', '丑亥酉未巳卯'],
  坎: ['戊', '戊', '寅辰午申戌子'],
  艮: ['丙', '丙', '辰午申戌子寅'],
  坤: ['乙', '癸', '未巳卯丑亥酉'],
};

const SOULS = [
  ['本宫', 5], ['一世', 0], ['二世', 1], ['三世', 2],
  ['四世', 3], ['五世', 4], ['游魂', 3], ['归魂', 2],
];

const BEASTS = ['青龙', '朱雀', '勾陈', '螣蛇', '白虎', '玄武'];
// First line's beast by day stem: 甲乙 青龙, 丙丁 朱雀, 戊 勾陈, 己 螣蛇, 庚辛 白虎, 壬癸 玄武.
const FIRST_BEAST = [0, 0, 1, 1, 2, 3, 4, 4, 5, 5];

// Branch steps forward (化进) as "from,to" pairs; the reverse steps are 化退.
const ADVANCE = new Set(['11,0', '2,3', '5,6', '8,9', '1,4', '4,7', '7,10', '10,1']);

const PALACES = buildPalaces();

function buildPalaces() {
  const map = new Map();
  for (const t of TRIGRAMS) {
    const pure = [...t.lines, ...t.lines];
    const bits = [...pure];
    SOULS.forEach(([type, shi], g) => {
      if (g >= 1 && g <= 5) bits[g - 1] ^= 1;
      else if (g === 6) bits[3] ^= 1;
      else if (g === 7) for (let i = 0; i < 3; i++) bits[i] ^= 1;
      map.set(bits.join(''), Object.freeze({
        name: t.name, wx: ELEMENT[t.name], type, shi, ying: (shi + 3) % 6, pure: Object.freeze([...pure]),
      }));
    });
  }
  return map;
}

const isBits = (bits) => Array.isArray(bits) && bits.length === 6 && bits.every((b) => b === 0 || b === 1);

export function palaceOf(bits) {
  return isBits(bits) ? PALACES.get(bits.join('')) : undefined;
}

export function kinOf(self, other) {
  if (self === other) return '兄弟';
  if (SHENG[self] === other) return '子孙';
  if (KE[self] === other) return '妻财';
  if (KE[other] === self) return '官鬼';
  return '父母';
}

// 64 hexagrams × 5 elements at most; every chart needs three of them.
const NAJIA_CACHE = new Map();

export function najia(bits, wx) {
  const hex = isBits(bits) ? hexByLines(bits) : null;
  if (!hex) throw new Error(MSG_BITS);
  const key = hex.n * 8 + Math.max(0, ['木', '火', '土', '金', '水'].indexOf(wx));
  const hit = NAJIA_CACHE.get(key);
  if (hit && hit.wx === wx) return hit.rows;
  const rows = Object.freeze(najiaOf(hex, bits, wx));
  NAJIA_CACHE.set(key, { wx, rows });
  return rows;
}

function najiaOf(hex, bits, wx) {
  const lower = NA[hex.lower.name];
  const upper = NA[hex.upper.name];
  return bits.map((yang, i) => {
    const [gan, branches] = i < 3 ? [lower[0], lower[2]] : [upper[1], upper[2]];
    const zhi = ZHI.indexOf(branches[i]);
    const el = ZHI_WX[zhi];
    return Object.freeze({ yang, gan, zhi, wx: el, kin: kinOf(wx, el) });
  });
}

export function seasonOf(monthWx, wx) {
  if (monthWx === wx) return '旺';
  if (SHENG[monthWx] === wx) return '相';
  if (SHENG[wx] === monthWx) return '休';
  if (KE[wx] === monthWx) return '囚';
  return '死';
}

export const clash = (a, b) => (a + 6) % 12 === b;
export const combine = (a, b) => (a + b) % 12 === 1;

export function patternOf(rows) {
  const pairs = [0, 1, 2].map((i) => [rows[i].zhi, rows[i + 3].zhi]);
  if (pairs.every(([a, b]) => clash(a, b))) return '六冲';
  if (pairs.every(([a, b]) => combine(a, b))) return '六合';
  return '';
}

const CIVIL_RE = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

/**
 * "YYYY-MM-DDTHH:mm" as a clock date. Checked on the clock-date carrier, so a
 * time that the machine's zone skips is still a valid face and a case never
 * turns invalid on a machine in another zone.
 */
export function parseCivil(text) {
  const m = CIVIL_RE.exec(typeof text === 'string' ? text : '');
  if (!m) throw new Error(MSG_CIVIL_FORM);
  const [y, mo, d, h, mi] = m.slice(1).map(Number);
  if (y < YEAR_MIN || y > YEAR_MAX) throw new Error(MSG_CIVIL);
  const date = clockDate(y, mo - 1, d, h, mi);
  if (date.getUTCFullYear() !== y || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d
    || date.getUTCHours() !== h || date.getUTCMinutes() !== mi) {
    throw new Error(MSG_CIVIL);
  }
  return date;
}

const isValue = (v) => v === 6 || v === 7 || v === 8 || v === 9;

export function paipan(values, date, tzMin) {
  if (!Array.isArray(values) || values.length !== 6 || !values.every(isValue)) throw new Error(MSG_VALUES);
  if (!(date instanceof Date) || !Number.isFinite(date.getTime())) throw new Error(MSG_DATE);
  const year = date.getUTCFullYear();
  if (year < YEAR_MIN || year > YEAR_MAX) throw new Error(MSG_DATE);
  const tz = Number.isFinite(tzMin) ? tzMin : localTzOf(date);

  const mainBits = values.map((v) => v % 2);
  const changedBits = values.map((v) => (v === 6 ? 1 : v === 9 ? 0 : v % 2));
  const hex = hexByLines(mainBits);
  const changed = hexByLines(changedBits);
  const palace = palaceOf(mainBits);
  const changedPalace = palaceOf(changedBits);

  const base = najia(mainBits, palace.wx);
  const transformed = najia(changedBits, palace.wx);
  const pure = najia(palace.pure, palace.wx);

  const dayIndex = dayIndexOf(date);
  const { day, hour } = ganzhiOf(date);
  const instant = date.getTime() - tz * 60000;
  const yp = yearJiazi(instant, year);
  const mp = monthJiazi(instant, yp.jiazi % 10);
  if (!mp) throw new Error(MSG_DATE);
  const monthZhi = mp.jiazi % 12;
  const dayZhi = dayIndex % 12;
  const dayGan = dayIndex % 10;
  const start = (((dayZhi - dayGan) % 12) + 12) % 12;
  const empty = [(start + 10) % 12, (start + 11) % 12];
  const monthWx = ZHI_WX[monthZhi];
  const first = FIRST_BEAST[dayGan];

  const present = new Set(base.map((r) => r.kin));
  const rows = base.map((r, i) => {
    const value = values[i];
    const moving = value === 6 || value === 9;
    const to = transformed[i];
    const marks = [];
    if (empty.includes(r.zhi)) marks.push('旬空');
    if (clash(monthZhi, r.zhi)) marks.push('月破');
    if (dayZhi === r.zhi) marks.push('临日');
    if (clash(dayZhi, r.zhi)) marks.push('日冲');
    if (combine(dayZhi, r.zhi)) marks.push('日合');
    if (monthZhi === r.zhi) marks.push('临月');
    const changeMarks = [];
    if (moving) {
      if (SHENG[to.wx] === r.wx) changeMarks.push('回头生');
      if (KE[to.wx] === r.wx) changeMarks.push('回头克');
      if (combine(r.zhi, to.zhi)) changeMarks.push('化合');
      if (clash(r.zhi, to.zhi)) changeMarks.push('化冲');
      if (empty.includes(to.zhi)) changeMarks.push('化空');
      if (clash(monthZhi, to.zhi)) changeMarks.push('化破');
      if (ADVANCE.has(`${r.zhi},${to.zhi}`)) changeMarks.push('化进');
      if (ADVANCE.has(`${to.zhi},${r.zhi}`)) changeMarks.push('化退');
    }
    return {
      ...r,
      i,
      value,
      moving,
      spirit: BEASTS[(first + i) % 6],
      role: i === palace.shi ? '世' : i === palace.ying ? '应' : '',
      season: seasonOf(monthWx, r.wx),
      marks,
      to,
      changeMarks,
      hidden: present.has(pure[i].kin) ? null : pure[i],
    };
  });

  return {
    hex,
    changed,
    palace,
    changedPalace,
    rows,
    empty,
    monthZhi,
    dayZhi,
    year: jiaziName(yp.jiazi),
    month: jiaziName(mp.jiazi),
    day,
    hour,
    pattern: patternOf(base),
    changedPattern: patternOf(transformed),
    moving: rows.filter((r) => r.moving).map((r) => r.i),
  };
}

export function toss(byte) {
  if (!Number.isInteger(byte) || byte < 0 || byte > 255) throw new Error(MSG_TOSS);
  const coins = [byte & 1, (byte >> 1) & 1, (byte >> 2) & 1];
  return { coins, value: 6 + coins[0] + coins[1] + coins[2] };
}
