// The Qi Men page's state: one plain object held in memory only (the page
// stores nothing), and the pure step that fills it from a deep link.

import { clockDate } from '../shared/chart-link.js';

/**
 * A fresh state at the clock date `now`: the moment charted, the chosen
 * palace (null: the first useful god's), the subject, the picker's span and
 * night box, the plate options, and a deep link's zone (null: the machine's).
 */
export function createState(now) {
  return {
    when: new Date(now.getTime()),
    sel: null,
    shi: '谋事',
    days: 7,
    night: false,
    opts: { jia: '时', ding: '拆补', pan: '转' },
    tzMin: null,
  };
}

/** Applies a deep link's normalised input: its moment, zone, options and subject. */
export function applyLink(state, link) {
  state.when = clockDate(link.clock);
  state.tzMin = link.tz;
  state.opts = { jia: link.jia, ding: link.ding, pan: link.pan };
  if (link.shi) state.shi = link.shi;
  state.sel = null;
  return state;
}
