// The Chinese lunisolar calendar: new moons from a lunar theory, principal terms
// from the solar series, months fixed on the China clock (never the machine's),
// and the issued historical calendars before the 1645 reform.
import { fullTermTable, deltaT, YEAR_MIN, YEAR_MAX } from './solar.js';
import { civilDayNo, civilFix, civilOf, utcMs } from './calendar.js';
import { calcShuo, calcQi, QI_END_JD } from './guli.js';

const DAY_MS = 86400000;
const HOUR_MS = 3600000;
// Beijing local mean time (116°25′ E) until 1929-01-01 00:00 Beijing time.
const LMT_OFFSET_MS = (7 * 3600 + 45 * 60 + 40) * 1000;
const CST_OFFSET_MS = 8 * HOUR_MS;
const CST_FROM_MS = utcMs(1928, 11, 31, 16);
const J2000_NOON_MS = utcMs(2000, 0, 1, 12);
const FIRST_NEW_MOON_MS = utcMs(2000, 0, 6, 18, 14);
const SYNODIC_MONTH = 29.530588861;
const DAYNO_OF_J2000 = 10957;

// Days of the 建丑 eras (first day included, last day excluded).
const JIANCHOU_SPANS = [
  [1724360 - 2440588, 1729794 - 2440588],
  [1807724 - 2440588, 1808699 - 2440588],
];

/** The instant of QI_END_JD read on Beijing time: new moons and terms before it are historical. */
export const GU_END_MS = Math.round((QI_END_JD - 2440587.5) * DAY_MS - CST_OFFSET_MS);

/** Corrections of the computed new-moon day, by lunation: each moves the month start a day later. */
export const NEW_MOON_FIX = Object.freeze({ [-1159]: 1, 714: 1 });

export const MONTH_NAME = ['正', '二', '三', '四', '五', '六', '七', '八', '九', '十', '冬', '腊'];
const DIGITS = ['一', '二', '三', '四', '五', '六', '七', '八', '九'];

/** Whether the China clock at instant `ms` is Beijing local mean time (before 1929), not UTC+8. */
export function onMeanTime(ms) {
  return ms < CST_FROM_MS;
}

export function bjDay(ms) {
  return Math.floor((ms + (ms < CST_FROM_MS ? LMT_OFFSET_MS : CST_OFFSET_MS)) / DAY_MS);
}

export function dayStartMs(n) {
  const cst = n * DAY_MS - CST_OFFSET_MS;
  return cst < CST_FROM_MS ? n * DAY_MS - LMT_OFFSET_MS : cst;
}

export function dayNo(y, m, d) {
  if (m === 13) { y += 1; m = 1; }
  const f = civilFix(y, m, d);
  return civilDayNo(f.y, f.m, f.d);
}

export function ymdOf(n) {
  return civilOf(n);
}

