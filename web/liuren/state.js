// The Da Liu Ren page's state: one plain object, and the pure steps that fill
// it from a deep link or a saved lesson and make a saved lesson of it.

import { clockDate } from '../shared/chart-link.js';
import { civilOfClock, clockOfCivil } from '../shared/calendar.js';

export const DEFAULT_OPTS = Object.freeze({ month: null, hour: null, gui: 'auto', shehai: 'depth' });

/**
 * A fresh state at the clock date `now`: the moment cast, its options, the
 * zone of a linked or reopened lesson (null: the machine's), the selected
 * earth branch (null: under the initial transmission), the saved lesson
 * under review, the open tab and the lesson awaiting deletion.
 */
export function createState(now) {
  return {
    when: new Date(now.getTime()),
    opts: { ...DEFAULT_OPTS },
    tzMin: null,
    selected: null,
    source: null,
    view: 'chart',
    deleting: null,
  };
}

/** Applies a deep link: its clock, zone, noble rule and 涉害 reading. */
export function applyLink(state, link) {
  state.when = clockDate(link.clock);
  state.tzMin = link.tz;
  state.opts = { ...state.opts, gui: link.gui, shehai: link.shehai };
  state.selected = null;
  return state;
}

/** The clock date of a saved lesson. */
export function recordWhen(record) {
  const [y, m, d, h, mi] = record.clock;
  return clockOfCivil(y, m, d, h, mi);
}

/** Opens a saved lesson for review: its moment, options and zone. */
export function applyRecord(state, record) {
  state.when = recordWhen(record);
  state.tzMin = record.tzMin;
  state.opts = { ...record.opts };
  state.source = record.id;
  state.selected = null;
  return state;
}

/** The saved lesson of the state's moment as cast (`chart`), with id, question and note. */
export function recordOf(state, chart, id, question, note) {
  const { y, m, d, h, mi } = civilOfClock(state.when);
  return {
    id,
    clock: [y, m, d, h, mi],
    tzMin: chart.tzMin,
    opts: { ...state.opts },
    question: question.trim(),
    note,
  };
}
