// Where the sync shadow lives in storage, and the one place that knows it.
// The head (owner, version, epoch) stays under "sync.v1"; each store's items
// live under a key of their own, "sync.v1.<store key>", which the head lists
// under `parts`. The records changed since a part was written ride in the
// head under `recent` (id → entry, null for one gone) until they outgrow a
// sixteenth of the part, which is then written again whole. A round thus
// writes what changed rather than a text of every record, which would cost
// more than the round itself. A head without `parts` is the older
// single-object form, items inside; it is read as it stands and moved apart
// at the next write.

export const SHADOW_KEY = 'sync.v1';

export const shadowPartKey = (store) => `${SHADOW_KEY}.${store}`;

// Counts the times the shadow was replaced other than by a round: a logout,
// an account change, a copy set aside or brought back. Every page of one
// origin shares the storage, so a round whose request was out meanwhile
// learns of it here, even when the head reads as it did.
export const TURN_KEY = 'sync.turn.v1';

// The changes of an exchange whose answer never came, which the service may
// have taken: {owner, mark, changes: [{store, id, data}]}. Any page's next
// round reads it, so it lives beside the shadow, and it holds only while the
// shadow is as that exchange read it (`mark`).
export const UNANSWERED_KEY = 'sync.unanswered.v1';

// The ids of local records that the shadow lacks but that the service may
// hold from another device: {owner, stores: {store key: [ids]}}. Records a
// round brought, those of a round on no version, and those the service
// dropped while they stayed here.
export const ELSEWHERE_KEY = 'sync.elsewhere.v1';

// The texts this device pushed of each record it made, in the order they
// last went, while the shadow lacks the record: {owner, stores: {store key:
// {id: [texts]}}}. Noted before a push leaves, since a body given up on can
// still land, early or late; a listed text found here is then the device's
// own push, and one not found came from elsewhere.
export const SENT_KEY = 'sync.sent.v1';

// The texts of the pushes of records this device made that went without an
// answer, kept in the same form once the shadow holds the record, for the
// last LATE_MAX records of each store: such a body can still land after the
// record was deleted, and is then deleted again.
export const LATE_KEY = 'sync.late.v1';
export const LATE_MAX = 64;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function parse(raw) {
  try {
    return JSON.parse(raw ?? 'null');
  } catch {
    return undefined;
  }
}

/** The stored head as a shadow, or null when it is absent or malformed; its items are only those kept inside it. */
export function readShadow(raw) {
  return headOf(parse(raw))?.shadow ?? null;
}

function headOf(value) {
  if (!isObject(value) || typeof value.owner !== 'string' || !Number.isSafeInteger(value.version) || !isObject(value.items)) {
    return null;
  }
  const shadow = { owner: value.owner, version: value.version };
  if (typeof value.epoch === 'string') shadow.epoch = value.epoch;
  shadow.items = value.items;
  const parts = Array.isArray(value.parts) ? value.parts.filter((s) => typeof s === 'string') : null;
  const recent = parts && isObject(value.recent) ? value.recent : {};
  return { shadow, parts, recent };
}

/** The stored shadow's owner, version and epoch, its items left unread; null when there is none. */
export function shadowHead(storage) {
  const shadow = readShadow(storage.getItem(SHADOW_KEY));
  if (!shadow) return null;
  const head = { owner: shadow.owner, version: shadow.version };
  if (shadow.epoch != null) head.epoch = shadow.epoch;
  return head;
}

export function emptyShadow(owner) {
  return { owner, version: 0, items: {} };
}

// Shadow items as maps: ids such as "__proto__" must stay plain keys.
function recordMap(records) {
  const m = new Map();
  for (const [id, entry] of Object.entries(records)) {
    if (Array.isArray(entry)) m.set(id, entry);
  }
  return m;
}

export function itemMaps(items) {
  const out = new Map();
  for (const [store, records] of Object.entries(items ?? {})) {
    if (isObject(records)) out.set(store, recordMap(records));
  }
  return out;
}

export function itemObject(maps) {
  return Object.fromEntries([...maps].map(([store, m]) => [store, Object.fromEntries(m)]));
}

