// The Zi Wei deep link and the arguments of its AI tool: one set of names read
// into one normalised input, the query written back, and the record to chart.

import { ToolInputError, formatClock, parseClock, parseSex, sexKey, readLinkWith } from '../shared/chart-link.js';

const absent = (v) => v === undefined || v === null || v === '';

export function normalizeInput(raw = {}) {
  if (absent(raw.time)) throw new ToolInputError('须给出生时间 time（出生地钟表上的时间，YYYY-MM-DDTHH:mm）');
  const leap = absent(raw.leap) ? 'split' : raw.leap;
  if (leap !== 'split' && leap !== 'same') throw new ToolInputError('leap 只认 split（闰月十五分界）或 same（闰月全作本月）');
  const zi = absent(raw.zi) ? 'next' : raw.zi;
  if (zi !== 'next' && zi !== 'same') throw new ToolInputError('zi 只认 next（子初换日）或 same（子正换日）');
  const clock = parseClock(raw.time);
  const sex = parseSex(raw.sex);
  return { clock, sex, leap, zi };
}

export function linkQuery(input) {
  const q = new URLSearchParams();
  q.set('time', formatClock(input.clock));
  q.set('sex', sexKey(input.sex));
  q.set('leap', input.leap);
  q.set('zi', input.zi);
  return q.toString();
}

/** The saved-record shape (without id) that the page and the tool chart. */
export function recordOf(input) {
  const { year, month, day, hour, minute } = input.clock;
  return {
    name: '', year, month, day, hour, minute,
    gender: input.sex === 1 ? '男' : '女',
    leapRule: input.leap,
    ziRule: input.zi,
  };
}

/** The normalised input of a location query, or null for no link or a bad one. */
export function readLink(search) {
  return readLinkWith(search, (q) => Object.hasOwn(q, 'time') && Object.hasOwn(q, 'sex'), normalizeInput);
}
