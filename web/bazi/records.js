// Saved four-pillar charts: a birth (civil date, clock time and offset of the
// place) or four typed pillars. Pillars of a birth are charted when read, never
// stored, so a later correction of the calendar corrects old records too.
// Pure; the storage handed in is the only outside thing touched.

import { YEAR_MIN, YEAR_MAX, parseBazi, paipan } from './bazi.js';
import { clockOfCivil, civilOfClock } from '../shared/calendar.js';
import { storedRecords, writeKeepingDropped } from '../shared/record-store.js';
import { validId } from '../shared/sync.js';

export const STORAGE_KEY = 'bazi.charts.v1';
export const LEGACY_KEY = 'bazi.benming.v1';

const LEGACY_ID = 'legacy-benming-v1';
const LEGACY_NAME = '原本命';
const BIRTH_FIELDS = ['year', 'month', 'day', 'hour', 'minute'];

const isInt = Number.isInteger;
const isText = (v) => typeof v === 'string';

/** Clock date of a birth record; a day in the 1582 gap moves to 10-15. */
export function recordDate(record) {
  return clockOfCivil(record.year, record.month, record.day, record.hour, record.minute);
}

/** The four pillars of a record as two-character texts. */
export function recordPillars(record) {
  if (record.type === 'pillars') return [...record.pillars];
  return paipan(recordDate(record), record.sex, record.tz).pillars.map((p) => p.gan + p.zhi);
}

function birthOk(r) {
  if (![...BIRTH_FIELDS, 'sex', 'tz'].every((k) => isInt(r[k]))) return false;
  if (r.year < YEAR_MIN || r.year > YEAR_MAX) return false;
  if (r.month < 1 || r.month > 12 || r.day < 1) return false;
  if (r.hour < 0 || r.hour > 23 || r.minute < 0 || r.minute > 59) return false;
  if (r.tz < -720 || r.tz > 840) return false;
  // The clock date carries the wall face in its UTC fields, so the round trip
  // depends on the record alone, never on the machine's zone or its
  // daylight-saving gaps: a record synced from another zone stays valid here.
  const back = civilOfClock(recordDate(r));
  return back.y === r.year && back.m === r.month && back.d === r.day && back.h === r.hour && back.mi === r.minute;
}

/** The record in normal form (keys in order, others dropped), or null. */
export function normalizeRecord(record) {
  if (!record || typeof record !== 'object' || Array.isArray(record)) return null;
  const { id, name, sex } = record;
  if (!validId(id)) return null;
  if (!isText(name) || name.length > 20) return null;
  if (sex !== 0 && sex !== 1) return null;

  if (record.type === 'pillars') {
    const list = record.pillars;
    if (!Array.isArray(list) || list.length !== 4 || !list.every(isText)) return null;
    const parsed = parseBazi(list.join(' '));
    if (parsed.error) return null;
    return { id, name, sex, type: 'pillars', pillars: parsed.pillars.map((p) => p.gan + p.zhi) };
  }
  if (record.type !== 'birth' || !birthOk(record)) return null;
  const out = { id, name, sex, type: 'birth' };
  for (const k of BIRTH_FIELDS) out[k] = record[k];
  out.tz = record.tz;
  try {
    paipan(recordDate(out), sex, out.tz);
  } catch {
    return null;
  }
  return out;
}

function legacyRecord(storage) {
  let text;
  try {
    text = storage.getItem(LEGACY_KEY);
  } catch {
    return null;
  }
  if (text == null) return null;
  let old;
  try {
    old = JSON.parse(text);
  } catch {
    return null;
  }
  if (!old || typeof old !== 'object') return null;
  return normalizeRecord({
    id: LEGACY_ID,
    name: LEGACY_NAME,
    sex: old.sex === 0 ? 0 : 1,
    type: 'pillars',
    pillars: old.pillars,
  });
}

/** The saved records; throws when the stored text is not JSON. */
export function readRecords(storage) {
  const text = storage.getItem(STORAGE_KEY);
  if (text == null) {
    const legacy = legacyRecord(storage);
    return legacy ? [legacy] : [];
  }
  return storedRecords(text, normalizeRecord);
}

/**
 * Stores `records` as the list. Items of the stored list that reading drops
 * (say, written by a newer version) are carried over after them, and a store
 * that cannot be read is never written over: that throws instead.
 */
export function writeRecords(storage, records) {
  writeKeepingDropped(storage, STORAGE_KEY, records, normalizeRecord, '已存命盘无法读取，不覆盖');
}

/** Whether two records describe the same chart. */
export function sameRecord(a, b) {
  if (!a || !b || a.type !== b.type || a.name !== b.name || a.sex !== b.sex) return false;
  if (a.type === 'birth') return [...BIRTH_FIELDS, 'sex', 'tz'].every((k) => a[k] === b[k]);
  return a.pillars.length === b.pillars.length && a.pillars.every((p, i) => p === b.pillars[i]);
}
