// Saved-record sync: aligns the five local record stores with the signed-in
// account on the service, record by record, one exchange at a time. A shadow
// (kept by sync-shadow.js) remembers each record's version and JSON text as it
// last agreed with the service. The same rules (keys, limits, ids, forms of
// sealed texts and digests) are the service's. Touches only the storage and
// the functions handed in.
import { clip } from './clip.js';
import {
  LATE_KEY, LATE_MAX, SENT_KEY, elsewhereOf, itemMaps, itemObject, loadShadow, newTurn, noteUnanswered, pushedOf, removeShadow,
  saveShadow, shadowHead, shadowMark, unansweredOf, writeElsewhere, writePushed,
} from './sync-shadow.js';
import { deletionNotes, dropNotes, noteDeletion } from './deletion-notes.js';

export {
  SHADOW_KEY, UNANSWERED_KEY, emptyShadow, newTurn, readShadow, shadowHead, shadowMark, shadowPartKey, storedShadow, writeShadow,
} from './sync-shadow.js';

export const RECORD_KEYS = Object.freeze(['meihua.cases.v1', 'liuyao.records.v1', 'liuren.records.v1', 'bazi.charts.v1', 'ziwei.charts.v1']);
export const RECORD_LABELS = Object.freeze({
  'meihua.cases.v1': '梅花卦例',
  'liuyao.records.v1': '六爻卦例',
  'liuren.records.v1': '六壬课式',
  'bazi.charts.v1': '八字命盘',
  'ziwei.charts.v1': '紫微命盘',
});
export const RECORD_MAX = 1000;
export const ID_MAX = 100;
export const RECORD_BYTES = 65536;
export const BATCH = 200;
// Most bytes of one exchange's body (and of one staging request), so that a
// large store moves in pieces that each pass a slow line within the time
// limits of the page and of the program's forwarding; one record larger than
// that goes alone.
export const BATCH_BYTES = 256 * 1024;
export const SEALED_MAX = 262184;

// The most bytes of one exchange's body, learnt from how the line carried the
// last ones: an exchange goes within the shortest limit it meets (the
// program's forwarding gives the whole exchange, up and down, LINE_MS), and
// its answer repeats what it pushed, so a line that took the push could still
// fail to bring the answer, and every later ask would bring the same answer
// again. A device starts small; an answer that came well within the limit
// lets the next exchange carry twice as much, one that came late or not at
// all halves it. Never below LEAST_BYTES, so that it always grows back; one
// record larger than the bound still goes alone.
export const PIECE_KEY = 'sync.piece.v1';
const LINE_MS = 15000;
const START_BYTES = 32 * 1024;
const LEAST_BYTES = 8 * 1024;

const boundPiece = (bytes) => Math.min(BATCH_BYTES, Math.max(LEAST_BYTES, Math.floor(bytes)));

function pieceBytes(storage) {
  const n = Number(storage.getItem(PIECE_KEY) ?? START_BYTES);
  return Number.isFinite(n) ? boundPiece(n) : START_BYTES;
}

function setPieceBytes(storage, bytes) {
  const next = boundPiece(bytes);
  if (next === pieceBytes(storage)) return;
  try {
    storage.setItem(PIECE_KEY, String(next));
  } catch {
    // a full storage: the exchanges keep the bound they had
  }
}

/**
 * The bound after an exchange that pushed `sent` bytes under the bound
 * `bound` and was answered after `ms` (null: no answer came). Only a piece
 * that filled at least half the bound shows what a larger one would take.
 */
function nextPiece(bound, sent, ms) {
  if (ms == null || ms > LINE_MS / 2) return boundPiece(Math.min(bound, sent) / 2);
  if (ms <= LINE_MS / 4 && sent * 2 >= bound) return boundPiece(Math.max(bound, sent) * 2);
  return bound;
}