// Periodic terms of the true phases (Meeus, Astronomical Algorithms, ch. 49):
// [coefficient in days, power of E, multiples of M, M', F, Ω].
const NEW_MOON_TERMS = [
  [-0.4072, 0, 0, 1, 0, 0],
  [0.17241, 1, 1, 0, 0, 0],
  [0.01608, 0, 0, 2, 0, 0],
  [0.01039, 0, 0, 0, 2, 0],
  [0.00739, 1, -1, 1, 0, 0],
  [-0.00514, 1, 1, 1, 0, 0],
  [0.00208, 2, 2, 0, 0, 0],
];
const FULL_MOON_TERMS = [
  [-0.40614, 0, 0, 1, 0, 0],
  [0.17302, 1, 1, 0, 0, 0],
  [0.01614, 0, 0, 2, 0, 0],
  [0.01043, 0, 0, 0, 2, 0],
  [0.00734, 1, -1, 1, 0, 0],
  [-0.00515, 1, 1, 1, 0, 0],
  [0.00209, 2, 2, 0, 0, 0],
];
const COMMON_TERMS = [
  [-0.00111, 0, 0, 1, -2, 0],
  [-0.00057, 0, 0, 1, 2, 0],
  [0.00056, 1, 1, 2, 0, 0],
  [-0.00042, 0, 0, 3, 0, 0],
  [0.00042, 1, 1, 0, 2, 0],
  [0.00038, 1, 1, 0, -2, 0],
  [-0.00024, 1, -1, 2, 0, 0],
  [-0.00017, 0, 0, 0, 0, 1],
  [-7e-05, 0, 2, 1, 0, 0],
  [4e-05, 0, 0, 2, -2, 0],
  [4e-05, 0, 3, 0, 0, 0],
  [3e-05, 0, 1, 1, -2, 0],
  [3e-05, 0, 0, 2, 2, 0],
  [-3e-05, 0, 1, 1, 2, 0],
  [3e-05, 0, -1, 1, 2, 0],
  [-2e-05, 0, -1, 1, -2, 0],
  [-2e-05, 0, 1, 3, 0, 0],
  [2e-05, 0, 0, 4, 0, 0],
];
// Planetary arguments A1..A14: [constant, degrees per lunation, coefficient in days];
// A1 also has -0.009173·T².
const PLANETARY = [
  [299.77, 0.107408, 0.000325],
  [251.88, 0.016321, 0.000165],
  [251.83, 26.651886, 0.000164],
  [349.42, 36.412478, 0.000126],
  [84.66, 18.206239, 0.00011],
  [141.74, 53.303771, 6.2e-05],
  [207.14, 2.453732, 6e-05],
  [154.84, 7.30686, 5.6e-05],
  [34.52, 27.261239, 4.7e-05],
  [207.19, 0.121824, 4.2e-05],
  [291.34, 1.844379, 4e-05],
  [161.72, 24.198154, 3.7e-05],
  [239.56, 25.513099, 3.5e-05],
  [331.55, 3.592518, 2.3e-05],
];

const RAD = Math.PI / 180;

function sumTerms(terms, E, M, Mp, F, Om) {
  let s = 0;
  for (const [c, e, m, mp, f, o] of terms) {
    const arg = (m * M + mp * Mp + f * F + o * Om) * RAD;
    s += c * (e === 0 ? 1 : e === 1 ? E : E * E) * Math.sin(arg);
  }
  return s;
}

export function phaseMs(k) {
  const T = k / 1236.85;
  const T2 = T * T, T3 = T2 * T, T4 = T3 * T;
  let jde = 2451550.09766 + SYNODIC_MONTH * k + 0.00015437 * T2 - 0.00000015 * T3 + 0.00000000073 * T4;
  const E = 1 - 0.002516 * T - 0.0000074 * T2;
  const M = 2.5534 + 29.1053567 * k - 0.0000014 * T2 - 0.00000011 * T3;
  const Mp = 201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4;
  const F = 160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4;
  const Om = 124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3;
  const full = k - Math.floor(k) !== 0;
  jde += sumTerms(full ? FULL_MOON_TERMS : NEW_MOON_TERMS, E, M, Mp, F, Om);
  jde += sumTerms(COMMON_TERMS, E, M, Mp, F, Om);
  for (let i = 0; i < PLANETARY.length; i++) {
    const [c0, ck, coef] = PLANETARY[i];
    const a = c0 + ck * k - (i === 0 ? 0.009173 * T2 : 0);
    jde += coef * Math.sin(a * RAD);
  }
  const dt = deltaT(2000 + k / 12.3685);
  return (jde - dt / 86400 - 2440587.5) * DAY_MS;
}

// Days from J2000 of an instant read on Beijing time, as the historical tables count.
const guDays = (ms) => (ms + CST_OFFSET_MS - J2000_NOON_MS) / DAY_MS;

const newMoonDays = new Map();

export function newMoonDay(k) {
  let n = newMoonDays.get(k);
  if (n === undefined) {
    const ms = phaseMs(k);
    const gu = ms < GU_END_MS ? calcShuo(guDays(ms)) : null;
    n = gu !== null ? gu + DAYNO_OF_J2000 : bjDay(ms) + (NEW_MOON_FIX[k] ?? 0);
    newMoonDays.set(k, n);
  }
  return n;
}

export function lunationOf(n) {
  let k = Math.floor((n * DAY_MS - FIRST_NEW_MOON_MS) / (SYNODIC_MONTH * DAY_MS));
  while (newMoonDay(k + 1) <= n) k++;
  while (newMoonDay(k) > n) k--;
  return k;
}

