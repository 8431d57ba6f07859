// Fixing the ju of a Qi Men moment: dun, yuan and ju number for the hour family
// (拆补 pieces and 置闰), the day, month and year families.
// "Day" here is always the Qi Men day: from 23:00 it belongs to the next day.
import { TERMS, fullTermTable, yearJiazi, monthJiazi } from '../shared/solar.js';
import { dayJiaziOf } from '../shared/ganzhi.js';

export const YUAN = ['上元', '中元', '下元'];
export const XIA_ZHI = 9;
export const DONG_ZHI = 21;

// 超神 of this many days (nine counted inclusively) pushes a solstice's 上元 past it.
const ZHIRUN_AT = 8;

const DAY_MS = 86400000;

// Ju of each term's 上元, 中元, 下元, in term order from 立春.
export const JU_OF_TERM = [
  [8, 5, 2], [9, 6, 3], [1, 7, 4], [3, 9, 6], [4, 1, 7], [5, 2, 8],
  [4, 1, 7], [5, 2, 8], [6, 3, 9], [9, 3, 6], [8, 2, 5], [7, 1, 4],
  [2, 5, 8], [1, 4, 7], [9, 3, 6], [7, 1, 4], [6, 9, 3], [5, 8, 2],
  [6, 9, 3], [5, 8, 2], [4, 7, 1], [1, 7, 4], [2, 8, 5], [3, 9, 6],
];

const mod = (a, n) => ((a % n) + n) % n;

export function isYang(termIdx) {
  return !(termIdx >= XIA_ZHI && termIdx <= 20);
}

// Yuan by the branch of the 符头: 子午卯酉 上, 寅申巳亥 中, 辰戌丑未 下.
const YUAN_OF_BRANCH_MOD3 = [0, 2, 1];

export function yuanOfDay(dayIdx) {
  const fu = dayIdx - (dayIdx % 5);
  return { fu, yuan: YUAN_OF_BRANCH_MOD3[(fu % 12) % 3] };
}

const withIndex = (e) => ({ ...e, index: TERMS.indexOf(e.name) });
const yearOfMs = (ms) => new Date(ms).getUTCFullYear();

export function termAt(ms) {
  const y = yearOfMs(ms);
  for (const yy of [y, y - 1]) {
    const table = fullTermTable(yy);
    for (let i = table.length - 1; i >= 0; i--) {
      if (table[i].ms <= ms) return withIndex(table[i]);
    }
  }
  return null;
}

export function termAfter(ms) {
  const y = yearOfMs(ms);
  for (const yy of [y - 1, y, y + 1]) {
    for (const e of fullTermTable(yy)) {
      if (e.ms > ms) return withIndex(e);
    }
  }
  return null;
}

export function dayNoOfMs(ms, tzMin) {
  return Math.floor((ms + tzMin * 60000 + 3600000) / DAY_MS);
}

// 夏至 and 冬至 of a year (both in that civil year), as Qi Men days.
function zhiDays(year, tzMin) {
  const out = [];
  for (const e of fullTermTable(year)) {
    const idx = TERMS.indexOf(e.name);
    if (idx === XIA_ZHI || idx === DONG_ZHI) out.push({ idx, day: dayNoOfMs(e.ms, tzMin) });
  }
  return out;
}

// Eight solstices, enough on both sides of any day.
function zhiAround(dayNo, tzMin) {
  const y = 1970 + Math.floor(dayNo / 365.2425);
  const out = [];
  for (let yy = y - 2; yy <= y + 1; yy++) out.push(...zhiDays(yy, tzMin));
  return out;
}

// Last item whose key is not after dayNo in a list sorted by key, and its successor.
function lastNotAfter(sorted, dayNo) {
  let i = -1;
  while (i + 1 < sorted.length && sorted[i + 1].at <= dayNo) i++;
  return i < 0 ? null : { cur: sorted[i], next: sorted[i + 1] ?? null };
}

export function zhirun(dayNo, tzMin) {
  const starts = zhiAround(dayNo, tzMin).map(({ idx, day }) => {
    const chao = mod(dayJiaziOf(day), 15);
    const f = day - chao;
    return { idx, at: chao < ZHIRUN_AT ? f : f + 15 };
  });
  starts.sort((a, b) => a.at - b.at);
  const hit = lastNotAfter(starts, dayNo);
  const z = hit.cur;
  const off = dayNo - z.at;
  const n = Math.floor(off / 15);
  const blocks = Math.round((hit.next.at - z.at) / 15);
  const termIdx = (z.idx + Math.min(n, 11)) % 24;
  const yuan = Math.floor((off % 15) / 5);
  return { termIdx, yuan, run: n >= 12 && blocks > 12, fu: z.at + 15 * n + 5 * yuan };
}

const RIJIA_JU = { true: [1, 7, 4], false: [9, 3, 6] };

export function rijia(dayNo, tzMin) {
  const anchors = zhiAround(dayNo, tzMin).map(({ idx, day }) => {
    const r = dayJiaziOf(day);
    return { idx, at: r <= 30 ? day - r : day + (60 - r) };
  });
  anchors.sort((a, b) => a.at - b.at);
  const a = lastNotAfter(anchors, dayNo).cur;
  const yang = a.idx === DONG_ZHI;
  const yuan = Math.floor((dayNo - a.at) / 60) % 3;
  return { yang, yuan, ju: RIJIA_JU[yang][yuan], anchor: a.at };
}

// 月家 yuan by the branch of the 符头 year: 寅申巳亥 上, 子午卯酉 中, 辰戌丑未 下.
const YUEJIA_YUAN_OF_BRANCH_MOD3 = [1, 2, 0];
const YUEJIA_JU = [1, 7, 4];

export function yuejia(ms, civilYear) {
  const yj = yearJiazi(ms, civilYear);
  const fu = yj.jiazi - (yj.jiazi % 5);
  const yuan = YUEJIA_YUAN_OF_BRANCH_MOD3[(fu % 12) % 3];
  const pillar = monthJiazi(ms, yj.jiazi % 10).jiazi;
  return { yang: false, yuan, ju: YUEJIA_JU[yuan], fuYear: fu, pillar };
}

const NIANJIA_JU = [1, 4, 7];

export function nianjia(ms, civilYear) {
  const yj = yearJiazi(ms, civilYear);
  const yuan = mod(Math.floor((yj.year - 1864) / 60), 3);
  return { yang: false, yuan, ju: NIANJIA_JU[yuan], pillar: yj.jiazi, year: yj.year };
}
