// Saved Da Liu Ren lessons: the clock face and zone of the moment of casting
// with the options, a question and a note. The lesson itself is cast again
// when read, never stored. Pure; the storage handed in is the only outside
// thing touched.

import { YEAR_MIN, YEAR_MAX } from './liuren.js';
import { civilDayNo, civilDaysIn } from '../shared/calendar.js';
import { validId } from '../shared/sync.js';

export const KEY = 'liuren.records.v1';

const BAD_STORE = '已存课式格式不符，请保留原数据后检查。';
const BAD_WRITE = '课式资料不完整，未写入。';

const GUI = ['auto', 'day', 'night'];
const SHEHAI = ['depth', 'meng'];
const QUESTION_MAX = 80;
const NOTE_MAX = 4000;

const isInt = Number.isInteger;
const isText = (v) => typeof v === 'string';
const branchOrNull = (v) => v === null || (isInt(v) && v >= 0 && v <= 11);

function clockOk(c) {
  if (!Array.isArray(c) || c.length !== 5 || !c.every(isInt)) return false;
  const [y, m, d, h, mi] = c;
  if (y < YEAR_MIN || y > YEAR_MAX || m < 1 || m > 12) return false;
  if (d < 1 || d > civilDaysIn(y, m)) return false;
  // The ten days the 1582 reform skipped have no day number.
  if (civilDayNo(y, m, d) === null) return false;
  return h >= 0 && h <= 23 && mi >= 0 && mi <= 59;
}

function optsOk(o) {
  if (!o || typeof o !== 'object' || Array.isArray(o)) return false;
  return branchOrNull(o.month) && branchOrNull(o.hour) && GUI.includes(o.gui) && SHEHAI.includes(o.shehai);
}

/** A clean copy of a valid saved lesson (only its own fields), or null. */
export function normalizeRecord(value) {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const { id, clock, tzMin, opts, question, note } = value;
  if (!validId(id)) return null;
  if (!clockOk(clock)) return null;
  if (!isInt(tzMin) || tzMin < -840 || tzMin > 840) return null;
  if (!optsOk(opts)) return null;
  if (!isText(question) || question.length > QUESTION_MAX) return null;
  if (!isText(note) || note.length > NOTE_MAX) return null;
  return {
    id,
    clock: [...clock],
    tzMin,
    opts: { month: opts.month, hour: opts.hour, gui: opts.gui, shehai: opts.shehai },
    question,
    note,
  };
}

// The whole list normalised, or null when any item fails or an id repeats.
function normalizeList(list) {
  if (!Array.isArray(list)) return null;
  const seen = new Set();
  const out = [];
  for (const item of list) {
    const r = normalizeRecord(item);
    if (!r || seen.has(r.id)) return null;
    seen.add(r.id);
    out.push(r);
  }
  return out;
}

/** The saved lessons; throws when the stored text is no JSON or breaks a rule. */
export function readRecords(storage) {
  const text = storage.getItem(KEY);
  if (text === null || text === undefined) return [];
  const list = normalizeList(JSON.parse(text));
  if (!list) throw new Error(BAD_STORE);
  return list;
}

/** Stores the whole list, or throws and writes nothing when any lesson is bad. */
export function writeRecords(storage, records) {
  const list = normalizeList(records);
  if (!list) throw new Error(BAD_WRITE);
  storage.setItem(KEY, JSON.stringify(list));
  return list;
}

/** The list with `record` in place of the one with its id, or first. */
export function putRecord(list, record) {
  const at = list.findIndex((r) => r.id === record.id);
  if (at < 0) return [record, ...list];
  return list.map((r, i) => (i === at ? record : r));
}

/** A fresh id: the browser's random UUID, else the time and a random base-36 text. */
export function newId(crypto = globalThis.crypto, now = Date.now, random = Math.random) {
  if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  return `${now()}-${random().toString(36).slice(2)}`;
}
