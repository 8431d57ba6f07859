// The six-line page's plain state and the pure steps that decide casting and
// saving. Nothing here touches the page.

import { HEXES } from '../shared/zhouyi.js';
import { KIN } from './liuyao.js';

export const METHOD_TEXT = Object.freeze({ manual: '手工录爻', coin: '铜钱摇卦', select: '选卦起盘' });

/**
 * A fresh state with the visit's coin type: `tab` the shown tab, `method` the
 * last casting method, `manual` the six hand-entered values (null unset), the
 * tosses so far, the case on the chart (`current`) and its chart, the selected
 * line, the case awaiting deletion, the start-up read error and the hexagram
 * picker (chosen number, hits, active hit, open list, ticked moving lines).
 */
export function createState(coin) {
  return {
    coin,
    tab: 'manual',
    method: 'manual',
    manual: [null, null, null, null, null, null],
    coinValues: [],
    coinHistory: [],
    current: null,
    chart: null,
    selected: 0,
    deleting: null,
    // Saves pressed whose write is not through yet: the page makes them as it goes.
    saving: 0,
    readError: '',
    hex: { n: 1, hits: HEXES.slice(), active: 0, open: false, moving: [] },
  };
}

/** The values of a hexagram with the ticked positions moving. */
export function valuesOfHex(n, moving) {
  return HEXES[n - 1].lines.map((b, i) => (moving.includes(i) ? (b ? 9 : 6) : (b ? 7 : 8)));
}

/** "YYYY-MM-DDTHH:mm" of a clock date's face. */
export function civilText(date) {
  const p = (v, w = 2) => String(v).padStart(w, '0');
  return `${p(date.getUTCFullYear(), 4)}-${p(date.getUTCMonth() + 1)}-${p(date.getUTCDate())}T${p(date.getUTCHours())}:${p(date.getUTCMinutes())}`;
}

/**
 * The draft of an automatic or submitted cast. A re-cast of a shown draft keeps
 * its question, time of the matter, note and useful god, and its zone only while
 * the casting time is unchanged.
 */
export function draftOf({ values, time, method, previous, castUse, auto }) {
  const draft = { id: null, time, values: [...values], question: '', note: '', use: castUse, method: METHOD_TEXT[method] ?? '手工录爻' };
  if (auto && previous && previous.id === null) {
    draft.question = previous.question;
    draft.note = previous.note;
    draft.use = previous.use;
    if (previous.at) draft.at = previous.at;
    if (previous.tzMin !== undefined && previous.time === time) draft.tzMin = previous.tzMin;
  }
  return draft;
}

/** Whether the chart holds content that leaving it would lose. */
export function unsaved(current) {
  if (!current) return false;
  if (current.id === null) return true;
  return current.note !== current.savedNote || current.use !== current.savedUse;
}

/** The line selected when a case is shown: the first moving line, else the world line. */
export function firstSelected(chart) {
  return chart.moving.length ? chart.moving[0] : chart.palace.shi;
}

/** The store list after saving `record` in place (or first when new); throws when the case to replace is gone. */
export function placeRecord(list, record, inPlace) {
  if (inPlace) {
    const at = list.findIndex((r) => r.id === record.id);
    if (at < 0) throw new Error('原卦例已不存在，请另存一份。');
    return list.map((r, i) => (i === at ? record : r));
  }
  return [record, ...list];
}

export const USE_CHOICES = KIN;