function coded(message, code) {
  const e = new Error(message);
  if (code) e.code = code;
  return e;
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export function validId(id) {
  return typeof id === 'string' && id.length >= 1 && id.length <= ID_MAX;
}

/** The id of a conflict copy: the id's first 96 code units, "~" and the first free number from 2. */
export function freshId(id, taken) {
  const prefix = String(id).slice(0, ID_MAX - 4);
  for (let k = 2; ; k++) {
    const candidate = `${prefix}~${k}`;
    if (!taken(candidate)) return candidate;
  }
}

export function validData(id, data) {
  if (typeof data !== 'string' || data.length > RECORD_BYTES) return false;
  let value;
  try {
    value = JSON.parse(data);
  } catch {
    return false;
  }
  return isObject(value) && value.id === id;
}

const B64_FORM = /^[A-Za-z0-9+/]+=*$/;

export function validSealed(s) {
  return typeof s === 'string' && s.length > 40 && s.length <= SEALED_MAX && B64_FORM.test(s);
}

export function validDigest(s) {
  return typeof s === 'string' && /^[A-Za-z0-9+/]{43}=$/.test(s);
}

function e2eOnError() {
  return coded('这个账号的存档已端到端加密。', 'e2e_on');
}

export function lockedError() {
  return coded('存档已端到端加密，请在账号里输口令解锁。', 'locked');
}

// What was last read from each storage: a store's text and what it parsed
// to. A round then parses and serialises only the stores whose text changed
// since. Nothing read from here is ever changed in place.
const seen = new WeakMap();
function seenOf(storage) {
  let memo = seen.get(storage);
  if (!memo) {
    memo = { stores: new Map() };
    try {
      seen.set(storage, memo);
    } catch {
      // a storage that cannot be a key is simply read every time
    }
  }
  return memo;
}

function readStore(raw) {
  let list;
  try {
    list = raw == null || raw === '' ? [] : JSON.parse(raw);
  } catch {
    list = null;
  }
  if (!Array.isArray(list)) return null;
  const map = new Map();
  for (const el of list) {
    if (isObject(el) && validId(el.id) && !map.has(el.id)) map.set(el.id, JSON.stringify(el));
  }
  return { list, map };
}

/** Each record store: null when unreadable, else its parsed array and id → record JSON text. */
export function snapshot(storage) {
  const memo = seenOf(storage);
  const snap = {};
  for (const key of RECORD_KEYS) {
    let raw;
    try {
      raw = storage.getItem(key);
    } catch {
      snap[key] = null;
      continue;
    }
    const last = memo.stores.get(key);
    if (last && last.raw === raw) {
      snap[key] = last.store;
      continue;
    }
    snap[key] = readStore(raw);
    memo.stores.set(key, { raw, store: snap[key] });
  }
  return snap;
}

const emptyState = (owner) => ({ owner, version: 0, maps: new Map(), bases: new Map() });

export function hasRecords(snap) {
  return RECORD_KEYS.some((key) => snap[key] && snap[key].map.size > 0);
}

// A store's shadow when it has none, and a store without deletion notes; never changed.
const EMPTY = new Map();
const NONE = new Set();
const NO_NOTES = new Map();
// Each snapshot store's changes against the shadow map they were planned on.
const planned = new WeakMap();

// Pending changes, and the records the service would refuse: longer than
// RECORD_BYTES, or new ones past RECORD_MAX in their store. Those stay local
// and unsent, so that they cannot block every other record. A record of the
// shadow missing here is a deletion only when a user's deletion is noted
// (`notes`, store → ids): another page may have written the store from a read
// that lacked it, and then the next merge puts it back.
function plan(snap, shadow, notes = NO_NOTES) {
  const items = shadow.maps ?? itemMaps(shadow.items);
  const pending = [];
  const skipped = [];
  for (const store of RECORD_KEYS) {
    const s = snap[store];
    if (!s) continue;
    const known = items.get(store) ?? EMPTY;
    const gone = notes.get(store) ?? NONE;
    const goneText = [...gone].join('\u0000');
    // A store, its shadow and its notes all as they were at the last plan: the same changes.
    const last = planned.get(s);
    if (last && last.known === known && last.goneText === goneText) {
      for (const c of last.pending) pending.push(c);
      for (const c of last.skipped) skipped.push(c);
      continue;
    }
    const from = [pending.length, skipped.length];
    let held = 0;
    for (const id of known.keys()) if (s.map.has(id)) held++;
    for (const [id, data] of s.map) {
      const entry = known.get(id);
      if (entry && entry[1] === data) continue;
      if (data.length > RECORD_BYTES) {
        skipped.push({ store, id, reason: 'size' });
        continue;
      }
      if (!entry) {
        if (held >= RECORD_MAX) {
          skipped.push({ store, id, reason: 'count' });
          continue;
        }
        held++;
      }
      pending.push({ store, id, data, base: entry ? entry[0] : 0 });
    }
    for (const [id, entry] of known) {
      if (!s.map.has(id) && gone.has(id)) pending.push({ store, id, data: null, base: entry[0] });
    }
    planned.set(s, { known, goneText, pending: pending.slice(from[0]), skipped: skipped.slice(from[1]) });
  }
  return { pending, skipped };
}

export function pendingChanges(snap, shadow, notes = NO_NOTES) {
  return plan(snap, shadow, notes).pending;
}

// The changes of one exchange: at most BATCH, and no more new records of a
// store than the service can take on top of what it holds by the shadow. The
// store's deletions in the same exchange are not counted off, as a service
// may apply them last; so when a store's new records do not fit, its
// deletions go first and those records wait for a later exchange. With
// `holdNew` no new record goes: the exchange brings what the service holds
// beyond the shadow, which another device may have filled. The exchange's
// body stays within `bytes`.
function batchOf(pending, shadow, holdNew, e2e, bytes) {
  const items = shadow.maps ?? itemMaps(shadow.items);
  const known = (store) => items.get(store) ?? EMPTY;
  const isNew = (c) => c.data !== null && !known(c.store).has(c.id);
  const fresh = new Map();
  for (const c of pending) if (isNew(c)) fresh.set(c.store, (fresh.get(c.store) ?? 0) + 1);
  const room = new Map(RECORD_KEYS.map((store) => [store, RECORD_MAX - known(store).size]));
  const order = [];
  for (const store of RECORD_KEYS) {
    const changes = pending.filter((c) => c.store === store);
    if ((fresh.get(store) ?? 0) > room.get(store)) {
      order.push(...changes.filter((c) => c.data === null), ...changes.filter((c) => c.data !== null));
    } else {
      order.push(...changes);
    }
  }
  const sent = [];
  for (const c of order) {
    if (sent.length === BATCH) break;
    if (isNew(c)) {
      if (holdNew || room.get(c.store) <= 0) continue;
      room.set(c.store, room.get(c.store) - 1);
    }
    sent.push(c);
  }
  return fitting(sent, (c) => wireBytes(c, e2e), bytes);
}

// The changes of `items`, in order, that go together within `limit` bytes.
// One that does not fit waits while others do, so that a record too large
// for the line holds back no other; when none fits, the smallest goes alone.
function fitting(items, bytesOf, limit) {
  const out = [];
  let bytes = FRAME_BYTES;
  let smallest = null;
  for (const item of items) {
    const size = bytesOf(item) + 1;
    if (bytes + size <= limit) {
      out.push(item);
      bytes += size;
    } else if (!smallest || size < smallest.size) {
      smallest = { item, size };
    }
  }
  if (out.length === 0 && smallest) out.push(smallest.item);
  return out;
}

/** What to tell the user about records left out of the sync; a record with a `name` is named. */
export function leftOutText(skipped) {
  const parts = [];
  for (const store of RECORD_KEYS) {
    const big = skipped.filter((s) => s.store === store && s.reason === 'size');
    const named = big.filter((s) => s.name).map((s) => `「${s.name}」`).join('');
    const others = big.length - big.filter((s) => s.name).length;
    const count = skipped.filter((s) => s.store === store && s.reason === 'count').length;
    if (named) parts.push(`${RECORD_LABELS[store]}${named}${others ? `和另 ${others} 条` : ''}太大（超过 ${RECORD_BYTES} 字），没有同步`);
    else if (others) parts.push(`${RECORD_LABELS[store]}里有 ${others} 条太大（超过 ${RECORD_BYTES} 字），没有同步`);
    if (count) parts.push(`${RECORD_LABELS[store]}超过 ${RECORD_MAX} 条，多出的 ${count} 条没有同步`);
  }
  return parts.length ? `${parts.join('；')}。这些存档仍留在这台设备上。` : '';
}

// Bytes of a text in UTF-8.
function utf8Length(text) {
  let n = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x800) n += 2;
    else if (c >= 0x80) n += 1;
  }
  return n;
}

