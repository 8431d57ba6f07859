// The case journal: the user's saved casts as one JSON list in local storage,
// read all or nothing; only a case that cannot be cast here is left out of the
// list, and kept in the store. A case keeps how the cast was made (method, trigrams,
// clock), never the computed chart. Every date check runs on plain calendar
// arithmetic, so a case written in another time zone reads the same here.

import { TRIGRAMS } from './data.js';
import { daysIn, validClock, chartOfStored } from './chart-state.js';
import { VERIFIED_MIN, VERIFIED_MAX } from '../shared/solar.js';
import { validId } from '../shared/sync.js';
import { writeKeepingDropped } from '../shared/record-store.js';

export const KEY = 'meihua.cases.v1';
export const NAME_MAX = 40;
export const EVENT_MAX = 4000;

const MSG_READ = '已存卦例格式不符，请保留原数据后检查。';
const MSG_WRITE = '卦例资料不完整，未写入。';

const isInt = Number.isInteger;
const isTrigram = (id) => typeof id === 'string' && Object.hasOwn(TRIGRAMS, id);

function validTime(t) {
  if (!Array.isArray(t) || t.length !== 5 || !t.every(isInt)) return false;
  const [y, m, d, h, mi] = t;
  return y >= VERIFIED_MIN && y <= VERIFIED_MAX && m >= 1 && m <= 12 && d >= 1 && d <= daysIn(y, m)
    && h >= 0 && h <= 23 && mi >= 0 && mi <= 59;
}

const plainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** A clean case record, or null when a rule fails. */
export function normalizeRecord(r) {
  if (!plainObject(r)) return null;
  const { id, name = '', event = '', time, mode, chart } = r;
  if (!validId(id)) return null;
  if (typeof name !== 'string' || typeof event !== 'string') return null;
  const n = name.trim();
  const e = event.trim();
  if (n.length > NAME_MAX || e.length > EVENT_MAX) return null;
  if (!validTime(time)) return null;
  if (mode !== 'xiang' && mode !== 'shi') return null;
  if (!plainObject(chart) || !isTrigram(chart.upper) || !isTrigram(chart.lower)) return null;
  const ok = mode === 'shi' ? validClock(chart.clock, VERIFIED_MIN, VERIFIED_MAX) : validClock(chart.clock);
  if (!ok) return null;
  return {
    id,
    name: n,
    event: e,
    time: [...time],
    mode,
    chart: { upper: chart.upper, lower: chart.lower, clock: [...chart.clock] },
  };
}

function cleanAll(list, message) {
  if (!Array.isArray(list)) throw new Error(message);
  const ids = new Set();
  return list.map((r) => {
    const clean = normalizeRecord(r);
    if (!clean || ids.has(clean.id)) throw new Error(message);
    ids.add(clean.id);
    return clean;
  });
}

// Whether a clean case casts here: one from an import or another device may
// hold a clock past the dates this calendar can place.
function castable(c) {
  try {
    chartOfStored(c.chart, c.mode);
    return true;
  } catch {
    return false;
  }
}

// A stored case as the journal lists it, or null for one it leaves out.
function listed(r) {
  const clean = normalizeRecord(r);
  return clean && castable(clean) ? clean : null;
}

/**
 * The journal's clean records, without the cases that cannot be cast (they
 * stay in the store); throws rather than drop anything it cannot read.
 */
export function readRecords(storage) {
  const text = storage.getItem(KEY);
  if (text === null || text === undefined) return [];
  return cleanAll(JSON.parse(text), MSG_READ).filter(castable);
}

/**
 * Writes the whole journal after checking every record, the stored cases that
 * reading leaves out kept after them; nothing is written on a refusal.
 */
export function writeRecords(storage, records) {
  const clean = cleanAll(records, MSG_WRITE);
  writeKeepingDropped(storage, KEY, clean, listed, MSG_READ);
  return clean;
}

const TIME_RE = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/;

/** The five-field time of a date-and-time field's value, or null. */
export function parseTime(value) {
  const m = TIME_RE.exec(String(value ?? ''));
  if (!m) return null;
  const t = m.slice(1).map(Number);
  return validTime(t) ? t : null;
}

const p2 = (n) => String(n).padStart(2, '0');

export function timeValue([y, m, d, h, mi]) {
  return `${String(y).padStart(4, '0')}-${p2(m)}-${p2(d)}T${p2(h)}:${p2(mi)}`;
}

export function timeSay([y, m, d, h, mi]) {
  return `${y}年${m}月${d}日 ${p2(h)}:${p2(mi)}`;
}

/** The five-field time of a clock date. */
export function timeOf(date) {
  return [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(), date.getUTCHours(), date.getUTCMinutes()];
}

function compareTime(a, b) {
  for (let i = 0; i < 5; i++) if (a[i] !== b[i]) return b[i] - a[i];
  return 0;
}

/** Latest time first; equal times keep their order. */
export function sortRecords(list) {
  return [...list].sort((a, b) => compareTime(a.time, b.time));
}
