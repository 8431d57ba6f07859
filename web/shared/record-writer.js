// The one way a page writes a saved-record store. Each tab of the site keeps
// its own copy of the storage, brought up to date a moment after another
// tab's write, so a tab can write a list from a read that lacks a record just
// saved elsewhere. So a write here notes each deletion it makes (the sync
// sends only noted deletions) and tells the sync; and for a few seconds the
// page stands by each change it made: when a write of another tab brings a
// record back to what it was before the change (or drops a new one), the
// change is made again. A change that someone made since (an edit, a
// deletion), a whole-storage clear and a sign-out or account change (which
// move the sync turn) are left alone.
import { recordsSaved } from './membership.js';
import { isNoted, noteDeletion, noteKey } from './deletion-notes.js';
import { TURN_KEY } from './sync-shadow.js';

export const KEEP_MS = 5000;

const idOf = (r) => (r !== null && typeof r === 'object' && typeof r.id === 'string' ? r.id : null);

// Each id's first record and its text.
function textsOf(list) {
  const texts = new Map();
  for (const r of list) if (idOf(r) !== null && !texts.has(r.id)) texts.set(r.id, [JSON.stringify(r), r]);
  return texts;
}

/**
 * A writer of the store `key` for the page of `win` (whose local storage it
 * writes, unless `storage()` gives another): `read(storage)` gives
 * its records and throws when it cannot be read, `write(storage, list)`
 * stores a list and throws when refused; `redone()` is called after a change
 * was made again, for the page to show the store as it now is. `put` writes
 * a change; `keep` stands by one the page wrote otherwise (the sync's).
 */
export function recordWriter({ win, key, read, write, redone = () => {}, storage: storageOf = () => win.localStorage }) {
  // id → {olds: the texts the record had before (null: absent), now: its text
  // or null, record, until, turn}
  const kept = new Map();

  // Writes `next`, composed from `before`, with the deletions among them noted first.
  function store(storage, before, next) {
    const ids = new Set(next.map(idOf));
    const deleted = [...textsOf(before).keys()].filter((id) => !ids.has(id));
    const fresh = deleted.filter((id) => !isNoted(storage, key, id));
    try {
      for (const id of fresh) noteDeletion(storage, key, id);
      write(storage, next);
    } catch (error) {
      for (const id of fresh) {
        try {
          storage.removeItem(noteKey(key, id));
        } catch {
          // a note of a record still stored sends nothing: only a missing record's note counts
        }
      }
      throw error;
    }
    recordsSaved();
  }

  /**
   * Stores `next`, the list `before` (as read just now) with this page's
   * change made, and gives the list as stored; throws as `write` does,
   * leaving the stored text as it was.
   */
  function put(before, next) {
    const storage = storageOf();
    store(storage, before, next);
    let after = next;
    try {
      after = read(storage);
    } catch {
      // kept as written
    }
    keep(before, after);
    return after;
  }

  /** Stands by the change from the list `before` to the list `after`, as this page just stored them. */
  function keep(before, after) {
    const was = textsOf(before);
    const now = textsOf(after);
    const turn = storageOf().getItem(TURN_KEY);
    const t = Date.now();
    const hold = (id, old, text, record) => {
      const k = kept.get(id);
      const olds = new Set(k && k.until > t && k.turn === turn ? k.olds : []);
      olds.add(old);
      kept.set(id, { olds, now: text, record, until: t + KEEP_MS, turn });
    };
    for (const [id, [text, record]] of now) if (was.get(id)?.[0] !== text) hold(id, was.get(id)?.[0] ?? null, text, record);
    for (const [id, [text]] of was) if (!now.has(id)) hold(id, text, null, null);
  }

  // Another tab wrote the store: each change still kept that its write undid is made again.
  function redo() {
    let storage;
    try {
      storage = storageOf();
      const turn = storage.getItem(TURN_KEY);
      const t = Date.now();
      for (const [id, k] of kept) if (k.until <= t || k.turn !== turn) kept.delete(id);
    } catch {
      return;
    }
    if (kept.size === 0) return;
    let list;
    try {
      list = read(storage);
    } catch {
      return;
    }
    let next = list;
    for (const [id, k] of kept) {
      const at = next.findIndex((r) => idOf(r) === id);
      const cur = at < 0 ? null : JSON.stringify(next[at]);
      if (cur === k.now) continue;
      // Gone because another page deleted it, or changed since: that change stands.
      if (!k.olds.has(cur) || (cur === null && isNoted(storage, key, id))) {
        kept.delete(id);
        continue;
      }
      if (k.now === null) next = next.filter((r) => idOf(r) !== id);
      else if (at < 0) next = [k.record, ...next];
      else next = next.map((r, i) => (i === at ? k.record : r));
    }
    if (next === list) return;
    try {
      store(storage, list, next);
    } catch {
      return;
    }
    redone();
  }

  win.addEventListener?.('storage', (e) => {
    if (e.key === null) kept.clear();
    else if (e.key === key && kept.size > 0) redo();
  });

  return { put, keep };
}