function principalTermDay(ms) {
  const gu = ms < GU_END_MS ? calcQi(guDays(ms)) : null;
  return gu !== null ? gu + DAYNO_OF_J2000 : bjDay(ms);
}

function solsticeMonth(y) {
  const solstice = fullTermTable(y).find((t) => t.lon === 270);
  return lunationOf(principalTermDay(solstice.ms));
}

const SUI_CACHE_MAX = 60;
const suiCache = new Map();

export function suiOf(y) {
  const hit = suiCache.get(y);
  if (hit) return hit;
  const k0 = solsticeMonth(y - 1);
  const k1 = solsticeMonth(y);
  const termDays = [...fullTermTable(y - 1), ...fullTermTable(y)]
    .filter((t) => t.lon % 30 === 0)
    .map((t) => principalTermDay(t.ms));
  const holdsTerm = (k) => {
    const a = newMoonDay(k), b = newMoonDay(k + 1);
    return termDays.some((d) => a <= d && d < b);
  };
  let leapK = null;
  if (k1 - k0 === 13) {
    for (let k = k0 + 1; k < k1; k++) {
      if (!holdsTerm(k)) { leapK = k; break; }
    }
  }
  const months = [];
  let num = 11;
  for (let k = k0; k < k1; k++) {
    const leap = k === leapK;
    if (k !== k0 && !leap) num = (num % 12) + 1;
    const start = newMoonDay(k);
    const month = { k, leap, num, start, days: newMoonDay(k + 1) - start, year: num >= 11 ? y - 1 : y };
    for (const [first, last] of JIANCHOU_SPANS) {
      if (start >= first && start < last) {
        month.year = month.num === 11 ? y - 1 : y;
        month.num = (month.num % 12) + 1;
      } else if (start === last) {
        month.num = 11;
        month.leap = true;
      }
    }
    months.push(month);
  }
  if (suiCache.size >= SUI_CACHE_MAX) suiCache.delete(suiCache.keys().next().value);
  suiCache.set(y, months);
  return months;
}

export function dayName(d) {
  if (d === 10) return '初十';
  if (d === 20) return '二十';
  if (d === 30) return '三十';
  return ['初', '十', '廿'][Math.floor(d / 10)] + DIGITS[(d - 1) % 10];
}

export function monthName(num, leap) {
  return (leap ? '闰' : '') + MONTH_NAME[num - 1] + '月';
}

// The sui the calendar lays out, those of the years of the range and the one
// after: from the 冬月 before year 1 to the month before the 冬月 of 3001, so
// that the first days of year 1 and the next-day 子 hour of 3000-12-31 have
// their lunar dates too.
const SUI_FIRST = YEAR_MIN;
const SUI_LAST = YEAR_MAX + 1;

export function lunarOf(n) {
  if (!Number.isInteger(n)) return null;
  const y = civilOf(n).y;
  for (const sy of [y + 1, y, y - 1]) {
    if (!(sy >= SUI_FIRST && sy <= SUI_LAST)) continue;
    const months = suiOf(sy);
    if (months[0].start > n) continue;
    let m = null;
    for (const month of months) {
      if (month.start <= n) m = month;
      else break;
    }
    if (m.start + m.days <= n) return null;
    const day = n - m.start + 1;
    return { year: m.year, month: m.num, leap: m.leap, day, days: m.days, monthName: monthName(m.num, m.leap), dayName: dayName(day) };
  }
  return null;
}

export function phaseOn(n) {
  const k = lunationOf(n);
  if (dayStartMs(n) < GU_END_MS) {
    for (const kk of [k - 1, k, k + 1]) {
      const ms = phaseMs(kk);
      if (bjDay(ms) === n) return { kind: '朔', ms };
    }
  } else if (newMoonDay(k) === n) {
    return { kind: '朔', ms: phaseMs(k) };
  }
  for (const kk of [k - 0.5, k + 0.5]) {
    const ms = phaseMs(kk);
    if (bjDay(ms) === n) return { kind: '望', ms };
  }
  return null;
}
