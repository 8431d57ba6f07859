// Luck pillars (大运) with their starting age, and the flow pillars of a year,
// month, day and hour (流年, 流月, 流日, 流时). Pure.
//
// Flow years and months change at the jie, absolute instants. Flow days and
// hours are read on a clock: the offset `tz` when the caller gives one, else
// the machine's own clock. Dates on that clock are clock dates (the face in
// the UTC fields), so a given offset gives the same days in every zone.

import { GAN_YY, dayIndexOf, hourGanIndex, jiaziIndex } from '../shared/ganzhi.js';
import { clockDate, civilOfClock, clockOfInstant } from '../shared/calendar.js';
import { termTable, lichunOf, yearJiazi, monthJiazi, YEAR_MIN } from '../shared/solar.js';
import { paipan, absOf, localTzOf } from './bazi.js';

const MINUTE = 60000;
const HOUR = 3600000;
const DAY = 86400000;

const mod60 = (v) => ((v % 60) + 60) % 60;

function stepJiazi(monthJiazi0, k, forward) {
  return mod60(forward ? monthJiazi0 + k : monthJiazi0 - k);
}

/** Luck of a birth: clock date `when` at `tzMin` minutes east, sex 1 or 0. */
export function dayun(when, tzMin, sex, steps = 10) {
  const chart = paipan(when, sex, tzMin);
  const ms = absOf(when, tzMin);
  const [Y, M] = chart.pillars;
  const forward = Y.ganYang === (sex === 1);

  const y = new Date(ms).getUTCFullYear();
  const jie = [...termTable(y - 1), ...termTable(y), ...termTable(y + 1)];
  let prev = null;
  let next = null;
  for (const e of jie) {
    if (e.ms <= ms) prev = e;
    else if (!next) next = e;
  }
  const span = forward ? next.ms - ms : ms - prev.ms;

  // Three days of span make a year: one rounding on a scale of 360-day years
  // and 30-day months, so an age never shows 30 days in place of a month.
  const total = Math.round((span / DAY) * 120);
  const years = Math.floor(total / 360);
  const months = Math.floor((total % 360) / 30);
  const days = total % 30;
  const date = clockDate(
    when.getUTCFullYear() + years,
    when.getUTCMonth() + months,
    when.getUTCDate() + days,
    when.getUTCHours(),
    when.getUTCMinutes(),
  );
  const startYear = civilOfClock(date).y;
  const birthYear = chart.yearOfPillar;

  // There is no year 0: a birth before 立春 of year 1 has its pillar year
  // there, but its childhood begins in year 1.
  const list = [{ jiazi: null, from: Math.max(birthYear, YEAR_MIN), to: startYear - 1 }];
  for (let k = 1; k <= steps; k++) {
    const from = startYear + (k - 1) * 10;
    list.push({ jiazi: stepJiazi(M.jiazi, k, forward), from, to: from + 9 });
  }
  return { forward, start: { years, months, days, date }, birthYear, steps: list };
}

/** Luck order of a chart typed as pillars: no start, no years. */
export function dayunOrder(yearJiaziIdx, monthJiaziIdx, sex, steps = 10) {
  const forward = (GAN_YY[yearJiaziIdx % 10] === 1) === (sex === 1);
  const list = [];
  for (let k = 1; k <= steps; k++) list.push({ jiazi: stepJiazi(monthJiaziIdx, k, forward), from: null, to: null });
  return { forward, start: null, birthYear: null, steps: list };
}

/** Index of the step holding `year` (the childhood span included), or −1. */
export function stepOfYear(luck, year) {
  return luck.steps.findIndex((s) => s.from !== null && s.from <= year && year <= s.to);
}

/** Jiazi of the flow year begun at 立春 of `year`. */
export function liunian(year) {
  return mod60(year - 1984);
}

/** The twelve flow months of a flow year, 寅 month first: {name, ms, jiazi}. */
export function liuyue(year) {
  const lichun = lichunOf(year);
  const gan = liunian(year) % 10;
  return [...termTable(year), ...termTable(year + 1)]
    .filter((e) => e.ms >= lichun)
    .slice(0, 12)
    .map((e) => ({ name: e.name, ms: e.ms, jiazi: monthJiazi(e.ms + 1, gan).jiazi }));
}

/** The flow year and flow month index (0 = 寅 month) holding an instant. */
export function flowAt(ms) {
  const year = yearJiazi(ms, new Date(ms).getUTCFullYear()).year;
  const months = liuyue(year);
  let month = 0;
  for (let i = 0; i < months.length; i++) if (months[i].ms <= ms) month = i;
  return { year, month };
}

function monthBounds(year, m) {
  const months = liuyue(year);
  return { from: months[m].ms, to: m < 11 ? months[m + 1].ms : lichunOf(year + 1) };
}

// A clock: instants to faces and back, at a fixed offset or on the machine's
// clock (clockOfInstant one way, `localTzOf` of the face the other).
function clockAt(tz) {
  if (Number.isFinite(tz)) {
    return { faceOf: (ms) => clockOfInstant(ms, tz), instantOf: (face) => absOf(face, tz) };
  }
  return { faceOf: (ms) => clockOfInstant(ms), instantOf: (face) => absOf(face, localTzOf(face)) };
}

/**
 * Flow month `m` of flow year `year`: its bounds {from, to} and the days that
 * touch it, {y, m (0–11), d, jiazi}, on the clock of `tz` (default: the
 * machine's). A day runs from 23:00 of the evening before, so a jie day
 * stands in both months it touches.
 */
export function liuri(year, m, tz) {
  const { from, to } = monthBounds(year, m);
  const clock = clockAt(tz);
  const first = clock.faceOf(from + HOUR);
  const days = [];
  for (let i = 0; ; i++) {
    const y = first.getUTCFullYear();
    const mo = first.getUTCMonth();
    const d = first.getUTCDate() + i;
    if (clock.instantOf(clockDate(y, mo, d - 1, 23)) >= to) break;
    const date = clockDate(y, mo, d);
    days.push({ y: date.getUTCFullYear(), m: date.getUTCMonth(), d: date.getUTCDate(), jiazi: dayIndexOf(date) });
  }
  return { from, to, days };
}

/**
 * The twelve flow hours of a flow day within the month bounds `from`–`to`:
 * {jiazi, at (the first instant of the shichen inside the month), ok}.
 */
export function liushi(day, from, to, tz) {
  const clock = clockAt(tz);
  const dayGan = day.jiazi % 10;
  const hours = [];
  for (let i = 0; i < 12; i++) {
    const lo = clock.instantOf(clockDate(day.y, day.m, day.d, 2 * i - 1));
    const hi = clock.instantOf(clockDate(day.y, day.m, day.d, 2 * i + 1));
    const at = lo >= from ? lo : (Math.floor(from / MINUTE) + 1) * MINUTE;
    hours.push({ jiazi: jiaziIndex(hourGanIndex(dayGan, i), i), at, ok: hi > from && lo < to && at < hi });
  }
  return hours;
}