// The length of a record's sealed text: base64 of its UTF-8 bytes and the
// 29 bytes of format byte, vector and tag (as in SEALED_MAX). Surrogate
// pairs count 6 bytes here against 4 sent: never under.
const sealedLength = (data) => 4 * Math.ceil((utf8Length(data) + 29) / 3);
const DIGEST_LENGTH = 44;

// The bytes a change takes in an exchange's body, sealed where it will be.
function wireBytes(c, e2e) {
  if (c.data === null || !e2e) return utf8Length(JSON.stringify({ store: c.store, id: c.id, data: c.data, base: c.base }));
  const frame = utf8Length(JSON.stringify({ store: c.store, id: c.id, base: c.base, sealed: '', digest: '' }));
  return frame + sealedLength(c.data) + DIGEST_LENGTH;
}

// Room in a body for what surrounds its list (since, epoch).
const FRAME_BYTES = 1024;

/** `items` in order, cut into requests of at most BATCH items and `limit` bytes; an item larger than that goes alone. */
export function inPieces(items, bytesOf, limit = BATCH_BYTES) {
  const pieces = [];
  let piece = [];
  let bytes = FRAME_BYTES;
  for (const item of items) {
    const size = bytesOf(item) + 1;
    if (piece.length === BATCH || (piece.length > 0 && bytes + size > limit)) {
      pieces.push(piece);
      piece = [];
      bytes = FRAME_BYTES;
    }
    piece.push(item);
    bytes += size;
  }
  if (piece.length > 0) pieces.push(piece);
  return pieces;
}

const pairKey = (store, id) => `${store}\u0000${id}`;

/** Merges a reply into the local stores: the arrays to rewrite and the new shadow. */
export function applySync({ snap, shadow, sent, result, notes = NO_NOTES }) {
  const { lists, next } = merge({ snap, shadow: { ...shadow, maps: itemMaps(shadow.items) }, sent, result, notes });
  const out = { owner: next.owner, version: next.version };
  if (next.epoch != null) out.epoch = next.epoch;
  out.items = itemObject(next.maps);
  return { lists, shadow: out };
}

