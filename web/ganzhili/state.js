// The almanac page's state and the pure moves its controllers make: one plain
// object (the chosen day, the month shown, today, the deep link while it still
// governs) and the days that a flip, a jump or a grid key leads to.
// Nothing here touches the page.

import { gregDayNo } from '../shared/calendar.js';
import { dayNo, ymdOf } from './almanac.js';
import { FIRST_DAY, LAST_DAY } from './view.js';

/** Wheel delta of one step, as on the dial. */
export { WHEEL_STEP } from '../shared/dial.js';

export const clampDay = (n) => Math.min(LAST_DAY, Math.max(FIRST_DAY, n));

/** Today's day number from the machine's clock date (its wall-clock face). */
export function todayOf(clock) {
  return gregDayNo(clock.getUTCFullYear(), clock.getUTCMonth() + 1, clock.getUTCDate());
}

/**
 * A fresh state: `today` the day number of today, `linked` the deep link's
 * normalised input or null; the chosen day is the linked one, clamped, or today.
 */
export function createState(today, linked = null) {
  let sel = today;
  if (linked) sel = clampDay(dayNo(linked.date.year, linked.date.month, linked.date.day));
  const { y, m } = ymdOf(sel);
  return { today, sel, view: { y, m }, linked };
}

/**
 * Chooses day n (clamped) and shows its month. Returns what the page must do
 * besides painting: `unlink` when a governing link was dropped, `turned` when
 * the month shown changed.
 */
export function choose(state, n) {
  n = clampDay(n);
  const unlink = Boolean(state.linked) && n !== state.sel;
  if (unlink) state.linked = null;
  const { y, m } = ymdOf(n);
  const turned = y !== state.view.y || m !== state.view.m;
  state.sel = n;
  state.view = { y, m };
  return { unlink, turned };
}

// Day d of month m of year y, or the month's last day when d is larger; a day
// of the 1582 gap falls on the 15th, the month's next real day.
function dayOfMonth(y, m, d) {
  const last = ymdOf(dayNo(y, m + 1, 1) - 1).d;
  return dayNo(y, m, Math.min(d, last));
}

/** The day a month turn by dir leads to, or null past the first or last month. */
export function flipTarget(state, dir) {
  let y = state.view.y;
  let m = state.view.m + dir;
  while (m < 1) { m += 12; y -= 1; }
  while (m > 12) { m -= 12; y += 1; }
  if (y < ymdOf(FIRST_DAY).y || y > ymdOf(LAST_DAY).y) return null;
  return dayOfMonth(y, m, ymdOf(state.sel).d);
}

/** The day a jump to year y and month m leads to, both clamped. */
export function jumpTarget(state, y, m) {
  y = Math.min(ymdOf(LAST_DAY).y, Math.max(ymdOf(FIRST_DAY).y, y));
  m = Math.min(12, Math.max(1, m));
  return dayOfMonth(y, m, ymdOf(state.sel).d);
}

const DAY_KEYS = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };

/** The day a key on the grid leads to, or null for a key the grid leaves alone. */
export function keyTarget(state, key) {
  if (key in DAY_KEYS) return state.sel + DAY_KEYS[key];
  if (key === 'PageUp') return flipTarget(state, -1) ?? state.sel;
  if (key === 'PageDown') return flipTarget(state, 1) ?? state.sel;
  if (key === 'Home') return state.today;
  return null;
}

/** Whole steps of a summed wheel delta: {acc, steps}, steps positive for a turn down. */
export function wheelSteps(acc, delta, step) {
  acc += delta;
  let steps = 0;
  while (Math.abs(acc) >= step) {
    const down = acc > 0;
    acc += down ? -step : step;
    steps += down ? 1 : -1;
  }
  return { acc, steps };
}

/** The number a field's text commits, or null when it holds no digits. */
export function fieldNumber(text) {
  const t = String(text ?? '').trim();
  return /^\d+$/.test(t) ? Number(t) : null;
}
