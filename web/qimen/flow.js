// What the Qi Men page decides that is not drawing: stepping the moment by
// the family, the range it accepts, the hour picker's cache key and the slot
// the charted moment falls in.

import { YEAR_MIN, YEAR_MAX } from '../shared/solar.js';
import { civilOfClock, clockOfCivil, civilDaysIn, clockDate } from '../shared/calendar.js';
import { shichenMid } from './zeshi.js';

const HOUR_MS = 3600000;
const DAY_MS = 86400000;

/** The unit a step moves for each family. */
export const UNIT = { 时: '时辰', 日: '日', 月: '月', 年: '年' };

/** Whether a clock date lies in the years the page charts. */
export function inRange(date) {
  const { y } = civilOfClock(date);
  return y >= YEAR_MIN && y <= YEAR_MAX;
}

// A civil month or year on: a day past the end of the target month runs over
// into the next one. Null when the year leaves the range.
function civilShift(date, months) {
  const c = civilOfClock(date);
  const idx = c.y * 12 + (c.m - 1) + months;
  let y = Math.floor(idx / 12);
  let m = idx - y * 12 + 1;
  let d = c.d;
  if (y < YEAR_MIN || y > YEAR_MAX) return null;
  const len = civilDaysIn(y, m);
  if (d > len) {
    d -= len;
    m += 1;
    if (m > 12) {
      m = 1;
      y += 1;
    }
  }
  return clockOfCivil(y, m, d, c.h, c.mi);
}

/**
 * The moment one unit of the family from `when` (dir ±1): two hours, a day,
 * a calendar month or a year. Null when it would leave the years 1–3000.
 */
export function stepWhen(when, jia, dir) {
  let next;
  if (jia === '时') next = new Date(when.getTime() + dir * 2 * HOUR_MS);
  else if (jia === '日') next = new Date(when.getTime() + dir * DAY_MS);
  else next = civilShift(when, jia === '月' ? dir : 12 * dir);
  return next && inRange(next) ? next : null;
}

/** The picker slot a clock date falls in: noon of its date for the day family, else its double hour's middle. */
export function slotOf(when, jia) {
  if (jia === '日') return clockDate(when.getUTCFullYear(), when.getUTCMonth(), when.getUTCDate(), 12);
  return shichenMid(when);
}

/**
 * The picker list's cache key: everything the list depends on. The list runs
 * from the present, so the present's first slot (its date for the day family)
 * is part of it; a list kept past midnight would still offer hours gone by.
 */
export function zeKey(state, now) {
  const { jia, ding, pan } = state.opts;
  return [state.shi, state.days, state.night, jia, ding, pan, slotOf(now, jia).getTime()].join('|');
}

/** The picker's line under its title. */
export function zeSub(state, n) {
  return `按「${state.shi}」· 自${state.opts.jia === '日' ? '今日' : '此刻'}起${state.days}日 · 取前${n}`;
}