// The merge over a shadow whose items are maps. A store's map is copied
// before its first change, so the shadow handed in stays as it was, and the
// stored parts are handed on, so that the next write knows what changed. A
// record missing here without a deletion note counts as this device last had
// it, and is put back.
// `unanswered` holds the changes of an earlier exchange whose answer never
// came. One counts as sent here (so that the service's copy of the device's
// own change is not taken for a change from elsewhere) only where the reply
// shows the service holding the text sent, under its id or as a conflict
// copy, or the deletion. Where it holds another text, the change was never
// taken, or another device changed the record after it: the device cannot
// tell which, so its text stays as an unsent edit on the version it was made
// on, and meets the other text as a conflict (a copy) rather than drop either.
// A record this device made is told by the texts it pushed of it (`pushed`,
// and `late` once deleted, see ownPushes), whichever push landed.
// A change made here while a push of the record met another device's text is
// a change of the text sent, not of that other text: where the reply shows
// the text sent in a copy, the change goes with the copy (the record takes
// the other device's text), and elsewhere it keeps the version the push was
// made on. `notes` gives the deletions to note and those to let go.
function merge({
  snap, shadow, sent, result, notes = NO_NOTES, unanswered = [], pushed = EMPTY, late = EMPTY,
}) {
  const items = new Map(shadow.maps);
  const own = new Set();
  const changing = (store) => {
    if (!own.has(store)) {
      own.add(store);
      items.set(store, new Map(items.get(store) ?? []));
    }
    return items.get(store);
  };
  const records = [...(result.records ?? [])];
  const listed = new Set(records.map((r) => pairKey(r.store, r.id)));
  if (result.full === true) {
    const gone = new Map();
    for (const [store, m] of items) for (const id of m.keys()) gone.set(pairKey(store, id), { store, id });
    for (const c of sent) gone.set(pairKey(c.store, c.id), { store: c.store, id: c.id });
    for (const [k, { store, id }] of gone) {
      if (!listed.has(k)) records.push({ store, id, version: result.version, deleted: true, data: null });
    }
  }
  const byPair = new Map(records.map((r) => [pairKey(r.store, r.id), r]));
  const isNoted = (store, id) => (notes.get(store) ?? NONE).has(id);
  const taken = unanswered.filter((c) => heldAsSent(c, byPair, records, items));
  // A change taken though the reply does not list its record was taken as a
  // copy: the service still holds the record as the shadow has it, unchanged
  // since the version the exchange read, so the record takes that text back.
  for (const c of taken) {
    const pair = pairKey(c.store, c.id);
    const entry = items.get(c.store)?.get(c.id);
    if (byPair.has(pair) || !entry) continue;
    const rec = { store: c.store, id: c.id, version: shadow.version, deleted: false, data: entry[1] };
    records.push(rec);
    byPair.set(pair, rec);
  }
  const landed = ownPushes(records, pushed, late, items, snap, isNoted);
  const sentBy = new Map([...landed, ...taken, ...sent].map((c) => [pairKey(c.store, c.id), c]));
  // The record's text here now; one missing without a note counts as `before`.
  const localOf = (store, id, before) => {
    const s = snap[store];
    return s.map.has(id) || isNoted(store, id) ? s.map.get(id) : before;
  };
  const { moved, movedTo } = movesToCopies(sentBy, byPair, records, items, snap, localOf);
  const noteNow = [];
  const letGo = [];
  const edits = new Map();
  let unsent = false;
  const edit = (store, id, wanted) => {
    if (!edits.has(store)) edits.set(store, new Map());
    edits.get(store).set(id, wanted);
  };
  for (const rec of records) {
    const s = RECORD_KEYS.includes(rec.store) ? snap[rec.store] : null;
    if (!s) continue;
    if (rec.deleted !== true && !(typeof rec.data === 'string' && parsesToObject(rec.data))) continue;
    const pair = pairKey(rec.store, rec.id);
    const c = sentBy.get(pair);
    const m = items.get(rec.store) ?? EMPTY;
    const wanted = rec.deleted === true ? undefined : rec.data;
    if (moved.has(pair)) {
      // The change made here went with the copy: the record is the other device's.
      if (s.map.get(rec.id) !== wanted) edit(rec.store, rec.id, wanted);
      if (isNoted(rec.store, rec.id)) letGo.push(pair);
    } else if (movedTo.has(pair)) {
      // The copy holds the text sent; the change made here on that text is the copy's.
      const change = movedTo.get(pair);
      if (change === undefined) noteNow.push({ store: rec.store, id: rec.id });
      else edit(rec.store, rec.id, change);
    } else {
      const before = c ? (c.data ?? undefined) : m.get(rec.id)?.[1];
      const local = localOf(rec.store, rec.id, before);
      if (local === before) {
        if (wanted !== local) edit(rec.store, rec.id, wanted);
      } else if (local !== wanted) {
        // A change made here that the service lacks goes in the next exchange, at once.
        unsent = true;
        if (!c || !holdsSent(rec, c)) {
          // The device holds an edit the service does not have: its base stays
          // the version that edit was made on, so pushing it later meets the
          // other device's version as a conflict (a copy) rather than
          // overwriting it. The text follows the service's, since staging
          // seals the shadow as what the service holds.
          const base = m.get(rec.id)?.[0] ?? 0;
          if (rec.deleted === true) changing(rec.store).delete(rec.id);
          else changing(rec.store).set(rec.id, [base, rec.data]);
          continue;
        }
      }
    }
    if (rec.deleted === true) changing(rec.store).delete(rec.id);
    else changing(rec.store).set(rec.id, [rec.version, rec.data]);
  }
  // What vanished here without a note comes back as the service holds it.
  const noting = new Set(noteNow.map((n) => pairKey(n.store, n.id)));
  for (const store of RECORD_KEYS) {
    const s = snap[store];
    if (!s) continue;
    const gone = notes.get(store) ?? NONE;
    for (const [id, entry] of items.get(store) ?? EMPTY) {
      if (s.map.has(id) || gone.has(id) || noting.has(pairKey(store, id)) || edits.get(store)?.has(id)) continue;
      edit(store, id, entry[1]);
    }
  }
  const lists = {};
  for (const [store, storeEdits] of edits) {
    const rest = new Map(storeEdits);
    const kept = [];
    // A deletion takes every copy of its id: a hidden second copy would come back.
    const gone = new Set([...storeEdits].filter(([, w]) => w === undefined).map(([id]) => id));
    for (const el of snap[store].list) {
      if (isObject(el) && gone.has(el.id)) continue;
      if (isObject(el) && validId(el.id) && rest.has(el.id)) {
        const w = rest.get(el.id);
        rest.delete(el.id);
        if (w !== undefined) kept.push(JSON.parse(w));
        continue;
      }
      kept.push(el);
    }
    const added = [...rest.values()].filter((w) => w !== undefined).map((w) => JSON.parse(w));
    lists[store] = [...added, ...kept];
  }
  const next = { owner: shadow.owner, version: result.version };
  const epoch = result.epoch ?? shadow.epoch;
  if (epoch != null) next.epoch = epoch;
  Object.assign(next, { maps: items, bases: new Map(shadow.bases ?? []) });
  return {
    lists, next, notes: { add: noteNow, drop: new Set(letGo) }, unsent,
  };
}

// Whether the reply record `rec` shows the service holding what `c` sent under its id.
function holdsSent(rec, c) {
  return c.data === null ? rec.deleted === true : rec.deleted !== true && rec.data === c.data;
}

// Changes made here on a text sent that the reply shows in a conflict copy,
// the service holding another device's text under the record's id: the
// change made meanwhile (an edit, or a deletion) belongs to the copy.
// `moved` holds the records left to the other device's text, `movedTo` the
// copies with what they get (undefined: deleted).
function movesToCopies(sentBy, byPair, records, items, snap, localOf) {
  const moved = new Set();
  const movedTo = new Map();
  for (const [pair, c] of sentBy) {
    if (c.data === null || !RECORD_KEYS.includes(c.store) || !snap[c.store]) continue;
    const rec = byPair.get(pair);
    if (!rec || holdsSent(rec, c)) continue;
    const local = localOf(c.store, c.id, c.data);
    if (local === c.data) continue;
    const copy = copyHolding(c, records, items);
    if (!copy || snap[c.store].map.has(copy.id)) continue;
    moved.add(pair);
    movedTo.set(pairKey(copy.store, copy.id), local === undefined ? undefined : JSON.stringify({ ...JSON.parse(local), id: copy.id }));
  }
  return { moved, movedTo };
}