// What was last read from or written to each storage: the head's and each
// part's text and what it parsed to, so that only a changed text is parsed
// again. Nothing read from here is ever changed in place.
const seen = new WeakMap();
function seenOf(storage) {
  let memo = seen.get(storage);
  if (!memo) {
    memo = { head: null, parts: new Map() };
    try {
      seen.set(storage, memo);
    } catch {
      // a storage that cannot be a key is simply read every time
    }
  }
  return memo;
}

function readPart(memo, storage, store) {
  const raw = storage.getItem(shadowPartKey(store));
  const last = memo.parts.get(store);
  if (last && last.raw === raw) return last;
  const value = raw == null ? undefined : parse(raw);
  const part = { raw, map: isObject(value) ? recordMap(value) : null };
  memo.parts.set(store, part);
  return part;
}

/**
 * The stored shadow as {owner, version, epoch, maps: store → id → entry,
 * bases: store → the part stored}, or null when there is none. A part the
 * head lists that is missing or unreadable leaves its store empty and the
 * version at 0 (`lost`): the next exchange pulls every record again and
 * pushes the store's records as new, which the service takes without copies
 * where they match, so no record is deleted for want of its shadow.
 */
export function loadShadow(storage) {
  const memo = seenOf(storage);
  const raw = storage.getItem(SHADOW_KEY);
  if (!memo.head || memo.head.raw !== raw) {
    const head = headOf(parse(raw));
    memo.head = { raw, head, maps: head && !head.parts ? itemMaps(head.shadow.items) : null, applied: new Map() };
  }
  const { head, maps, applied } = memo.head;
  if (!head) return null;
  const state = { owner: head.shadow.owner, version: head.shadow.version };
  if (head.shadow.epoch != null) state.epoch = head.shadow.epoch;
  state.maps = new Map(maps ?? []);
  state.bases = new Map();
  for (const store of head.parts ?? []) {
    const part = readPart(memo, storage, store);
    if (!part.map) {
      state.version = 0;
      state.lost = true;
      continue;
    }
    state.bases.set(store, part);
    const recent = head.recent[store];
    if (!isObject(recent)) {
      state.maps.set(store, part.map);
      continue;
    }
    // Kept so that an unchanged head and part give the same map, which the plan of changes remembers.
    const last = applied.get(store);
    if (last?.part === part) {
      state.maps.set(store, last.map);
      continue;
    }
    const m = new Map(part.map);
    for (const [id, entry] of Object.entries(recent)) {
      if (entry === null) m.delete(id);
      else if (Array.isArray(entry)) m.set(id, entry);
    }
    applied.set(store, { part, map: m, recent });
    state.maps.set(store, m);
  }
  return state;
}

const sameEntry = (a, b) => a === b || (a !== undefined && b !== undefined && a[0] === b[0] && a[1] === b[1]);

// A store's records that differ from its stored part, as id → entry or null;
// null when they are too many to ride in the head.
function recentOf(m, base) {
  if (!base) return null;
  if (m === base.map) return {};
  const limit = base.raw.length / 16;
  // No prototype: an id such as "__proto__" must stay a plain key.
  const out = Object.create(null);
  let size = 0;
  const note = (id, entry) => {
    out[id] = entry;
    size += id.length + (typeof entry?.[1] === 'string' ? entry[1].length : 0) + 16;
    return size <= limit;
  };
  for (const [id, entry] of m) {
    if (!sameEntry(entry, base.map.get(id)) && !note(id, entry)) return null;
  }
  for (const id of base.map.keys()) {
    if (!m.has(id) && !note(id, null)) return null;
  }
  return out;
}

/**
 * Writes a shadow given as maps: first each store's part that must be
 * written whole (its changes outgrew the head, or what is stored is not the
 * part it was read from), then the head, last, so that a head always names
 * parts written in full; then removes the parts it no longer names. A write
 * refused on the way leaves the stored head as it was, and takes back the
 * parts that head does not name, so that they hold no space.
 */
