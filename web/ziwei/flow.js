// What the Zi Wei page decides that is not drawing: the saved count in
// financial numerals, the stored current record and tab, the moves of the
// three timing rows (decade, year, month), hour steps and the intake counts.
// Pure.

import { YEAR_MIN, YEAR_MAX, decadePeriods, fortune, huaIntake } from './ziwei.js';
import { normalizeRecord, sameRecord } from './records.js';
import { stepBirthPart } from './birth-controls.js';
import { civilOfClock } from '../shared/calendar.js';

const DIGITS = '零壹贰叁肆伍陆柒捌玖';
const UNITS = ['', '拾', '佰', '仟'];

function group(n) {
  let out = '';
  let zero = false;
  for (let i = 3; i >= 0; i--) {
    const d = Math.floor(n / 10 ** i) % 10;
    if (d === 0) {
      if (out) zero = true;
      continue;
    }
    if (zero) out += '零';
    zero = false;
    out += DIGITS[d] + UNITS[i];
  }
  return out;
}

/** A count in financial numerals: 0 零, 105 壹佰零伍, 10001 壹万零壹. */
export function financial(n) {
  if (!Number.isInteger(n) || n <= 0) return '零';
  const yi = Math.floor(n / 1e8);
  const wan = Math.floor((n % 1e8) / 1e4);
  const low = n % 1e4;
  let out = '';
  if (yi) out += `${financial(yi)}亿`;
  if (wan) out += (yi && wan < 1000 ? '零' : '') + `${group(wan)}万`;
  else if (yi && low) out += '零';
  if (low) out += ((yi || wan) && low < 1000 && !(yi && !wan) ? '零' : '') + group(low);
  return out;
}

export const MODES = ['shi', 'ming', 'pan'];

export function readMode(text) {
  return MODES.includes(text) ? text : 'shi';
}

/** The stored current record, or null. An absent id reads as "current". */
export function readCurrent(text) {
  if (text == null) return null;
  try {
    const v = JSON.parse(text);
    if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
    return normalizeRecord({ ...v, id: v.id ?? 'current' });
  } catch {
    return null;
  }
}

// ---- Timing rows ----
// A timing is {decade, year, month}: decade a palace position, year a lunar
// year, month 1–12; each may be null. A move returns the next timing, or null
// when it is refused.

function decadeOfYear(periods, year) {
  const hit = periods.find((p) => year >= p.years[0] && year <= p.years[1]);
  if (hit) return hit;
  return year < periods[0].years[0] ? periods[0] : periods[periods.length - 1];
}

function holding(periods, year) {
  return periods.find((p) => year >= p.years[0] && year <= p.years[1]) ?? null;
}

const periodOf = (periods, index) => periods.find((p) => p.index === index);

export function moveDecade(chart, t, dir, thisYear) {
  const periods = decadePeriods(chart);
  if (t.decade === null) return { decade: decadeOfYear(periods, thisYear).index, year: null, month: null };
  const i = periods.findIndex((p) => p.index === t.decade) + dir;
  if (i < 0 || i >= periods.length) return null;
  return { decade: periods[i].index, year: null, month: null };
}

function stepYear(periods, t, dir) {
  const year = t.year + dir;
  const p = holding(periods, year);
  return p ? { ...t, decade: p.index, year } : null;
}

export function moveYear(chart, t, dir, thisYear) {
  const periods = decadePeriods(chart);
  const decade = t.decade ?? decadeOfYear(periods, thisYear).index;
  if (t.year === null) {
    const p = periodOf(periods, decade);
    return { decade, year: dir > 0 ? p.years[0] : p.years[1], month: t.month };
  }
  return stepYear(periods, t, dir);
}

export function moveMonth(chart, t, dir, thisYear) {
  const periods = decadePeriods(chart);
  if (t.year === null) {
    const decade = t.decade ?? decadeOfYear(periods, thisYear).index;
    return { decade, year: periodOf(periods, decade).years[0], month: 1 };
  }
  if (t.month === null) return { ...t, month: dir > 0 ? 1 : 12 };
  const month = t.month + dir;
  if (month >= 1 && month <= 12) return { ...t, month };
  const next = stepYear(periods, t, dir);
  return next ? { ...next, month: dir > 0 ? 1 : 12 } : null;
}

export const MOVES = { decade: moveDecade, year: moveYear, month: moveMonth };

/** The palace the selection follows after a move: the finest chosen layer's life palace. */
export function followPalace(timing) {
  if (!timing) return null;
  if (timing.monthly) return timing.monthly.life;
  if (timing.annual) return timing.annual.life;
  return timing.period.index;
}

/** The chosen layers of a chart, or null while no decade is chosen. */
export function timingOf(chart, t) {
  if (!chart || t.decade === null) return null;
  return fortune(chart, t.decade, t.year, t.month);
}

/** The 斗君 of month 1 of the chosen year. */
export function doujunOf(chart, timing) {
  return fortune(chart, timing.period.index, timing.annual.year, 1).monthly.doujun;
}

/** The badge of the timing toggle: the finest chosen layer. */
export function fortuneBadge(chart, timing) {
  if (timing?.monthly) return `${timing.annual.ganzhi}${timing.monthly.name}`;
  if (timing?.annual) return `${timing.annual.ganzhi}年`;
  if (timing) return `${chart.palaces[timing.period.index].name}限`;
  return '';
}

/** The 时盘 moment one 时辰 (two hours) on or back, or null past the year range. */
export function stepShiMoment(moment, dir) {
  const next = new Date(moment.getTime() + dir * 2 * 3600 * 1000);
  const y = civilOfClock(next).y;
  return y < YEAR_MIN || y > YEAR_MAX ? null : next;
}

/** A record one 时辰 on or back, or null at the edge of the year range. */
export function stepRecordHour(record, dir) {
  const next = stepBirthPart(record, 'hour', 2 * dir);
  return sameRecord(next, record) ? null : next;
}

export const HUA_KINDS = Object.freeze(['禄', '权', '科', '忌']);

/**
 * The intake table, 命宫 first and then against the palace order: per palace
 * its position, the incoming 禄权科忌 counts, their total and its own
 * self-transformations; `most` the largest total.
 */
export function intakeRows(chart) {
  const intake = huaIntake(chart);
  const rows = chart.palaces.map((_, k) => (chart.life - k + 12) % 12).map((pos) => {
    const incoming = intake[pos].flying.filter((f) => !f.self);
    return {
      pos,
      counts: HUA_KINDS.map((k) => incoming.filter((f) => f.hua === k).length),
      total: incoming.length,
      self: intake[pos].flying.length - incoming.length,
    };
  });
  return { rows, most: Math.max(...rows.map((r) => r.total)) };
}