// Whether the reply shows the service holding what the change `c` sent: the
// deletion, the text under its id, or the text as a conflict copy new to
// the shadow (the service names the copy inside it, nothing else changed).
function heldAsSent(c, byPair, records, items) {
  const here = byPair.get(pairKey(c.store, c.id));
  if (here && holdsSent(here, c)) return true;
  return c.data !== null && copyHolding(c, records, items) !== null;
}

// The reply's conflict copy, new to the shadow, that holds the text `c` sent; null when none does.
function copyHolding(c, records, items) {
  let sentValue;
  try {
    sentValue = JSON.parse(c.data);
  } catch {
    return null;
  }
  const known = items.get(c.store) ?? EMPTY;
  const copyOf = `${String(c.id).slice(0, ID_MAX - 4)}~`;
  return records.find((r) => r.store === c.store && r.id.startsWith(copyOf) && r.deleted !== true && !known.has(r.id)
    && typeof r.data === 'string' && r.data === JSON.stringify({ ...sentValue, id: r.id })) ?? null;
}

// The records of the reply that this device made and the shadow lacks, as
// the changes they stand for: `pushed` holds the texts it pushed of each.
// Nothing but its own pushes can have put such a record on the service, and
// each went on no version, so the first to land holds the id. A listed text
// it pushed is its own push landing, early or late: the record stands as
// sent, and a change made here since goes on it; but where that text went
// before another that is here now, the later one may have landed first and
// the listed text come back from elsewhere, so both stay (a deletion made
// here still stands). A text it never pushed, or a deletion, came from
// elsewhere after its push: it follows where every text pushed is the one
// here, and otherwise the device cannot tell which text the other device
// changed, so both stay. A record deleted here that the shadow held once is
// told by the pushes of it that went without an answer (`late`): one that
// lands now is deleted again.
function ownPushes(records, pushed, late, items, snap, isNoted) {
  const out = [];
  for (const rec of records) {
    const s = RECORD_KEYS.includes(rec.store) ? snap[rec.store] : null;
    if (!s || (items.get(rec.store) ?? EMPTY).has(rec.id)) continue;
    const local = s.map.get(rec.id);
    const deleted = local === undefined && isNoted(rec.store, rec.id);
    const texts = pushed.get(rec.store)?.get(rec.id) ?? (deleted ? late.get(rec.store)?.get(rec.id) : undefined);
    if (!texts) continue;
    const landed = rec.deleted !== true && texts.includes(rec.data);
    if (landed && (deleted || local === rec.data || rec.data === texts.at(-1))) {
      out.push({ store: rec.store, id: rec.id, data: rec.data });
    } else if (!landed && local !== undefined && texts.every((t) => t === local)) {
      out.push({ store: rec.store, id: rec.id, data: local });
    }
  }
  return out;
}

const whole = (v) => Number.isSafeInteger(v) && v >= 0;

function badReply() {
  return coded('服务器的存档回复看不懂，请稍后再试。', 'bad_reply');
}

// A reply is checked as strictly as a stored record before anything is
// written, and refused whole when one part fails: a record dropped here would
// count as deleted in a full listing, and one whose data names another id
// would make two records of one id. Each store lists at most RECORD_MAX live
// records and as many deletions; a service with more to list answers `full`.
function replyRecords(reply) {
  if (!isObject(reply) || !whole(reply.version)) throw badReply();
  if (reply.epoch != null && typeof reply.epoch !== 'string') throw badReply();
  if (reply.mode != null && reply.mode !== 'server' && reply.mode !== 'e2e') throw badReply();
  if ([reply.full, reply.reset].some((flag) => flag != null && typeof flag !== 'boolean')) throw badReply();
  if (reply.reset === true) return [];
  const records = reply.records;
  if (!Array.isArray(records) || records.length > 2 * RECORD_MAX * RECORD_KEYS.length) throw badReply();
  const seen = new Set();
  const counts = new Map();
  for (const r of records) {
    if (!isObject(r) || typeof r.store !== 'string' || !validId(r.id) || !whole(r.version)) throw badReply();
    if (r.deleted != null && typeof r.deleted !== 'boolean') throw badReply();
    const pair = pairKey(r.store, r.id);
    if (seen.has(pair)) throw badReply();
    seen.add(pair);
    const count = counts.get(r.store) ?? { live: 0, gone: 0 };
    counts.set(r.store, count);
    if (r.deleted === true) {
      if (++count.gone > RECORD_MAX) throw badReply();
      continue;
    }
    if (++count.live > RECORD_MAX) throw badReply();
    if (r.sealed != null ? r.data != null || !validSealed(r.sealed) : !validData(r.id, r.data)) throw badReply();
  }
  return records;
}

function parsesToObject(text) {
  try {
    return isObject(JSON.parse(text));
  } catch {
    return false;
  }
}

function unsyncedOwnerError(count) {
  const e = coded(`这台设备上还有上一个账号的 ${count} 条存档没传上服务器，换账号会把它们删掉。请先登录原来的账号同步，再换账号。`, 'unsynced');
  e.count = count;
  return e;
}

function emptySnapshot(storage) {
  const now = snapshot(storage);
  const snap = {};
  for (const key of RECORD_KEYS) snap[key] = now[key] ? { list: [], map: new Map() } : null;
  return snap;
}

/**
 * One exchange with the service: push up to BATCH pending changes (at most
 * BATCH_BYTES, less while the line is found narrow), merge the reply. A
 * request that may have reached the service without its answer coming back
 * (`unanswered` on the error) is noted in storage for whichever page runs the
 * next round. What the round reads before its request and what it writes
 * after the answer each run as one job of `turn`, which the driver has wait
 * for the last write of any page. Another page of the origin may sync, sign
 * out or sign in another account while the request is out: when the stored
 * shadow's head or turn is then no longer the one read here, the answer is
 * dropped and nothing is written (`dropped`); the next round starts from what
 * is stored then.
 */
