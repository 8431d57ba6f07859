// Reads a typed pair of trigram names, upper first ("乾巽", "離 兌").

import { ORDER, TRIGRAMS } from './data.js';

const BY_NAME = new Map(ORDER.map((id) => [TRIGRAMS[id].name, id]));

/** {upper, lower} trigram ids of a typed text, or null. */
export function parseGuaInput(text) {
  const t = String(text ?? '').replace(/\s+/g, '').replace(/兌/g, '兑').replace(/離/g, '离');
  const chars = [...t];
  if (chars.length !== 2) return null;
  const upper = BY_NAME.get(chars[0]);
  const lower = BY_NAME.get(chars[1]);
  return upper && lower ? { upper, lower } : null;
}
