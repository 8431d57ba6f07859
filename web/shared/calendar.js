// Day numbers, civil dates across the 1582 reform, clock dates, instants read
// at a zone offset, and the far-year notes. Pure; never touches the page.
//
// A clock date is a Date whose UTC fields hold the wall-clock face. A Date in
// the machine's own zone cannot hold a wall time that the zone skips or
// repeats, so every reader here uses the UTC getters and the result never
// depends on where the machine is.

const DAY_MS = 86400000;

// Day number of 1582-10-15, the first Gregorian day; the day before is Julian 1582-10-04.
export const REFORM_DAY = -141427;

// First year whose lunar months follow the modern rules.
export const LUNAR_MODERN_FROM = 1645;

// The range whose term times were checked against an ephemeris. The same
// numbers live in solar.js; they are repeated here so that a page showing only
// a day pillar does not have to load the astronomical series.
const TERMS_CHECKED_FROM = 1900;
const TERMS_CHECKED_TO = 2100;

// Julian day number of 1970-01-01.
const JDN_EPOCH = 2440588;

/** Instant of a proleptic Gregorian date and time read as UTC; month from 0. */
export function utcMs(y, m0 = 0, d = 1, h = 0, mi = 0, s = 0) {
  // setUTCFullYear takes years 0–99 literally, unlike Date.UTC; date first,
  // time after, so hour 24 or −1 carries into the neighbouring day.
  const t = new Date(0);
  t.setUTCFullYear(y, m0, d);
  t.setUTCHours(h, mi, s, 0);
  return t.getTime();
}

/**
 * A new clock date with this wall-clock face: proleptic Gregorian at every
 * year, month from 0, as Date.UTC counts. (chart-link.js has a clockDate of
 * its own that takes a face object on the civil calendar, month from 1.)
 */
export function clockDate(y, m0 = 0, d = 1, h = 0, mi = 0) {
  return new Date(utcMs(y, m0, d, h, mi, 0));
}

/**
 * The wall clock at instant `ms` as a clock date: at `tzMin` minutes east of
 * UTC when given, else the machine's clock, its local fields copied one by
 * one (so an hour the zone repeats reads as it was lived, the second pass
 * included). The one way from an instant to a clock face.
 */
export function clockOfInstant(ms, tzMin) {
  if (Number.isFinite(tzMin)) return new Date(ms + tzMin * 60000);
  const at = new Date(ms);
  const t = new Date(0);
  t.setUTCFullYear(at.getFullYear(), at.getMonth(), at.getDate());
  t.setUTCHours(at.getHours(), at.getMinutes(), at.getSeconds(), at.getMilliseconds());
  return t;
}

/** The present moment as a clock date on the machine's clock. */
export function clockNow() {
  return clockOfInstant(Date.now());
}

/** The present on the machine's clock, seconds cleared. */
export function clockNowMinute() {
  const t = clockNow();
  t.setUTCSeconds(0, 0);
  return t;
}

/**
 * The machine's own offset, in whole minutes east of UTC, at the wall-clock
 * face of a clock date (rounded: zone data of early years gives local mean
 * time with seconds).
 */
export function localTzOf(when) {
  const local = new Date(2000, 0, 1);
  local.setFullYear(when.getUTCFullYear(), when.getUTCMonth(), when.getUTCDate());
  local.setHours(when.getUTCHours(), when.getUTCMinutes(), 0, 0);
  // The face of that instant minus the instant: the offset to the second.
  return Math.round((clockOfInstant(local.getTime()).getTime() - local.getTime()) / 60000) + 0;
}

/** Day number of a proleptic Gregorian date, month 1–12. */
export function gregDayNo(y, m, d) {
  return Math.floor(utcMs(y, m - 1, d) / DAY_MS);
}

/** Day number of a Julian-calendar date, month 1–12 (13 reads as January of the next year). */
export function julianDayNo(y, m, d) {
  const a = Math.floor((14 - m) / 12);
  const yy = y + 4800 - a;
  const mm = m + 12 * a - 3;
  const jdn = d + Math.floor((153 * mm + 2) / 5) + 365 * yy + Math.floor(yy / 4) - 32083;
  return jdn - JDN_EPOCH;
}

function beforeReform(y, m, d) {
  if (y !== 1582) return y < 1582;
  if (m !== 10) return m < 10;
  return d < 15;
}

