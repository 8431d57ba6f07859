// Saved Zi Wei charts: births only, charted again whenever they are shown, and
// the texts of the entry form's hidden date and time fields. Pure; the storage
// handed in is the only outside thing touched.

import { paipan } from './ziwei.js';
import { storedRecords, writeKeepingDropped } from '../shared/record-store.js';
import { validId } from '../shared/sync.js';

export const STORAGE_KEY = 'ziwei.charts.v1';

const FIELDS = ['id', 'name', 'year', 'month', 'day', 'hour', 'minute', 'gender', 'leapRule', 'ziRule'];
const SAME = FIELDS.slice(1);
const pad2 = (v) => String(v).padStart(2, '0');
const isText = (v) => typeof v === 'string';

/** The machine's local clock face of `now` as the form's {date, time} texts. */
export function localBirth(now = new Date()) {
  return {
    date: `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`,
    time: `${pad2(now.getHours())}:${pad2(now.getMinutes())}`,
  };
}

/** A record's birth fields as the form's {date, time} texts. */
export function birthValues(record) {
  return {
    date: `${record.year}-${pad2(record.month)}-${pad2(record.day)}`,
    time: `${pad2(record.hour)}:${pad2(record.minute)}`,
  };
}

/** The birth fields of the form's date and time texts, or null. */
export function birthOfValues(date, time) {
  const d = /^(\d{1,4})-(\d{1,2})-(\d{1,2})$/.exec(String(date ?? '').trim());
  const t = /^(\d{1,2}):(\d{1,2})$/.exec(String(time ?? '').trim());
  if (!d || !t) return null;
  return { year: +d[1], month: +d[2], day: +d[3], hour: +t[1], minute: +t[2] };
}

export function sameRecord(a, b) {
  if (!a || !b) return false;
  return SAME.every((k) => a[k] === b[k]);
}

/** The record with exactly its fields in order, or null when anything is wrong. */
export function normalizeRecord(record) {
  try {
    if (!record || typeof record !== 'object' || Array.isArray(record)) return null;
    const { id, name } = record;
    if (!validId(id)) return null;
    if (!isText(name) || name.length > 20) return null;
    // The engine fills a missing minute, sex or rule with its default; a stored
    // record must carry its own, or its card and its chart would disagree.
    if (FIELDS.some((k) => record[k] === undefined)) return null;
    // The engine reads the civil face alone (no local Date), so a record synced
    // from a zone whose clock skips its wall time stays valid everywhere.
    paipan(record);
    const out = {};
    for (const k of FIELDS) out[k] = record[k];
    return out;
  } catch {
    return null;
  }
}

/** The saved records; throws when the stored text is not JSON. */
export function readRecords(storage) {
  return storedRecords(storage.getItem(STORAGE_KEY), normalizeRecord);
}

/** Stores the list; a store that cannot be read is never written over (throws). */
export function writeRecords(storage, records) {
  writeKeepingDropped(storage, STORAGE_KEY, records, normalizeRecord, '已存命盘无法读取，不覆盖');
}
