// Saved records of accounts that are not signed in on this device. Each
// record belongs to the account that was signed in when it was saved; when
// another account signs in (or the sign-in ends) while the device copy holds
// records its account has not received, that copy is set aside here, tied to
// its account with its sync shadow, and the stores are emptied for the next
// account. Records set aside are never pushed into another account and never
// deleted unless the user says so; they come back into the stores when their
// own account signs in again, with the deletions the user made and the
// account has not yet received.
import {
  RECORD_KEYS, clearLocal, emptyShadow, freshId, readShadow, snapshot, unsynced, validId,
} from './sync.js';
import {
  removeShadow, shadowHead, storedShadow, writeElsewhere, writeShadow,
} from './sync-shadow.js';
import { deletionNotes, noteDeletion } from './deletion-notes.js';

export const ASIDE_KEY = 'sync.aside.v1';

function coded(message, code) {
  const e = new Error(message);
  e.code = code;
  return e;
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * The records set aside, as owner → {shadow, stores: key → list, gone: key →
 * ids deleted here}; entries that do not read are left out.
 */
export function readAside(storage) {
  const out = new Map();
  let value;
  try {
    value = JSON.parse(storage.getItem(ASIDE_KEY) ?? 'null');
  } catch {
    return out;
  }
  if (!isObject(value)) return out;
  for (const [owner, entry] of Object.entries(value)) {
    const shadow = isObject(entry) ? readShadow(JSON.stringify(entry.shadow ?? null)) : null;
    if (!shadow || shadow.owner !== owner || !isObject(entry.stores)) continue;
    const stores = {};
    for (const key of RECORD_KEYS) if (Array.isArray(entry.stores[key])) stores[key] = entry.stores[key];
    const gone = {};
    for (const key of RECORD_KEYS) {
      const ids = isObject(entry.gone) && Array.isArray(entry.gone[key]) ? entry.gone[key].filter(validId) : [];
      if (ids.length) gone[key] = ids;
    }
    out.set(owner, { shadow, stores, gone });
  }
  return out;
}

function writeAside(storage, aside) {
  if (aside.size === 0) {
    storage.removeItem(ASIDE_KEY);
    return;
  }
  const entries = [...aside].map(([owner, { shadow, stores, gone }]) => [
    owner, Object.keys(gone ?? {}).length ? { shadow, stores, gone } : { shadow, stores },
  ]);
  storage.setItem(ASIDE_KEY, JSON.stringify(Object.fromEntries(entries)));
}

const idOf = (el) => (isObject(el) && validId(el.id) ? el.id : null);

// The records of `extra` that `owned` lacks; `owned` keeps its ids, so a
// record of `extra` under an id `owned` uses for another record gets a fresh id.
function missingFrom(owned, extra) {
  const byId = new Map();
  for (const el of owned) if (idOf(el) !== null && !byId.has(el.id)) byId.set(el.id, JSON.stringify(el));
  const taken = new Set(byId.keys());
  for (const el of extra) if (idOf(el) !== null) taken.add(el.id);
  const out = [];
  for (const el of extra) {
    const id = idOf(el);
    if (id === null || !byId.has(id)) {
      out.push(el);
      continue;
    }
    if (byId.get(id) === JSON.stringify(el)) continue;
    const fresh = freshId(id, (candidate) => taken.has(candidate));
    taken.add(fresh);
    out.push({ ...el, id: fresh });
  }
  return out;
}

/**
 * Sets the device copy aside for `owner` (whose shadow it is, or who it is
 * tied to when it never synced) and empties the stores. A store that cannot
 * be read stays as it is. Nothing is emptied when the copy cannot be stored.
 */
export function setAside(storage, owner) {
  const shadow = storedShadow(storage);
  const snap = snapshot(storage);
  const aside = readAside(storage);
  const before = aside.get(owner);
  const stores = {};
  for (const key of RECORD_KEYS) {
    const kept = before?.stores[key];
    if (snap[key]) stores[key] = kept ? [...snap[key].list, ...missingFrom(snap[key].list, kept)] : snap[key].list;
    else if (kept) stores[key] = kept;
  }
  // A deletion the account has not received goes with the copy: without its
  // note the record would come back from the shadow.
  const own = shadow && shadow.owner === owner ? shadow : emptyShadow(owner);
  const notes = deletionNotes(storage);
  const gone = {};
  for (const key of RECORD_KEYS) {
    const ids = new Set(before?.gone[key] ?? []);
    for (const id of notes.get(key) ?? []) if (Object.hasOwn(own.items[key] ?? {}, id)) ids.add(id);
    if (ids.size) gone[key] = [...ids];
  }
  aside.set(owner, { shadow: own, stores, gone });
  try {
    writeAside(storage, aside);
  } catch {
    throw coded('这台设备的存储空间不够，没法把另一个账号的存档另放一边，只好先不同步。请腾出浏览器的存储空间后重试。', 'aside_full');
  }
  clearLocal(storage);
}

/**
 * Puts `owner`'s records back into the stores under its shadow, below the
 * records the device gained meanwhile. Waits while another copy holds the
 * stores or a store it needs cannot be read. Gives the keys rewritten.
 */
export function restoreAside(storage, owner) {
  const aside = readAside(storage);
  const entry = aside.get(owner);
  if (!entry || shadowHead(storage)) return [];
  const snap = snapshot(storage);
  const keys = RECORD_KEYS.filter((key) => entry.stores[key]?.length);
  if (keys.some((key) => !snap[key])) return [];
  const was = new Map(keys.map((key) => [key, storage.getItem(key)]));
  try {
    // The deletions first: back under their shadow without them, the records would come back.
    for (const [key, ids] of Object.entries(entry.gone)) for (const id of ids) noteDeletion(storage, key, id);
    // Records saved meanwhile are newer: they go on top, under ids of their own.
    for (const key of keys) {
      storage.setItem(key, JSON.stringify([...missingFrom(entry.stores[key], snap[key].list), ...entry.stores[key]]));
    }
    writeShadow(storage, entry.shadow);
    // Which of them this device made is not kept aside: each counts as one that may be known elsewhere.
    const elsewhere = new Map();
    for (const key of RECORD_KEYS) {
      const known = entry.shadow.items[key] ?? {};
      const ids = (entry.stores[key] ?? []).map(idOf).filter((id) => id !== null && !Object.hasOwn(known, id));
      if (ids.length) elsewhere.set(key, new Set(ids));
    }
    writeElsewhere(storage, owner, elsewhere);
  } catch {
    // Half back without their shadow, they would count as the device's own.
    for (const [key, raw] of was) {
      try {
        storage.removeItem(key);
        if (raw != null) storage.setItem(key, raw);
      } catch {
        // the copy set aside is still whole
      }
    }
    removeShadow(storage, RECORD_KEYS);
    throw coded('这台设备的存储空间不够，没法把这个账号另放一边的存档放回来。请腾出浏览器的存储空间后重试。', 'aside_full');
  }
  aside.delete(owner);
  writeAside(storage, aside);
  return keys;
}

/**
 * Makes the device copy that of `owner`, the signed-in account (null when
 * signed out): another account's copy is set aside when it holds records that
 * account lacks, else emptied (it is all on the service); when signed out, a
 * copy that is all on the service stays. Then `owner`'s records set aside
 * come back. Gives the keys rewritten.
 */
export function settleOwner(storage, owner) {
  const shadow = shadowHead(storage);
  const changed = new Set();
  if (shadow && shadow.owner !== owner) {
    const left = unsynced(storage, shadow.owner);
    if (left > 0) setAside(storage, shadow.owner);
    else if (owner != null) clearLocal(storage);
    if (left > 0 || owner != null) for (const key of RECORD_KEYS) changed.add(key);
  }
  if (owner != null) for (const key of restoreAside(storage, owner)) changed.add(key);
  return RECORD_KEYS.filter((key) => changed.has(key));
}

/** Per store, how many records set aside for accounts other than `owner` their accounts have not received. */
export function asideCounts(storage, owner) {
  const counts = {};
  for (const [who, entry] of readAside(storage)) {
    if (who === owner) continue;
    for (const key of RECORD_KEYS) {
      const known = entry.shadow.items[key] ?? {};
      const seen = new Set();
      for (const el of entry.stores[key] ?? []) {
        const id = idOf(el);
        if (id === null || seen.has(id)) continue;
        seen.add(id);
        const entryOf = Object.hasOwn(known, id) ? known[id] : null;
        if (!Array.isArray(entryOf) || entryOf[1] !== JSON.stringify(el)) counts[key] = (counts[key] ?? 0) + 1;
      }
    }
  }
  return counts;
}

/** Deletes, on the user's word, what is set aside for accounts other than `owner`. */
export function dropAside(storage, owner) {
  const aside = readAside(storage);
  for (const who of [...aside.keys()]) if (who !== owner) aside.delete(who);
  writeAside(storage, aside);
}
