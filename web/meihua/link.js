// The public deep link meihua.html?method=…&gua=…&time=… and the tool's
// arguments share one reader. The time is the clock face of the place of
// casting; no zone is applied.

import { ToolInputError, parseClock, formatClock, readLinkWith } from '../shared/chart-link.js';
import { ORDER, TRIGRAMS } from './data.js';

export const LINK_KEYS = Object.freeze(['method', 'gua', 'time']);

const MSG_GUA = 'gua 须两字，先上卦后下卦，卦名或卦象皆可，如「乾巽」「天风」';
const MSG_METHOD = 'method 只认 shi（年月日时起卦）或 xiang（象意起卦）';
const MSG_TIME = '须给起卦时刻 time（起卦地钟表上的时间，YYYY-MM-DDTHH:mm）';

const BY_CHAR = new Map(ORDER.flatMap((id) => [[TRIGRAMS[id].name, id], [TRIGRAMS[id].nature, id]]));
const empty = (v) => v === undefined || v === null || v === '';

/** The upper and lower trigram of a pair of names or images. */
export function pairOf(value) {
  let t = (empty(value) ? '' : String(value)).replace(/\s+/g, '').replace(/兌/g, '兑').replace(/離/g, '离');
  const framed = /^上(.)下(.)$/u.exec(t);
  if (framed) t = framed[1] + framed[2];
  const chars = [...t];
  const upper = BY_CHAR.get(chars[0]);
  const lower = BY_CHAR.get(chars[1]);
  if (chars.length !== 2 || !upper || !lower) throw new ToolInputError(MSG_GUA, 'gua');
  return { upper, lower };
}

export function normalizeInput(raw = {}) {
  const a = raw ?? {};
  const method = empty(a.method) ? (empty(a.gua) ? 'shi' : 'xiang') : a.method;
  if (method !== 'shi' && method !== 'xiang') throw new ToolInputError(MSG_METHOD, 'method');
  if (empty(a.time)) throw new ToolInputError(MSG_TIME, 'time-missing');
  const clock = parseClock(a.time);
  if (method === 'shi') return { method, clock };
  return { method, clock, ...pairOf(a.gua) };
}

export function linkQuery(input) {
  const pairs = [['method', input.method]];
  if (input.method === 'xiang') pairs.push(['gua', TRIGRAMS[input.upper].name + TRIGRAMS[input.lower].name]);
  pairs.push(['time', formatClock(input.clock)]);
  return new URLSearchParams(pairs).toString();
}

/** The deep link of a page query, or null when there is none or it is bad. */
export function readLink(search) {
  return readLinkWith(search, (raw) => raw.method !== undefined && raw.time !== undefined, normalizeInput);
}