/** Day number of a civil date (Julian before 1582-10-15), or null inside the reform gap. */
export function civilDayNo(y, m, d) {
  if (y === 1582 && m === 10 && d >= 5 && d <= 14) return null;
  return beforeReform(y, m, d) ? julianDayNo(y, m, d) : gregDayNo(y, m, d);
}

/** Civil date {y, m, d} of a day number: Julian below REFORM_DAY, Gregorian from it on. */
export function civilOf(n) {
  if (n < REFORM_DAY) {
    const c = n + JDN_EPOCH + 32082;
    const dd = Math.floor((4 * c + 3) / 1461);
    const e = c - Math.floor((1461 * dd) / 4);
    const mm = Math.floor((5 * e + 2) / 153);
    const k = Math.floor(mm / 10);
    return {
      y: dd - 4800 + k,
      m: mm + 3 - 12 * k,
      d: e - Math.floor((153 * mm + 2) / 5) + 1,
    };
  }
  const t = new Date(n * DAY_MS);
  return { y: t.getUTCFullYear(), m: t.getUTCMonth() + 1, d: t.getUTCDate() };
}

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** Days in a civil month; October 1582 still counts 31 (civilDayNo knows the gap). */
export function civilDaysIn(y, m) {
  if (m !== 2) return MONTH_DAYS[m - 1];
  const leap = y < 1582 ? y % 4 === 0 : (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  return leap ? 29 : 28;
}

/** The same civil date, except that a date in the reform gap becomes 1582-10-15. */
export function civilFix(y, m, d) {
  if (y === 1582 && m === 10 && d >= 5 && d <= 14) return { y, m, d: 15 };
  return { y, m, d };
}

function clockDayNo(date) {
  return Math.floor(date.getTime() / DAY_MS);
}

/** Civil date and time {y, m, d, h, mi} of a clock date. */
export function civilOfClock(date) {
  const { y, m, d } = civilOf(clockDayNo(date));
  return { y, m, d, h: date.getUTCHours(), mi: date.getUTCMinutes() };
}

/** Clock date of a civil date and time; a gap date is first moved to 1582-10-15. */
export function clockOfCivil(y, m, d, h = 0, mi = 0) {
  const f = civilFix(y, m, d);
  const t = new Date(civilDayNo(f.y, f.m, f.d) * DAY_MS);
  t.setUTCHours(h, mi, 0, 0);
  return t;
}

const pad = (v, n) => String(v).padStart(n, '0');

/** "YYYY-MM-DD" of a civil date. */
export function civilYmd({ y, m, d }) {
  return `${pad(y, 4)}-${pad(m, 2)}-${pad(d, 2)}`;
}

/** "YYYY-MM-DD" of the civil date of a clock date. */
export function clockYmd(date) {
  return civilYmd(civilOf(clockDayNo(date)));
}

/** "YYYY-MM-DD" of the civil date of a day number. */
export function dayYmd(n) {
  return civilYmd(civilOf(n));
}

/** Whether day n is written in the Julian calendar. */
export function isJulianDay(n) {
  return n < REFORM_DAY;
}

/** Civil date and time of an instant read at tzMin minutes east of UTC; seconds are dropped. */
export function civilAt(ms, tzMin) {
  const t = ms + tzMin * 60000;
  const n = Math.floor(t / DAY_MS);
  const r = Math.floor((t - n * DAY_MS) / 60000);
  const { y, m, d } = civilOf(n);
  return { y, m, d, h: Math.floor(r / 60), mi: r % 60 };
}

/** Notes that warn about far years: Julian dates, term-time uncertainty, historical lunar months. */
export function farNotes(y, n, { lunar = false } = {}) {
  const notes = [];
  if (n < REFORM_DAY) notes.push('1582 年 10 月 15 日以前按儒略历记日');
  if (y > TERMS_CHECKED_TO) {
    notes.push('2100 年以后的节气时刻全凭外推，越远越不准');
  } else if (y < TERMS_CHECKED_FROM) {
    // Uncertainty of ΔT in seconds.
    const u = (y - 1820) / 100;
    const sigma = 0.8 * u * u;
    if (sigma >= 60) notes.push(`节气时刻约有 ±${Math.floor(sigma / 60 + 0.5)} 分误差`);
  }
  if (lunar && y < LUNAR_MODERN_FROM) {
    notes.push('农历照当时官历排（平气置闰、历代推朔），与今法所推或差一日、一闰');
  }
  return notes;
}

/** farNotes of a clock date. */
export function farNotesOfClock(date, opts) {
  const n = clockDayNo(date);
  return farNotes(civilOf(n).y, n, opts);
}
