// The Da Liu Ren deep link and the arguments of its AI tool: one reader for
// both, so that a lesson cast by the tool and the page opened from its link
// are the same lesson.

import { ToolInputError, formatClock, parseClock, parseTz, readLinkWith } from '../shared/chart-link.js';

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

/** The normalised input of a page's query, or null for no link or a bad one. */
export function readLink(search) {
  return readLinkWith(search, (q) => Object.hasOwn(q, 'time'), normalizeInput);
}
