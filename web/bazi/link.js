// The deep link of the four-pillar page and the arguments of its AI tools: one
// set of parameters read into one normalised input and written back as a query.

import { YEAR_MIN, YEAR_MAX, parseBazi } from './bazi.js';
import { ToolInputError, formatClock, parseClock, parseTz, parseSex, sexKey, readLinkWith } from '../shared/chart-link.js';

const absent = (v) => v === undefined || v === null || v === '';

function flowYear(v) {
  const text = String(v);
  const y = /^\d{1,4}$/.test(text) ? Number(text) : NaN;
  if (!(y >= YEAR_MIN && y <= YEAR_MAX)) {
    throw new ToolInputError(`流年 year 须是 ${YEAR_MIN}–${YEAR_MAX} 的整数公历年（立春换年）`);
  }
  return y;
}

/** Query parameters or tool arguments → normalised input; throws ToolInputError. */
export function normalizeInput(raw = {}) {
  const sex = absent(raw.sex) ? null : parseSex(raw.sex);
  const year = absent(raw.year) ? undefined : flowYear(raw.year);
  let input;
  if (!absent(raw.time)) {
    input = { type: 'birth', clock: parseClock(raw.time), tz: parseTz(raw.tz), sex };
  } else if (!absent(raw.pillars)) {
    const parsed = parseBazi(raw.pillars);
    if (parsed.error) throw new ToolInputError(parsed.error);
    input = { type: 'pillars', pillars: parsed.pillars.map((p) => p.gan + p.zhi), sex };
  } else {
    throw new ToolInputError('须给出生时间 time（YYYY-MM-DDTHH:mm），或径给八字 pillars');
  }
  if (year !== undefined) input.year = year;
  return input;
}

/** The query text of a normalised input (without "?"). */
export function linkQuery(input) {
  const q = new URLSearchParams();
  if (input.type === 'birth') {
    q.set('time', formatClock(input.clock));
    q.set('tz', String(input.tz));
  } else {
    q.set('pillars', input.pillars.join(''));
  }
  if (input.sex === 0 || input.sex === 1) q.set('sex', sexKey(input.sex));
  if (input.year !== undefined && input.year !== null) q.set('year', String(input.year));
  return q.toString();
}

/** The normalised input of a page's query, or null for no link or a bad one. */
export function readLink(search) {
  return readLinkWith(search, (q) => Object.hasOwn(q, 'time') || Object.hasOwn(q, 'pillars'), normalizeInput);
}