export async function syncRound(storage, owner, post, codec, {
  holdNew = false, turn = async (job) => job(), now = () => globalThis.performance?.now() ?? Date.now(),
} = {}) {
  const e2e = codec?.mode === 'e2e';
  const {
    mark, shadow, previous, pending, skipped, unanswered, sent, bound, noted: notedTexts,
  } = await turn(() => planRound(storage, owner, holdNew, e2e, e2e && !codec.seal));

  const sentBytes = sent.reduce((n, c) => n + wireBytes(c, e2e) + 1, FRAME_BYTES);
  // How the line carried this exchange sizes the next ones.
  const learn = (ms) => {
    if (sent.length > 0) setPieceBytes(storage, nextPiece(bound, sentBytes, ms));
  };
  let start;
  let reply;
  try {
    const changes = await Promise.all(sent.map(async (c) => {
      if (c.data === null || !e2e) return { store: c.store, id: c.id, data: c.data, base: c.base };
      const { sealed, digest } = await codec.seal(c.store, c.id, c.data);
      return { store: c.store, id: c.id, base: c.base, sealed, digest };
    }));
    const body = { since: shadow.version, changes };
    if (typeof shadow.epoch === 'string') body.epoch = shadow.epoch;
    start = now();
    reply = await post(body);
  } catch (error) {
    if (error?.unanswered === true && sent.length > 0) {
      await turn(() => {
        learn(null);
        if (shadowMark(storage) === mark) noteUnanswered(storage, owner, mark, sent);
        noteLate(storage, owner, sent);
      }).catch(() => {});
    } else if (notedTexts.length > 0) {
      // Refused, or never sent: nothing of it can land, so it leaves no text behind.
      await turn(() => forgetPushes(storage, owner, notedTexts)).catch(() => {});
    }
    throw error;
  }
  const took = now() - start;
  const records = replyRecords(reply);
  const dropped = { changed: [], more: true, dropped: true, skipped };
  // Another page wrote the shadow meanwhile: the answer is dropped, but the
  // service may have taken what went, so it is noted as an exchange whose
  // answer never came, on the shadow as it is now.
  const drop = () => {
    const current = shadowMark(storage);
    const head = shadowHead(storage);
    if (sent.length > 0 && head?.owner === owner) noteUnanswered(storage, owner, current, sent);
    return dropped;
  };
  if (shadowMark(storage) !== mark) {
    return turn(() => {
      learn(took);
      return drop();
    });
  }

  let opened = null;
  if (reply.reset !== true) {
    // Switched on elsewhere: this device learns it before it needs keys, so the
    // driver asks the account again rather than stopping as locked.
    if (reply.mode === 'e2e' && !e2e) throw e2eOnError();
    if (records.some((r) => r.sealed != null && r.deleted !== true) && !codec?.open) throw lockedError();
    opened = await Promise.all(records.map(async (r) => {
      if (r.deleted === true) return { store: r.store, id: r.id, version: r.version, deleted: true, data: null };
      const data = r.sealed != null ? await codec.open(r.store, r.id, r.sealed) : r.data;
      if (!validData(r.id, data)) throw badReply();
      return { store: r.store, id: r.id, version: r.version, deleted: false, data };
    }));
  }

  return turn(() => {
    learn(took);
    if (shadowMark(storage) !== mark) return drop();
    if (previous != null && unsynced(storage, previous) > 0) throw unsyncedOwnerError(unsynced(storage, previous));
    // The storage refused the answer part way: what went may have been taken
    // and what came may be half written, so the next round only asks.
    try {
      const written = [];
      const writeStores = (lists) => {
        for (const key of RECORD_KEYS) {
          if (!lists[key]) continue;
          storage.setItem(key, JSON.stringify(lists[key]));
          written.push(key);
        }
      };

      if (reply.reset === true) {
        if (previous != null) {
          const empty = emptySnapshot(storage);
          writeStores(Object.fromEntries(RECORD_KEYS.filter((k) => empty[k]).map((k) => [k, []])));
        }
        const next = emptyState(owner);
        if (typeof reply.epoch === 'string') next.epoch = reply.epoch;
        saveShadow(storage, next);
        // Nothing sent to the records wiped can land on the new ones.
        storage.removeItem(SENT_KEY);
        storage.removeItem(LATE_KEY);
        settleNotes(storage, next, sent);
        return { changed: written, more: true, mode: reply.mode, skipped };
      }

      const snap = previous != null ? emptySnapshot(storage) : snapshot(storage);
      const notes = previous != null ? NO_NOTES : deletionNotes(storage);
      const pushed = previous != null ? new Map() : pushedOf(storage, SENT_KEY, owner);
      const late = previous != null ? new Map() : pushedOf(storage, LATE_KEY, owner);
      const {
        lists, next, notes: noted, unsent,
      } = merge({
        snap, shadow, sent, result: { ...reply, records: opened }, notes, unanswered: unanswered ?? [], pushed, late,
      });
      if (previous != null) for (const key of RECORD_KEYS) if (snap[key] && !lists[key]) lists[key] = [];
      // A deletion that went with a copy is noted before the copy can be read as vanished.
      for (const { store, id } of noted.add) noteDeletion(storage, store, id);
      // Until the shadow that holds them is written, no id leaves the list of
      // those known elsewhere, and the records the merge brings join it: one
      // the stores got without that shadow is no record this device made.
      const stored = elsewhereOf(storage, owner);
      const kept = elsewhereAfter(shadow.version === 0 ? new Map() : stored, snap, lists, shadow, next);
      const meanwhile = withIds(stored, kept);
      writeElsewhere(storage, owner, shadow.version > 0 ? withIds(meanwhile, brought(snap, lists, shadow)) : meanwhile);
      writeStores(lists);
      saveShadow(storage, next);
      // Once the shadow holds a record, what was pushed of it is known.
      const left = unheldPushes(pushed, next);
      try {
        writeElsewhere(storage, owner, kept);
        writePushed(storage, SENT_KEY, owner, left);
      } catch {
        // a full storage: those ids stay as they were until a later round lets them go
      }
      settleNotes(storage, next, sent, noted.drop, [left, late]);
      return {
        changed: written, more: pending.length > sent.length || unsent, mode: reply.mode, skipped,
      };
    } catch (error) {
      if (shadowMark(storage) === mark) noteUnanswered(storage, owner, mark, sent);
      throw error;
    }
  });
}

