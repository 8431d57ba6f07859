// The Da Liu Ren deep link and the arguments of its AI tool: one reader for
// both, so that a lesson cast by the tool and the page opened from its link
// are the same lesson.

import { ToolInputError, formatClock, parseClock, parseTz } from '../shared/chart-link.js';

const NO_TIME = '须给起课时刻 time（起课地钟表上的时间，YYYY-MM-DDTHH:mm）';
const BAD_GUI = 'gui 只认 auto（依占时分昼夜）、day（昼贵）、night（夜贵）';
const BAD_SHEHAI = 'shehai 只认 depth（涉害取深浅）或 meng（取孟仲）';

const GUI = ['auto', 'day', 'night'];
const SHEHAI = ['depth', 'meng'];

// An empty gui or shehai counts as given: only a missing one takes the default.
const given = (v) => v !== undefined && v !== null;

/** Query values or tool arguments → {clock, tz, gui, shehai}; throws ToolInputError. */
export function normalizeInput(raw = {}) {
  const r = raw ?? {};
  if (!given(r.time) || r.time === '') throw new ToolInputError(NO_TIME, 'time-missing');
  const gui = given(r.gui) ? String(r.gui) : 'auto';
  if (!GUI.includes(gui)) throw new ToolInputError(BAD_GUI, 'gui');
  const shehai = given(r.shehai) ? String(r.shehai) : 'depth';
  if (!SHEHAI.includes(shehai)) throw new ToolInputError(BAD_SHEHAI, 'shehai');
  const clock = parseClock(r.time);
  const tz = parseTz(r.tz);
  return { clock, tz, gui, shehai };
}

/** The query text of a normalised input (without "?"), keys in a fixed order. */
export function linkQuery(input) {
  const q = new URLSearchParams();
  q.set('time', formatClock(input.clock));
  q.set('tz', String(input.tz));
  q.set('gui', input.gui);
  q.set('shehai', input.shehai);
  return q.toString();
}

const decode = (t) => {
  try {
    return decodeURIComponent(t);
  } catch {
    return t;
  }
};

// Form decoding, except that a "+" in the offset stays a plus: a hand-written
// link carries tz=+08:00 unencoded. A repeated key keeps its last value.
function readQuery(search) {
  const raw = Object.create(null);
  for (const part of String(search ?? '').replace(/^\?/, '').split('&')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const key = decode((eq < 0 ? part : part.slice(0, eq)).replace(/\+/g, ' '));
    const text = eq < 0 ? '' : part.slice(eq + 1);
    raw[key] = decode(key === 'tz' ? text.replace(/\+/g, '%2B') : text.replace(/\+/g, ' '));
  }
  return raw;
}

/** The normalised input of a page's query, or null for no link or a bad one. */
export function readLink(search) {
  const raw = readQuery(search);
  if (!Object.hasOwn(raw, 'time')) return null;
  try {
    return normalizeInput(raw);
  } catch (e) {
    if (e instanceof ToolInputError) return null;
    throw e;
  }
}
