// The four-pillar page's state: one plain object that the controllers read and
// change, and the pure steps that fill it from storage, a record or a link.
// Nothing here touches the page.

import { clockDate as clockOfFace } from '../shared/chart-link.js';
import { parseBazi, paipan, localTzOf } from './bazi.js';
import { normalizeRecord, recordPillars } from './records.js';

export const SIDE_KEY = 'bazi.side.v1';

/**
 * A fresh state at the clock date `now` (seconds cleared by the caller):
 * `side` is the open tab ('pin' the time board, 'ming' the natal tab);
 * `board` the time board's moment, sex, offset and pins; `natal` the natal
 * chart (`ben`), its sub-tab, flow selection, last flow state, guessed birth,
 * the link it came from and the picked clash; `form` the entry form.
 */
export function createState(now) {
  return {
    side: 'pin',
    board: { when: new Date(now.getTime()), sex: 1, tz: localTzOf(now), pins: {} },
    natal: {
      ben: null,
      view: 'saved',
      flowSel: null,
      flow: null,
      guessIdx: null,
      link: null,
      linkYear: null,
      picked: null,
    },
    form: { sex: 1, how: 'birth', when: new Date(now.getTime()), tz: null },
  };
}

/** The tab a stored value opens: the old quick-clash tab now lives in 命盘. */
export function sideOf(text) {
  let v = null;
  try {
    v = JSON.parse(text);
  } catch {
    v = null;
  }
  return v === 'ming' || v === 'xc' ? 'ming' : 'pin';
}

/** The natal chart kept under bazi.benming.v1, or null. */
export function readBen(text) {
  let raw;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== 'object' || !Array.isArray(raw.pillars)) return null;
  if (!raw.pillars.every((p) => typeof p === 'string')) return null;
  const parsed = parseBazi(raw.pillars.join(' '));
  if (parsed.error) return null;
  const sex = raw.sex === 0 ? 0 : 1;
  let birth = null;
  if (raw.birth && typeof raw.birth === 'object') {
    const rec = normalizeRecord({ ...raw.birth, id: 'ben', name: '', sex, type: 'birth' });
    if (rec) birth = birthOf(rec);
  }
  return { pillars: parsed.pillars, sex, birth };
}

const birthOf = (r) => ({ year: r.year, month: r.month, day: r.day, hour: r.hour, minute: r.minute, tz: r.tz });

/** The natal chart of a saved record. */
export function benOfRecord(record) {
  const pillars = parseBazi(recordPillars(record).join(' ')).pillars;
  return { pillars, sex: record.sex, birth: record.type === 'birth' ? birthOf(record) : null };
}

/** The text kept under bazi.benming.v1 for a natal chart (readBen reads it back). */
export function keptBen(ben) {
  const kept = { pillars: ben.pillars.map((p) => p.gan + p.zhi), sex: ben.sex };
  if (ben.birth) kept.birth = ben.birth;
  return JSON.stringify(kept);
}

/** The natal chart of a deep link's normalised input; its sex may be null. */
export function benOfLink(link) {
  if (link.type === 'birth') {
    const when = clockOfFace(link.clock);
    return {
      pillars: paipan(when, link.sex, link.tz).pillars.map((p) => ({ gan: p.gan, zhi: p.zhi })),
      sex: link.sex,
      birth: { ...link.clock, tz: link.tz },
    };
  }
  return { pillars: parseBazi(link.pillars.join(' ')).pillars, sex: link.sex, birth: null };
}