export function saveShadow(storage, state) {
  const before = namedParts(storage);
  const added = [];
  try {
    writeParts(storage, state, before, added);
  } catch (e) {
    for (const store of added) storage.removeItem(shadowPartKey(store));
    throw e;
  }
}

function writeParts(storage, state, before, added) {
  const memo = seenOf(storage);
  const parts = [];
  const recent = {};
  for (const [store, m] of state.maps) {
    if (m.size === 0) continue;
    const key = shadowPartKey(store);
    const stored = storage.getItem(key);
    let base = state.bases?.get(store);
    if (base && base.raw !== stored) base = null;
    // A store the round left alone keeps the changes its head already holds.
    const known = memo.head?.applied.get(store);
    const changes = known && known.map === m && known.part === base ? known.recent : recentOf(m, base);
    if (!changes) {
      const text = JSON.stringify(Object.fromEntries(m));
      if (!before.includes(store)) added.push(store);
      if (stored !== text) storage.setItem(key, text);
      base = { raw: text, map: m };
      memo.parts.set(store, base);
      state.bases?.set(store, base);
    } else if (Object.keys(changes).length > 0) {
      recent[store] = changes;
    }
    parts.push(store);
  }
  const head = { owner: state.owner, version: state.version };
  if (state.epoch != null) head.epoch = state.epoch;
  Object.assign(head, { items: {}, parts });
  if (Object.keys(recent).length > 0) head.recent = recent;
  const raw = JSON.stringify(head);
  storage.setItem(SHADOW_KEY, raw);
  added.length = 0;
  memo.head = { raw, head: headOf(head), maps: null, applied: new Map() };
  for (const [store, changes] of Object.entries(recent)) {
    memo.head.applied.set(store, { part: state.bases.get(store), map: state.maps.get(store), recent: changes });
  }
  for (const store of before) if (!parts.includes(store)) storage.removeItem(shadowPartKey(store));
  // A shadow written anew: what the service holds is known again.
  storage.removeItem(UNANSWERED_KEY);
}

// The stored head as read last when its text is unchanged.
function storedHead(storage) {
  const raw = storage.getItem(SHADOW_KEY);
  const memo = seenOf(storage);
  return memo.head && memo.head.raw === raw ? memo.head.head : headOf(parse(raw));
}

// The stores whose parts the stored head names.
function namedParts(storage) {
  return storedHead(storage)?.parts ?? [];
}

/** The whole stored shadow as {owner, version, epoch, items}, every part read in; null when there is none. */
export function storedShadow(storage) {
  const state = loadShadow(storage);
  if (!state) return null;
  const shadow = { owner: state.owner, version: state.version };
  if (state.epoch != null) shadow.epoch = state.epoch;
  shadow.items = itemObject(state.maps);
  return shadow;
}

/** Notes that the device copy changed hands: a round under way drops its answer. */
export function newTurn(storage) {
  const n = Number.parseInt(storage.getItem(TURN_KEY) ?? '', 10);
  try {
    storage.setItem(TURN_KEY, String(Number.isSafeInteger(n) ? n + 1 : 1));
  } catch {
    // a full storage: an absent turn still differs from the one a round read
    storage.removeItem(TURN_KEY);
  }
}

/**
 * What a round reads before its request and finds unchanged before it writes:
 * the stored head (owner, version, epoch) and the turn.
 */
export function shadowMark(storage) {
  const shadow = storedHead(storage)?.shadow;
  const head = shadow ? [shadow.owner, shadow.version, shadow.epoch ?? null] : null;
  return JSON.stringify([head, storage.getItem(TURN_KEY)]);
}

/** Stores a whole shadow {owner, version, epoch, items}; a round under way drops its answer. */
export function writeShadow(storage, shadow) {
  newTurn(storage);
  const state = { owner: shadow.owner, version: shadow.version };
  if (shadow.epoch != null) state.epoch = shadow.epoch;
  Object.assign(state, { maps: itemMaps(shadow.items), bases: new Map() });
  saveShadow(storage, state);
}

/**
 * Removes the shadow: the head first, so that what is left of it is never
 * read, then the parts it named and those of `stores`. A round under way
 * drops its answer.
 */
