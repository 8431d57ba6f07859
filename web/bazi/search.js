// The moments whose four pillars carry pinned characters, found by walking day
// by day and shichen by shichen from a start moment. Pure.
//
// A pinned day pillar rejects whole days (it is constant within a day); a
// pinned hour stem leaves one or two shichen (it follows from the day stem and
// the hour branch); year and month pillars are computed once a day, and per
// shichen only on the dozen days a year on which a jie falls.

import { GAN, ZHI, dayJiaziOf, hourGanIndex, jiaziIndex } from '../shared/ganzhi.js';
import { clockDate, clockNow } from '../shared/calendar.js';
import { YEAR_MIN, YEAR_MAX, termTable } from '../shared/solar.js';
import { PILLARS, paipan, yearMonthAt, localTzOf } from './bazi.js';

const MINUTE = 60000;
const HOUR = 3600000;
const DAY = 86400000;

/** The even hour that stands for shichen i (子 at 00:00 of its own day). */
export function slotHour(i) {
  return 2 * i;
}

// Pinned characters as indices: null where nothing is pinned, −1 for a
// character that is no stem or branch (it never matches).
function pinIndices(pins) {
  const entries = pins instanceof Map ? [...pins] : Object.entries(pins ?? {});
  const g = [null, null, null, null];
  const z = [null, null, null, null];
  let any = false;
  for (const [key, ch] of entries) {
    const m = /^([0-3])([gz])$/.exec(key);
    if (!m || ch === null || ch === undefined || ch === '') continue;
    const p = Number(m[1]);
    if (m[2] === 'g') g[p] = GAN.indexOf(ch);
    else z[p] = ZHI.indexOf(ch);
    any = true;
  }
  return { g, z, any };
}

// A pin holding a real stem or branch (null >= 0 would hold in JavaScript).
const real = (v) => v !== null && v >= 0;

/** The sentence saying why the pins can never all hold, or null. */
export function impossible(pins) {
  const { g, z } = pinIndices(pins);
  for (let p = 0; p < 4; p++) {
    if (real(g[p]) && real(z[p]) && jiaziIndex(g[p], z[p]) < 0) {
      return `${PILLARS[p]}「${GAN[g[p]]}${ZHI[z[p]]}」干支阴阳不配，六十甲子中无此一组。`;
    }
  }
  if (real(g[2]) && real(z[3]) && real(g[3])) {
    const must = hourGanIndex(g[2], z[3]);
    if (must !== g[3]) {
      return `日干「${GAN[g[2]]}」逢${ZHI[z[3]]}时，时干必是「${GAN[must]}」，与所钉「${GAN[g[3]]}」相违。`;
    }
  }
  return null;
}