// What a round reads before its request: the shadow as stored (and the mark
// it must still find before it writes), the changes to send, and the changes
// of an exchange before it whose answer never came.
function planRound(storage, owner, holdNew, e2e, locked) {
  const mark = shadowMark(storage);
  let shadow = loadShadow(storage);
  // Another account's copy is on this device: it is replaced only once this
  // account's records have arrived, and never while it holds unsent records.
  const previous = shadow && shadow.owner !== owner ? shadow.owner : null;
  if (previous != null) {
    const left = unsynced(storage, previous);
    if (left > 0) throw unsyncedOwnerError(left);
    shadow = null;
  }
  shadow ??= emptyState(owner);
  const { pending, skipped } = previous != null ? { pending: [], skipped: [] } : planNow(storage, shadow);
  // The last exchange's answer never came: this one only asks what the
  // service holds, and a change made meanwhile goes in the next, on the
  // versions it brings, so that it never meets the device's own change as
  // one from elsewhere.
  const unanswered = previous == null ? unansweredOf(storage, owner, mark) : null;
  const bound = pieceBytes(storage);
  const sent = unanswered ? [] : batchOf(pending, shadow, holdNew, e2e, bound);
  // Without keys nothing goes: a record to seal stops the round before it notes any push.
  if (locked && sent.some((c) => c.data !== null)) throw lockedError();
  const noted = notePushes(storage, owner, shadow, sent);
  return {
    mark, shadow, previous, pending, skipped, unanswered, sent, bound, noted,
  };
}

// The plan against the stores as stored now, and the notes read after them.
function planNow(storage, shadow) {
  const snap = snapshot(storage);
  return plan(snap, shadow, deletionNotes(storage));
}

// Lets go the notes the service has answered: those of the deletions sent,
// and those of records it no longer holds by the new shadow; and `moved`,
// deletions that went with a copy. A record made here keeps its note while a
// push of it may still land (in one of `pushed`), so that it is deleted again.
function settleNotes(storage, next, sent, moved = NONE, pushed = []) {
  const answered = new Set(sent.filter((c) => c.data === null).map((c) => pairKey(c.store, c.id)));
  dropNotes(storage, (store, id) => !pushed.some((m) => m.get(store)?.has(id)) && (answered.has(pairKey(store, id))
    || moved.has(pairKey(store, id)) || !next.maps.get(store)?.has(id)));
}

// The ids of local records that the shadow lacks although the service may
// hold them from another device: every such record when the round began on
// no version (a first sync, a reset, a lost part: each may have come from
// another device), one the service listed and then dropped from the shadow
// while it stayed here, and one kept so before (`before`). Ids the shadow now
// holds, or the stores no longer, are let go. After a round on a version only
// the ids kept and those this merge dropped are looked at, not every record.
function elsewhereAfter(before, snap, lists, shadow, next) {
  const first = shadow.version === 0;
  const after = new Map();
  for (const store of RECORD_KEYS) {
    const s = snap[store];
    if (!s) continue;
    const known = next.maps.get(store) ?? EMPTY;
    const was = shadow.maps.get(store) ?? EMPTY;
    const here = lists[store] ? new Set(lists[store].filter((el) => isObject(el) && validId(el.id)).map((el) => el.id)) : s.map;
    const dropped = known === was ? [] : [...was.keys()].filter((id) => !known.has(id));
    const out = new Set();
    for (const id of first ? here.keys() : [...(before.get(store) ?? NONE), ...dropped]) {
      if (here.has(id) && !known.has(id)) out.add(id);
    }
    if (out.size) after.set(store, out);
  }
  return after;
}

// The ids the merge adds to the stores that the shadow it began on lacked.
function brought(snap, lists, shadow) {
  const out = new Map();
  for (const store of RECORD_KEYS) {
    if (!lists[store] || !snap[store]) continue;
    const was = shadow.maps.get(store) ?? EMPTY;
    const ids = lists[store].filter((el) => isObject(el) && validId(el.id) && !snap[store].map.has(el.id) && !was.has(el.id))
      .map((el) => el.id);
    if (ids.length) out.set(store, new Set(ids));
  }
  return out;
}

// `ids` (store → set of ids) with the ids of `more`, another such map, added.
function withIds(ids, more) {
  const out = new Map([...ids].map(([store, set]) => [store, new Set(set)]));
  for (const [store, set] of more) for (const id of set) (out.get(store) ?? out.set(store, new Set()).get(store)).add(id);
  return out;
}

// The forms of id a page gives a record it makes: the browser's random UUID,
// or where it has none the time and a random base-36 text. Any other id (the
// natal chart's fixed one, a conflict copy's) may be the same on another
// device.
const MADE_ID = /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|\d+-[0-9a-z]*)$/i;

// Notes the texts of `sent` that push a record this device made, before the
// push leaves, since a body given up on can land after a later push, or after
// the record was deleted here. A record the shadow lacks counts as made here
// once a push of it is noted, or, on a shadow with a version, when its id is
// of a form the pages make and it is not known elsewhere. A round that cannot
// write the note sends nothing. Gives the texts noted anew.
function notePushes(storage, owner, shadow, sent) {
  const pushed = pushedOf(storage, SENT_KEY, owner);
  const elsewhere = shadow.version > 0 ? elsewhereOf(storage, owner) : null;
  const made = (c) => c.data !== null && !(shadow.maps.get(c.store) ?? EMPTY).has(c.id)
    && (pushed.get(c.store)?.has(c.id)
      || (elsewhere !== null && MADE_ID.test(c.id) && !elsewhere.get(c.store)?.has(c.id)));
  const mine = sent.filter(made);
  if (mine.length === 0) return [];
  const fresh = mine.filter((c) => putLast(pushed, c));
  writePushed(storage, SENT_KEY, owner, pushed);
  return fresh;
}

