// A saved list in one storage key that keeps what it cannot read: items that
// reading drops (invalid, a repeated id, or written by a newer version) are
// carried over after the records on every write, and a store whose text is
// not a JSON list cannot be read and is never written over. Pure; only the
// storage handed in is touched.

const NOT_A_LIST = '已存资料不是记录列表';

// The id an item names, whether or not it reads as a record.
const idOf = (item) => (item && typeof item === 'object' && typeof item.id === 'string' ? item.id : null);

// Splits stored items into the records read and the raw items reading drops.
function sortStored(items, normalize) {
  const records = [];
  const dropped = [];
  const seen = new Set();
  for (const item of items) {
    let rec = null;
    try {
      rec = normalize(item);
    } catch {
      rec = null;
    }
    if (!rec || seen.has(rec.id)) {
      dropped.push(item);
      continue;
    }
    seen.add(rec.id);
    records.push(rec);
  }
  return { records, dropped };
}

/** The records of the stored text (none when it is absent); throws when it is not a JSON list. */
export function storedRecords(text, normalize) {
  if (text == null) return [];
  const items = JSON.parse(text);
  if (!Array.isArray(items)) throw new Error(NOT_A_LIST);
  return sortStored(items, normalize).records;
}

/**
 * Stores `records` under `key` with the dropped items after them; throws
 * `unreadable` and writes nothing when the store cannot be read. A record
 * left out of `records` is deleted with every other copy of its id, so that
 * a hidden repeat does not come back in its place.
 */
export function writeKeepingDropped(storage, key, records, normalize, unreadable) {
  const text = storage.getItem(key);
  let kept = [];
  if (text != null) {
    let items;
    try {
      items = JSON.parse(text);
    } catch {
      throw new Error(unreadable);
    }
    if (!Array.isArray(items)) throw new Error(unreadable);
    const stored = sortStored(items, normalize);
    const written = new Set(records.map((r) => r.id));
    const deleted = new Set(stored.records.map((r) => r.id).filter((id) => !written.has(id)));
    kept = stored.dropped.filter((item) => !deleted.has(idOf(item)));
  }
  storage.setItem(key, JSON.stringify([...records, ...kept]));
}
