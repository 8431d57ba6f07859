// The Qi Men deep link and the arguments of its AI tool: one set of parameters
// read into one normalised input and written back as a query. The chart is set
// on the local clock of the place; the offset only places the solar terms.

import { ToolInputError, formatClock, parseClock, parseTz, readLinkWith } from '../shared/chart-link.js';
import { JIA, DING, PAN } from './qimen.js';
import { SHI } from './duan.js';

export const LINK_KEYS = ['time', 'tz', 'jia', 'ding', 'pan', 'shi'];

const SHI_KEYS = SHI.map((s) => s.key);
const NO_TIME = '须给起局时刻 time（起局地钟表上的时间，YYYY-MM-DDTHH:mm）';

const absent = (v) => v === undefined || v === null || v === '';

function oneOf(name, v, allowed, fallback) {
  if (absent(v)) return fallback;
  const t = String(v);
  if (!allowed.includes(t)) throw new ToolInputError(`${name} 只认 ${allowed.join('、')}`, name);
  return t;
}

/** Query parameters or tool arguments → normalised input; throws ToolInputError. */
export function normalizeInput(raw = {}) {
  if (absent(raw.time)) throw new ToolInputError(NO_TIME, 'time-missing');
  const clock = parseClock(raw.time);
  const tz = parseTz(raw.tz);
  return {
    clock,
    tz,
    jia: oneOf('jia', raw.jia, JIA, '时'),
    ding: oneOf('ding', raw.ding, DING, '拆补'),
    pan: oneOf('pan', raw.pan, PAN, '转'),
    shi: oneOf('shi', raw.shi, SHI_KEYS, null),
  };
}

/** The query text of a normalised input (without "?"). */
export function linkQuery(input) {
  const q = new URLSearchParams();
  q.set('time', formatClock(input.clock));
  q.set('tz', String(input.tz));
  q.set('jia', input.jia);
  q.set('ding', input.ding);
  q.set('pan', input.pan);
  if (input.shi) q.set('shi', input.shi);
  return q.toString();
}

/** The normalised input of a page's query, or null for no link or a bad one. */
export function readLink(search) {
  return readLinkWith(search, (q) => Object.hasOwn(q, 'time'), normalizeInput);
}
