// The natal tab's flow logic: the luck of a natal chart (a typed chart borrows
// a guessed birth) and the moves of the flow rows. Pure; `flowOf` in view.js
// turns a selection into the flow state these moves read.

import { clockDate } from '../shared/calendar.js';
import { GAN, ZHI, jiaziIndex } from '../shared/ganzhi.js';
import { YEAR_MIN, VERIFIED_MIN, VERIFIED_MAX } from '../shared/solar.js';
import { localTzOf } from './bazi.js';
import { search } from './search.js';
import { dayun, dayunOrder, stepOfYear, liuri, liushi } from './dayun.js';
import { recordDate } from './records.js';
import { yearOk, firstStep } from './view.js';

const GUESS_LIMIT = 12;

export const jiaziOf = (p) => jiaziIndex(GAN.indexOf(p.gan), ZHI.indexOf(p.zhi));

// Guessed births of typed pillars, by the four jiazi. The scan covers the
// verified years only: a typed chart is almost always a living person's.
const guessCache = new Map();
export function guessesOf(pillars) {
  const key = pillars.map(jiaziOf).join(',');
  if (!guessCache.has(key)) {
    const pins = {};
    pillars.forEach((p, i) => {
      pins[`${i}g`] = p.gan;
      pins[`${i}z`] = p.zhi;
    });
    const r = search(pins, {
      from: clockDate(VERIFIED_MIN, 0, 1, 0, 0),
      years: VERIFIED_MAX - VERIFIED_MIN + 1,
      limit: GUESS_LIMIT,
    });
    guessCache.set(key, r.results.map((h) => h.when));
  }
  return guessCache.get(key);
}

/**
 * Luck of a natal chart with a sex. A typed chart takes the guessed birth
 * `guessIdx`, or when that is null or gone the last one not after the clock
 * date `now`; without any guess it has the order of its steps only.
 * Returns {luck, guessIdx}.
 */
export function luckOf(ben, guessIdx, now) {
  if (ben.birth) return { luck: dayun(recordDate(ben.birth), ben.birth.tz, ben.sex), guessIdx };
  const list = guessesOf(ben.pillars);
  if (!list.length) {
    return { luck: dayunOrder(jiaziOf(ben.pillars[0]), jiaziOf(ben.pillars[1]), ben.sex), guessIdx };
  }
  let idx = guessIdx;
  if (idx === null || idx >= list.length) {
    idx = -1;
    list.forEach((d, i) => {
      if (d.getTime() <= now.getTime()) idx = i;
    });
    if (idx < 0) idx = 0;
  }
  const when = list[idx];
  return { luck: { ...dayun(when, localTzOf(when), ben.sex), guess: { list, idx } }, guessIdx: idx };
}

/** The flow selection that opens on `year` (a link's flow year). */
export function selOfYear(luck, year) {
  return { year, month: 0, step: luck.start ? stepOfYear(luck, year) : null, day: null, hour: null };
}

// Flow moves: each takes a flow state of flowOf and a direction (1 or −1) and
// returns the new selection, or null when the row cannot move. Days and hours
// are read on the flow state's clock (`f.tz`; the machine's when absent).

const realStep = (luck, i) => {
  const s = luck.steps[i];
  return s && (s.jiazi !== null || (s.from !== null && s.from <= s.to));
};

export function moveStep(f, dir) {
  const { luck } = f;
  const sel = { ...f.sel, day: null, hour: null };
  let idx;
  if (sel.step === null || sel.step < 0) {
    if (!luck.start) idx = dir > 0 ? 0 : null;
    else idx = dir > 0 ? firstStep(luck) : luck.steps.length - 1;
  } else {
    idx = sel.step + dir;
    while (idx >= 0 && idx < luck.steps.length && !realStep(luck, idx)) idx += dir;
    if (idx < 0 || idx >= luck.steps.length) idx = null;
  }
  if (idx === null || idx < 0) return null;
  const step = luck.steps[idx];
  sel.step = idx;
  if (step.from !== null && (sel.year < step.from || sel.year > step.to)) {
    const y = Math.max(step.from, YEAR_MIN);
    if (!yearOk(y)) return null;
    sel.year = y;
  }
  return sel;
}

function withYear(f, sel, year) {
  sel.year = year;
  if (f.luck.start) sel.step = stepOfYear(f.luck, year);
  return sel;
}

export function moveYear(f, dir) {
  const y = f.sel.year + dir;
  if (!yearOk(y)) return null;
  return withYear(f, { ...f.sel, day: null, hour: null }, y);
}

export function moveMonth(f, dir) {
  let y = f.sel.year;
  let m = f.sel.month + dir;
  if (m < 0) {
    y -= 1;
    m = 11;
  } else if (m > 11) {
    y += 1;
    m = 0;
  }
  if (!yearOk(y)) return null;
  const sel = { ...f.sel, month: m, day: null, hour: null };
  return y !== f.sel.year ? withYear(f, sel, y) : sel;
}

const hasHour = (ri, i, tz) => liushi(ri.days[i], ri.from, ri.to, tz).some((h) => h.ok);

// The next day in a direction, across months; `skipSame` leaves out the jie
// day's second standing when walking days (it was just shown).
function shiftDay(f, dir, skipSame) {
  const { ri } = f;
  let i = f.day + dir;
  while (i >= 0 && i < ri.days.length && !hasHour(ri, i, f.tz)) i += dir;
  if (i >= 0 && i < ri.days.length) return { sel: { ...f.sel, day: i }, ri };
  const moved = moveMonth(f, dir);
  if (!moved) return null;
  const nri = liuri(moved.year, moved.month, f.tz);
  const left = ri.days[f.day];
  let j = dir > 0 ? 0 : nri.days.length - 1;
  const same = (d) => d.y === left.y && d.m === left.m && d.d === left.d;
  if (skipSame && same(nri.days[j])) j += dir;
  while (j >= 0 && j < nri.days.length && !hasHour(nri, j, f.tz)) j += dir;
  if (j < 0 || j >= nri.days.length) return null;
  return { sel: { ...moved, day: j }, ri: nri };
}

export function moveDay(f, dir) {
  const r = shiftDay(f, dir, true);
  if (!r) return null;
  return { ...r.sel, hour: f.hour };
}

export function moveHour(f, dir) {
  const from = f.hour ?? (dir > 0 ? -1 : 12);
  for (let i = from + dir; i >= 0 && i < 12; i += dir) {
    if (f.hours[i].ok) return { ...f.sel, day: f.day, hour: i };
  }
  const r = shiftDay(f, dir, false);
  if (!r) return null;
  const hours = liushi(r.ri.days[r.sel.day], r.ri.from, r.ri.to, f.tz);
  const oks = hours.map((h, i) => (h.ok ? i : -1)).filter((i) => i >= 0);
  return { ...r.sel, hour: dir > 0 ? oks[0] : oks[oks.length - 1] };
}

/** The moves by row kind, as the flow panel names its rows. */
export const MOVES = Object.freeze({ step: moveStep, year: moveYear, month: moveMonth, day: moveDay, hour: moveHour });