const ALL_SLOTS = Object.freeze([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);

// The shichen worth trying on a day with day stem s.
function slotsFor(s, hourGan, hourZhi) {
  if (hourZhi !== null) {
    if (hourGan !== null && hourGanIndex(s, hourZhi) !== hourGan) return [];
    return [hourZhi];
  }
  if (hourGan !== null) {
    const r = (((hourGan - 2 * s) % 10) + 10) % 10;
    return r + 10 <= 11 ? [r, r + 10] : [r];
  }
  return ALL_SLOTS;
}

// Day numbers on which a jie of Gregorian year `year` falls at offset tz.
function jieDays(year, tz) {
  return new Set(termTable(year).map((e) => Math.floor((e.ms + tz * MINUTE) / DAY)));
}

const yearOfDay = (n) => new Date(n * DAY).getUTCFullYear();

/**
 * Moments whose pillars hold the pins. Options: from (clock date; now), sex
 * (1), limit (30), years (120), dir (1 or −1), exclusive (false), tz (the
 * machine's offset at `from`).
 */
export function search(pins, opts = {}) {
  const { from = clockNow(), sex = 1, limit = 30, years = 120, dir = 1, exclusive = false } = opts;
  const tz = opts.tz ?? localTzOf(from);
  const { g, z, any } = pinIndices(pins);
  if (!any) return { results: [], exhausted: false, days: 0, empty: true };
  const conflict = impossible(pins);
  if (conflict) return { results: [], exhausted: true, days: 0, conflict };

  // The shichen holding `from`, represented by its even hour; from 23:00 it is
  // 子 of the next day.
  const fromDay = Math.floor(from.getTime() / DAY);
  const h = from.getUTCHours();
  const startDay = h >= 23 ? fromDay + 1 : fromDay;
  const start = startDay * DAY + slotHour(Math.floor(((h + 1) % 24) / 2)) * HOUR;
  const inRange =
    dir > 0 ? (t) => (exclusive ? t > start : t >= start) : (t) => (exclusive ? t < start : t <= start);

  const fromYear = from.getUTCFullYear();
  const stop = dir > 0 ? Math.min(fromYear + years, YEAR_MAX + 1) : Math.max(fromYear - years, YEAR_MIN - 1);
  const going = (y) => y >= YEAR_MIN && y <= YEAR_MAX && (dir > 0 ? y < stop : y > stop);

  // Start on the day of the start's shichen, so that a backward search from
  // 23:xx still sees the 子 it stands in; never on a day past the range.
  let n = yearOfDay(startDay) > YEAR_MAX ? fromDay : startDay;
  let year = yearOfDay(n);
  let yearFirst = Math.floor(clockDate(year).getTime() / DAY);
  let yearLast = Math.floor(clockDate(year + 1).getTime() / DAY) - 1;
  let jie = null;

  const ymPinned = g[0] !== null || z[0] !== null || g[1] !== null || z[1] !== null;
  const ymHolds = (ym) =>
    (g[0] === null || ym.y % 10 === g[0]) &&
    (z[0] === null || ym.y % 12 === z[0]) &&
    (g[1] === null || ym.m % 10 === g[1]) &&
    (z[1] === null || ym.m % 12 === z[1]);

  const results = [];
  let days = 0;
  while (results.length < limit && going(year)) {
    days++;
    const di = dayJiaziOf(n);
    const ds = di % 10;
    const dayFits = (g[2] === null || ds === g[2]) && (z[2] === null || di % 12 === z[2]);
    let slots = dayFits ? slotsFor(ds, g[3], z[3]) : [];
    if (dir < 0 && slots.length > 1) slots = [...slots].reverse();

    if (slots.length) {
      // Year and month pillars once a day; per shichen on a jie day, where they can change.
      jie ??= jieDays(year, tz);
      const jieDay = jie.has(n);
      const dayYm = ymPinned && !jieDay ? yearMonthAt(new Date(n * DAY + 12 * HOUR), tz) : null;
      for (const i of slots) {
        const t = n * DAY + slotHour(i) * HOUR;
        if (!inRange(t)) continue;
        const when = new Date(t);
        if (ymPinned && !ymHolds(jieDay ? yearMonthAt(when, tz) : dayYm)) continue;
        const hg = hourGanIndex(ds, i);
        if ((g[3] !== null && hg !== g[3]) || (z[3] !== null && i !== z[3])) continue;
        results.push({ when, shiIndex: i, chart: paipan(when, sex, tz) });
        if (results.length >= limit) break;
      }
    }

    n += dir;
    if (n > yearLast || n < yearFirst) {
      year = yearOfDay(n);
      yearFirst = Math.floor(clockDate(year).getTime() / DAY);
      yearLast = Math.floor(clockDate(year + 1).getTime() / DAY) - 1;
      jie = null;
    }
  }
  return { results, exhausted: results.length < limit, days };
}

/**
 * The nearest hit strictly beyond the shichen of `from` in direction `dir`:
 * {hit, conflict, days}. Options: sex (1), years (200), tz (machine offset at `from`).
 */
export function stepTo(pins, from, dir, opts = {}) {
  const { sex = 1, years = 200 } = opts;
  const tz = opts.tz ?? localTzOf(from);
  const r = search(pins, { from, sex, years, dir, tz, limit: 1, exclusive: true });
  return { hit: r.results[0] ?? null, conflict: r.conflict ?? null, days: r.days };
}

/** Text of the walker when stepTo ran out: it names the last year scanned. */
export function noHitMessage(from, dir, years = 200) {
  const y = from.getUTCFullYear();
  if (dir > 0) return `自此往后，至 ${Math.min(y + years, YEAR_MAX + 1) - 1} 年再无合于所钉者。`;
  return `自此往前，至 ${Math.max(y - years, YEAR_MIN - 1) + 1} 年再无合于所钉者。`;
}
