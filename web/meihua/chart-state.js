// The page snapshot: enough to come back to the very same cast after a trip
// to the I Ching reader, a reload or a step back. Stored clocks keep the seven
// fields of a clock date's face, so a snapshot, and a saved case, read the same
// in every zone and cast again to the same chart.

import { TRIGRAMS } from './data.js';
import { paipan, paipanShi } from './meihua.js';
import { VERIFIED_MIN, VERIFIED_MAX } from '../shared/solar.js';

const MODES = ['xiang', 'shi', 'li'];
const SHI_RE = /^(auto|[1-9]|1[0-2])$/;

const isTrigram = (id) => typeof id === 'string' && Object.hasOwn(TRIGRAMS, id);
const plainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isInt = Number.isInteger;

/** The days of month `m` (from 1) of year `y`, proleptic Gregorian. */
export function daysIn(y, m) {
  if (m === 2) return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(m) ? 30 : 31;
}

/** Whether seven fields are a stored clock with a year in [min, max] (checked in UTC). */
export function validClock(c, min = 100, max = Infinity) {
  if (!Array.isArray(c) || c.length !== 7 || !c.every(isInt)) return false;
  const [y, mo, d, h, mi, s, ms] = c;
  if (y < min || y > max) return false;
  if (mo < 0 || mo > 11 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  return d >= 1 && d <= daysIn(y, mo + 1);
}

/** The stored clock (seven fields, month from 0) of a clock date. */
export function clockOf(date) {
  return [
    date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate(),
    date.getUTCHours(), date.getUTCMinutes(), date.getUTCSeconds(), date.getUTCMilliseconds(),
  ];
}

/** The clock date of a stored clock. */
export function dateOf([y, mo, d, h, mi, s, ms]) {
  const t = new Date(0);
  t.setUTCFullYear(y, mo, d);
  t.setUTCHours(h, mi, s, ms);
  return t;
}

/** The chart of a stored cast (`mode` 'shi' casts by its clock alone); throws when it cannot be cast. */
export function chartOfStored({ upper, lower, clock }, mode) {
  return mode === 'shi' ? paipanShi(dateOf(clock)) : paipan(upper, lower, dateOf(clock));
}

/** A clean version-1 snapshot of a JSON text or an object, or null. */
export function readChartState(value) {
  let v = value;
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v);
    } catch {
      return null;
    }
  }
  if (!plainObject(v) || v.version !== 1 || !MODES.includes(v.mode)) return null;
  const li = v.mode === 'li';
  if (li && (typeof v.caseId !== 'string' || v.caseId === '')) return null;
  const c = v.chart;
  if (!plainObject(c) || !isTrigram(c.upper) || !isTrigram(c.lower)) return null;
  if (!validClock(c.clock, 100, 9999)) return null;
  if (v.mode === 'shi' && (c.clock[0] < VERIFIED_MIN || c.clock[0] > VERIFIED_MAX)) return null;
  const p = v.picked;
  if (!plainObject(p) || !('upper' in p) || !('lower' in p)) return null;
  if ((p.upper !== null && !isTrigram(p.upper)) || (p.lower !== null && !isTrigram(p.lower))) return null;
  if (typeof v.input !== 'string' || typeof v.follow !== 'boolean') return null;
  if (!validClock(v.when, 100, 9999)) return null;
  if (typeof v.shi !== 'string' || !SHI_RE.test(v.shi)) return null;
  if (typeof v.scrollY !== 'number' || !Number.isFinite(v.scrollY) || v.scrollY < 0) return null;
  const out = {
    version: 1,
    mode: v.mode,
    chart: { upper: c.upper, lower: c.lower, clock: [...c.clock] },
    picked: { upper: p.upper, lower: p.lower },
    input: v.input,
    shi: v.shi,
    follow: v.follow,
    when: [...v.when],
    scrollY: v.scrollY,
  };
  if (li) out.caseId = v.caseId;
  return out;
}