// Puts the text of `c` last among those pushed of its record (`pushed`: store
// → id → texts), and the record last of its store, so that the latest go last
// and the oldest first; whether the text was new there.
function putLast(pushed, c) {
  const m = pushed.get(c.store) ?? pushed.set(c.store, new Map()).get(c.store);
  const texts = m.get(c.id) ?? [];
  m.delete(c.id);
  m.set(c.id, [...texts.filter((t) => t !== c.data), c.data]);
  return !texts.includes(c.data);
}

// Takes back the texts `noted` of a push that surely never reached the service.
function forgetPushes(storage, owner, noted) {
  const pushed = pushedOf(storage, SENT_KEY, owner);
  for (const c of noted) {
    const texts = pushed.get(c.store)?.get(c.id)?.filter((t) => t !== c.data);
    if (!texts) continue;
    if (texts.length) pushed.get(c.store).set(c.id, texts);
    else pushed.get(c.store).delete(c.id);
  }
  writePushed(storage, SENT_KEY, owner, pushed);
}

// The texts pushed of records the shadow `next` still lacks.
function unheldPushes(pushed, next) {
  const out = new Map();
  for (const [store, m] of pushed) {
    const known = next.maps.get(store) ?? EMPTY;
    const left = new Map([...m].filter(([id]) => !known.has(id)));
    if (left.size) out.set(store, left);
  }
  return out;
}

// Keeps the texts `sent` pushed of records made here (those noted under
// SENT_KEY) when the exchange went without an answer: such a body can land
// after the record was deleted, also once the shadow held it.
function noteLate(storage, owner, sent) {
  const pushed = pushedOf(storage, SENT_KEY, owner);
  const mine = sent.filter((c) => pushed.get(c.store)?.get(c.id)?.includes(c.data));
  if (mine.length === 0) return;
  const late = pushedOf(storage, LATE_KEY, owner);
  for (const c of mine) {
    putLast(late, c);
    const m = late.get(c.store);
    for (const id of [...m.keys()].slice(0, Math.max(0, m.size - LATE_MAX))) m.delete(id);
  }
  writePushed(storage, LATE_KEY, owner, late);
}

/**
 * Refuses the switch to end-to-end encryption while a store cannot be read
 * here: the staged set replaces the service's records, and such a store's
 * records never reach the shadow, so they would be deleted everywhere.
 */
export function refuseUnreadable(storage) {
  const snap = snapshot(storage);
  const bad = RECORD_KEYS.filter((key) => !snap[key]).map((key) => `「${RECORD_LABELS[key]}」`);
  if (bad.length) {
    throw coded(`这台设备上的${bad.join('、')}存档读不出来，现在开启端到端加密会删掉云端的这类存档。请先修好或清空本机的这类存档，再开启。`, 'unreadable');
  }
}

/** Sends every shadow record sealed, in batches, for the switch to end-to-end encryption; gives the shadow's version. */
export async function stageSealed(storage, owner, seal, send) {
  refuseUnreadable(storage);
  const shadow = loadShadow(storage);
  // A shadow missing a part would stage that store as empty, deleting its records on the service.
  if (!shadow || shadow.owner !== owner || shadow.lost) throw new Error('存档还没与服务器对齐，请稍后再试。');
  const items = [];
  for (const [store, m] of shadow.maps) {
    for (const [id, entry] of m) {
      const { sealed, digest } = await seal(store, id, entry[1]);
      items.push({ store, id, sealed, digest });
    }
  }
  const pieces = inPieces(items, (item) => utf8Length(JSON.stringify(item)));
  if (pieces.length === 0) pieces.push([]);
  for (const [at, piece] of pieces.entries()) await send({ fresh: at === 0, items: piece });
  return shadow.version;
}

/** How many local records are not on the service as they stand here, those left out included. */
export function unsynced(storage, owner) {
  const shadow = loadShadow(storage);
  const { pending, skipped } = planNow(storage, shadow && shadow.owner === owner ? shadow : emptyState(owner));
  return pending.length + skipped.length;
}

// How a record is called in the tools: its name, or the question it was cast for.
function recordName(json) {
  try {
    const r = JSON.parse(json);
    const name = [r.name, r.question, r.event].find((v) => typeof v === 'string' && v.trim());
    return name ? clip(name.trim(), 20) : '';
  } catch {
    return '';
  }
}

/** The local records left out of the sync of `owner`'s account, each with its `name` ('' when it has none). */
export function heldBack(storage, owner) {
  const shadow = loadShadow(storage);
  const snap = snapshot(storage);
  const { skipped } = plan(snap, shadow && shadow.owner === owner ? shadow : emptyState(owner), deletionNotes(storage));
  return skipped.map((s) => ({ ...s, name: recordName(snap[s.store].map.get(s.id)) }));
}

/**
 * Empties the five stores (an absent one would bring back a legacy chart) and
 * removes the shadow and the deletion notes. A store that cannot be read never
 * synced: it is the device's only copy, so it is left as it is. The turn moves
 * first, so that a page standing by a change it made leaves the emptied
 * stores alone.
 */
export function clearLocal(storage) {
  const snap = snapshot(storage);
  newTurn(storage);
  for (const key of RECORD_KEYS) if (snap[key]) storage.setItem(key, '[]');
  removeShadow(storage, RECORD_KEYS);
  dropNotes(storage);
}
