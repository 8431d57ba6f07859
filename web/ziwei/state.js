// The Zi Wei page's state: one plain object that the controllers read and
// change, and the records the page makes from it. Nothing here touches the page.

import { civilOfClock } from '../shared/calendar.js';

export const CURRENT_KEY = 'ziwei.current';
export const MODE_KEY = 'ziwei.mode';

/**
 * A fresh state at the clock date `now` (seconds cleared by the caller):
 * `mode` the open tab; `chart` the chart on the board, `selected` its selected
 * palace, `timing` the chosen decade, year and month, `mark` the taiji mark
 * ({origin, palace}); `current` the record of the 排盘 tab; the 时盘 moment and
 * sex; the deep link's input; `dialog` the open dialog ('fortune', 'taiji',
 * 'intake' or null).
 */
export function createState(now) {
  return {
    mode: 'shi',
    chart: null,
    selected: null,
    timing: { decade: null, year: null, month: null },
    mark: null,
    current: null,
    shiMoment: new Date(now.getTime()),
    shiSex: '男',
    link: null,
    dialog: null,
  };
}

const recordAt = (moment, gender) => {
  const c = civilOfClock(moment);
  return { name: '', year: c.y, month: c.m, day: c.d, hour: c.h, minute: c.mi, gender, leapRule: 'split', ziRule: 'next' };
};

/** The record of the 时盘: its moment's civil face, its sex and the default rules. */
export const shiRecord = (state) => recordAt(state.shiMoment, state.shiSex);

/** A new form's record: the moment `now`, 男 and the default rules, no name. */
export const freshRecord = (now) => recordAt(now, '男');

/** The record the board shows: the 时盘's, or the 排盘's current one. */
export const chartRecord = (state) => (state.mode === 'shi' ? shiRecord(state) : state.current);

/** Whether the 排盘 shows a deep link's chart rather than a saved one. */
export const isLinked = (state) => state.current?.id === 'linked';

/** The taiji mark's palace, while the palace it was made from is still selected. */
export const markedPalace = (state) => (state.mark && state.mark.origin === state.selected ? state.mark.palace : null);
