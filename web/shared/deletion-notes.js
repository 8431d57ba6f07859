// Notes of the records a user deleted, one storage key a record, so that two
// pages noting at once never write over each other's notes. The sync sends a
// deletion only for a noted record: one that vanished from a store without a
// note was written over by a page that read the store before it came, and is
// put back. A note is let go once the service has the deletion.

const PREFIX = 'sync.gone.v1.';

/** The key of the note for record `id` of store `store` ("sync.gone.v1.<store>/<id>"). */
export const noteKey = (store, id) => `${PREFIX}${store}/${id}`;

/** Notes the deletion of `id` from `store`; throws when the storage refuses it. */
export function noteDeletion(storage, store, id) {
  storage.setItem(noteKey(store, id), '1');
}

/** Whether the deletion of `id` from `store` is noted. */
export function isNoted(storage, store, id) {
  return storage.getItem(noteKey(store, id)) !== null;
}

/** Every note, as store → set of ids. */
export function deletionNotes(storage) {
  const notes = new Map();
  for (const key of noteKeys(storage)) {
    const rest = key.slice(PREFIX.length);
    const cut = rest.indexOf('/');
    if (cut < 0) continue;
    const store = rest.slice(0, cut);
    if (!notes.has(store)) notes.set(store, new Set());
    notes.get(store).add(rest.slice(cut + 1));
  }
  return notes;
}

/** Removes the notes for which `done(store, id)` holds (every note without it). */
export function dropNotes(storage, done = () => true) {
  for (const [store, ids] of deletionNotes(storage)) {
    for (const id of ids) if (done(store, id)) storage.removeItem(noteKey(store, id));
  }
}

function noteKeys(storage) {
  const keys = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (typeof key === 'string' && key.startsWith(PREFIX)) keys.push(key);
  }
  return keys;
}
