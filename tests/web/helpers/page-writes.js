// A page's write of a record store, as the record writer makes it in its
// turn: a record it leaves out is a deletion the user made, and is noted as
// such. A test that deletes a record writes so, as no page writes the store bare.
import { writeNoting } from '../../../web/shared/record-writer.js';

/** Stores `list` under `key` as a page would, from the list stored now. */
export function writeAsPage(storage, key, list) {
  const read = (s) => JSON.parse(s.getItem(key) ?? '[]');
  const write = (s, next) => s.setItem(key, JSON.stringify(next));
  writeNoting(storage, key, write, read(storage), list);
}
