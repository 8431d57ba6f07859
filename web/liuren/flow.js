// What the Da Liu Ren page decides that is not drawing: guarded casting, the
// moments it accepts, steps by double hours and moves on the board.

import { civilOfClock } from '../shared/calendar.js';
import { paipan, YEAR_MIN, YEAR_MAX } from './liuren.js';
import { POSITIONS } from './view.js';

export const OUT_OF_RANGE = '日期须在 1—3000 年内。';
// The Julian 1-01-01 and 1-01-02 are the last two days of the year before 1 on
// the proleptic-Gregorian count that the engine keeps to.
export const FIRST_DAYS = '1 年 1 月 1 日、2 日折成格里历尚在公元前 1 年，排不出课；最早可起 1 年 1 月 3 日 00:00';

const TWO_HOURS = 2 * 3600000;

/** Whether a Date is a clock date whose civil year lies in 1–3000. */
export function inRange(d) {
  if (!(d instanceof Date) || !Number.isFinite(d.getTime())) return false;
  const { y } = civilOfClock(d);
  return y >= YEAR_MIN && y <= YEAR_MAX;
}

/** Whether a clock date is one of the first two days of year 1. */
export const beforeFirstDay = (d) => inRange(d) && d.getUTCFullYear() < YEAR_MIN;

/** Why a moment (a clock date, or null) that cannot be cast is refused. */
export const refusalOf = (d) => (beforeFirstDay(d) ? FIRST_DAYS : OUT_OF_RANGE);

/**
 * The lesson of a moment, or null when it cannot be cast: outside the years,
 * or on the first two days of year 1, which the civil calendar holds but the
 * engine, counting proleptic Gregorian years, does not.
 */
export function castLesson(when, opts, tzMin) {
  if (!inRange(when)) return null;
  try {
    return paipan(when, { ...opts, tzMin: tzMin ?? null });
  } catch (e) {
    if (e instanceof RangeError) return null;
    throw e;
  }
}

/** The moment `dir` double hours on (±1), seconds cleared. */
export function stepWhen(when, dir) {
  const d = new Date(when.getTime() + dir * TWO_HOURS);
  d.setUTCSeconds(0, 0);
  return d;
}

const MOVES = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

/** The earth branch a board arrow key moves to from `earth`, or null. */
export function moveOnBoard(earth, key) {
  const dir = MOVES[key];
  if (!dir) return null;
  const [r, c] = POSITIONS[earth];
  for (let k = 1; k <= 4; k++) {
    const rr = r + dir[0] * k;
    const cc = c + dir[1] * k;
    if (rr < 1 || rr > 4 || cc < 1 || cc > 4) return null;
    const at = POSITIONS.findIndex(([pr, pc]) => pr === rr && pc === cc);
    if (at >= 0) return at;
  }
  return null;
}

/** The value of a select for an option (null as "auto") and back. */
export const optionValue = (v) => (v === null ? 'auto' : String(v));
export const branchOption = (v) => (v === 'auto' ? null : Number(v));
