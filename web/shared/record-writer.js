// The one way a page writes a saved-record store. A write takes its turn
// (write-turns.js), so that it composes its list from the last write of any
// tab, never from a copy of the storage that lags; it notes each deletion it
// makes (the sync sends only noted deletions) and tells the sync.
import { recordsSaved } from './membership.js';
import { isNoted, noteDeletion, noteKey } from './deletion-notes.js';
import { inTurn } from './write-turns.js';

const idOf = (r) => (r !== null && typeof r === 'object' && typeof r.id === 'string' ? r.id : null);

function idsOf(list) {
  const ids = new Set();
  for (const r of list) if (idOf(r) !== null) ids.add(r.id);
  return ids;
}

/**
 * Writes `next`, composed from `before` (the store as read just now), and
 * notes the deletions among them: the list first, so that a deletion frees
 * room in a full storage before its note takes some. When a note is refused
 * the stored text is put back as it was, and the error passes up.
 */
export function writeNoting(storage, key, write, before, next) {
  const kept = idsOf(next);
  const deleted = [...idsOf(before)].filter((id) => !kept.has(id) && !isNoted(storage, key, id));
  const was = storage.getItem(key);
  write(storage, next);
  const noted = [];
  try {
    for (const id of deleted) {
      noteDeletion(storage, key, id);
      noted.push(id);
    }
  } catch (error) {
    for (const id of noted) storage.removeItem(noteKey(key, id));
    // The shorter list made the room the longer one takes back.
    if (was === null) storage.removeItem(key);
    else storage.setItem(key, was);
    throw error;
  }
}

/**
 * A writer of the store `key` for the page of `win` (whose local storage it
 * writes, unless `storage()` gives another): `read(storage)` gives its
 * records and throws when it cannot be read, `write(storage, list)` stores a
 * list and throws when refused.
 */
export function recordWriter({ win, key, read, write, storage: storageOf = () => win.localStorage }) {
  /**
   * Stores `change(list)`, the page's change made to the store as it stands
   * after the last write of any tab; gives the list as stored. Fails as
   * `read`, `change` or `write` throws, leaving the stored text as it was.
   */
  async function update(change) {
    const storage = storageOf();
    const after = await inTurn(win, storage, () => {
      const before = read(storage);
      const next = change(before);
      writeNoting(storage, key, write, before, next);
      try {
        return read(storage);
      } catch {
        return next;
      }
    });
    recordsSaved();
    return after;
  }

  return { update };
}

/**
 * `writer.update(change)` told as a value: {list} as stored, or {stage,
 * error} of what failed: the 'read', the 'change' (a refusal) or the 'write'.
 */
export async function attemptUpdate(writer, change) {
  let stage = 'read';
  try {
    const list = await writer.update((before) => {
      stage = 'change';
      const next = change(before);
      stage = 'write';
      return next;
    });
    return { list };
  } catch (error) {
    return { stage, error };
  }
}
