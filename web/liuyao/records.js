// The saved cases of the six-line page: one JSON list in local storage, read
// and written all or nothing, and the backup object "liuyao-v1". A case keeps
// the cast, never the computed chart.

import { clip } from '../shared/clip.js';
import { validId } from '../shared/sync.js';
import { KIN, paipan, parseCivil } from './liuyao.js';

export const KEY = 'liuyao.records.v1';
export const FORMAT = 'liuyao-v1';
export const MAX_RECORDS = 1000;

const METHODS = ['手工录爻', '铜钱摇卦', '选卦起盘', '示例'];
const MSG_LIST = '请导入六爻备份文件，一次最多 1000 条。';
const MSG_BAD = '备份含无效日期、爻值或重复编号，未导入任何记录。';
const MSG_MERGE = '合并后超过 1000 条，请先导出备份并整理卦例。';

const text = (v, max) => (typeof v === 'string' ? clip(v, max) : '');
const validTz = (v) => Number.isInteger(v) && v >= -720 && v <= 840;

function civilOk(t) {
  try {
    parseCivil(t);
    return true;
  } catch {
    return false;
  }
}

/** A clean case, or null when it cannot be cast. */
export function normalize(record) {
  if (!record || typeof record !== 'object' || Array.isArray(record)) return null;
  const { id } = record;
  if (!validId(id)) return null;
  const tzOk = validTz(record.tzMin);
  try {
    paipan(record.values, parseCivil(record.time), tzOk ? record.tzMin : undefined);
  } catch {
    return null;
  }
  const out = {
    id,
    time: record.time,
    values: [...record.values],
    question: text(record.question, 80),
    note: text(record.note, 4000),
    use: KIN.includes(record.use) ? record.use : '',
    method: METHODS.includes(record.method) ? record.method : '手工录爻',
  };
  if (typeof record.at === 'string' && civilOk(record.at)) out.at = record.at;
  if (tzOk) out.tzMin = record.tzMin;
  return out;
}

/** Cases from a stored list or a backup object; all or nothing. */
export function decode(textIn) {
  let value;
  try {
    value = JSON.parse(textIn);
  } catch {
    throw new Error(MSG_LIST);
  }
  let list = null;
  if (Array.isArray(value)) list = value;
  else if (value && typeof value === 'object' && value.format === FORMAT && Array.isArray(value.records)) list = value.records;
  if (!list || list.length > MAX_RECORDS) throw new Error(MSG_LIST);
  const ids = new Set();
  return list.map((r) => {
    const clean = normalize(r);
    if (!clean || ids.has(clean.id)) throw new Error(MSG_BAD);
    ids.add(clean.id);
    return clean;
  });
}

export function read(storage) {
  const t = storage.getItem(KEY);
  return t === null || t === undefined ? [] : decode(t);
}

/** Checks and cleans the whole list, then stores it; on failure nothing is stored. */
export function write(storage, records) {
  const clean = decode(JSON.stringify(records));
  storage.setItem(KEY, JSON.stringify(clean));
  return clean;
}

/** Appends every incoming case not already present; a taken id gets "-导入n". */
export function merge(existing, incoming) {
  const out = [...existing];
  const ids = new Set(out.map((r) => r.id));
  for (const r of incoming) {
    const same = out.find((x) => x.id === r.id);
    if (same && JSON.stringify(same) === JSON.stringify(r)) continue;
    let id = r.id;
    if (ids.has(id)) {
      const stem = clip(r.id, 80);
      let n = 1;
      while (ids.has(`${stem}-导入${n}`)) n++;
      id = `${stem}-导入${n}`;
    }
    ids.add(id);
    out.push({ ...r, id });
  }
  if (out.length > MAX_RECORDS) throw new Error(MSG_MERGE);
  return out;
}

/** The backup object of a list of cases. */
export function backupOf(records) {
  return { format: FORMAT, records };
}

/** A random UUID; a fallback of the same form when the browser lacks randomUUID. */
export function newId(cryptoObj = globalThis.crypto) {
  try {
    if (typeof cryptoObj?.randomUUID === 'function') return cryptoObj.randomUUID();
  } catch { /* falls through */ }
  const b = new Uint8Array(16);
  try {
    cryptoObj.getRandomValues(b);
  } catch {
    for (let i = 0; i < 16; i++) b[i] = Math.floor(Math.random() * 256);
  }
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}