export function removeShadow(storage, stores = []) {
  newTurn(storage);
  const named = namedParts(storage);
  storage.removeItem(SHADOW_KEY);
  storage.removeItem(UNANSWERED_KEY);
  storage.removeItem(ELSEWHERE_KEY);
  storage.removeItem(SENT_KEY);
  storage.removeItem(LATE_KEY);
  for (const store of new Set([...named, ...stores])) storage.removeItem(shadowPartKey(store));
}

/** Notes that `changes` of `owner`'s exchange, sent on the shadow read as `mark`, got no answer. */
export function noteUnanswered(storage, owner, mark, changes) {
  // Another exchange noted on the same shadow stays noted beside this one.
  const earlier = unansweredOf(storage, owner, mark) ?? [];
  const all = new Map(earlier.map((c) => [`${c.store}\u0000${c.id}`, c]));
  for (const { store, id, data } of changes) all.set(`${store}\u0000${id}`, { store, id, data });
  try {
    storage.setItem(UNANSWERED_KEY, JSON.stringify({ owner, mark, changes: [...all.values()] }));
  } catch {
    // a full storage: the next round goes on without knowing
  }
}

const noted = (c) => isObject(c) && typeof c.store === 'string' && typeof c.id === 'string'
  && (c.data === null || typeof c.data === 'string');

/** The changes of `owner`'s unanswered exchange, when the shadow is still as it read it (`mark`); else null. */
export function unansweredOf(storage, owner, mark) {
  const value = parse(storage.getItem(UNANSWERED_KEY));
  if (!isObject(value) || value.owner !== owner || value.mark !== mark) return null;
  return Array.isArray(value.changes) && value.changes.every(noted) ? value.changes : null;
}


// `owner`'s stores of the list under `key` ({owner, stores}), each store's value checked by `valid`.
function ownedStores(storage, key, owner, valid) {
  const value = parse(storage.getItem(key));
  const out = new Map();
  if (!isObject(value) || value.owner !== owner || !isObject(value.stores)) return out;
  for (const [store, entry] of Object.entries(value.stores)) {
    const read = valid(entry);
    if (read) out.set(store, read);
  }
  return out;
}

// Stores `owner`'s `stores` (store → a value `size` measures) under `key`, writing only when they changed.
function writeOwned(storage, key, owner, stores, size, plain) {
  const kept = Object.fromEntries([...stores].filter(([, v]) => size(v) > 0).map(([store, v]) => [store, plain(v)]));
  const raw = Object.keys(kept).length ? JSON.stringify({ owner, stores: kept }) : null;
  if (storage.getItem(key) === raw) return;
  if (raw === null) storage.removeItem(key);
  else storage.setItem(key, raw);
}

/** `owner`'s ids of records known elsewhere though the shadow lacks them, as store → set of ids. */
export function elsewhereOf(storage, owner) {
  return ownedStores(storage, ELSEWHERE_KEY, owner, (ids) => Array.isArray(ids) && new Set(ids.filter((id) => typeof id === 'string')));
}

/** Stores `owner`'s ids known elsewhere (store → set of ids). */
export function writeElsewhere(storage, owner, ids) {
  writeOwned(storage, ELSEWHERE_KEY, owner, ids, (set) => set.size, (set) => [...set]);
}

/** The texts under `key` (SENT_KEY, LATE_KEY) of `owner`'s device, as store → id → texts in the order they last went. */
export function pushedOf(storage, key, owner) {
  return ownedStores(storage, key, owner, (records) => {
    if (!isObject(records)) return null;
    const m = new Map();
    for (const [id, texts] of Object.entries(records)) {
      if (Array.isArray(texts) && texts.length > 0 && texts.every((t) => typeof t === 'string')) m.set(id, texts);
    }
    return m;
  });
}

/** Stores texts pushed (store → id → texts) under `key`. */
export function writePushed(storage, key, owner, pushed) {
  writeOwned(storage, key, owner, pushed, (m) => m.size, (m) => Object.fromEntries(m));
}
