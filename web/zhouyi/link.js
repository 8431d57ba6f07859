// What a person or an assistant says about a hexagram and a line ("姤",
// "天风姤", "九三") read into the reader's one input {n, yao}, and that input
// written as the reader's deep link. The tool counts lines 1–6; the link
// carries the place 0–6 in its query and the hexagram in its hash.

import { ToolInputError } from '../shared/chart-link.js';
import { search, hexOf } from './zhouyi.js';

const MSG_GUA = '须给卦：卦名（姤）、全称（天风姤）、卦号（44）、上下卦（乾巽）或拼音（gou）';
const MSG_YAO = '爻须写 1–6（自下而上）、爻题（如九三）或用九用六';
const MSG_YONG = '只有乾坤二卦有用九、用六';
const POSITION = '初二三四五上';

/** Any value → the hexagram it decides; throws ToolInputError. */
export function hexFrom(text) {
  const q = String(text ?? '').trim();
  if (q === '') throw new ToolInputError(MSG_GUA);
  const r = search(q);
  if (r.exact) return r.exact;
  let msg = `「${q}」不能确指一卦`;
  if (r.hexes.length) msg += `，可能是：${r.hexes.slice(0, 8).map((h) => h.sym).join('、')}`;
  throw new ToolInputError(msg);
}

/** Any value and a hexagram → place 0–6, or null when no line is asked for. */
export function yaoFrom(v, h) {
  if (v === undefined || v === null || v === '') return null;
  const text = String(v).trim();
  if (/^[1-6]$/.test(text)) return Number(text) - 1;
  if (text === '用九' || text === '用六') {
    if (!h.yong) throw new ToolInputError(MSG_YONG);
    return 6;
  }
  const m = /^(?:([初上])([九六])|([九六])([二三四五]))$/.exec(text);
  if (!m) throw new ToolInputError(MSG_YAO);
  const place = POSITION.indexOf(m[1] ?? m[4]);
  const actual = h.titles[place];
  if (actual !== text) {
    throw new ToolInputError(`${h.name}卦第 ${place + 1} 爻是${actual}，不是${text}`);
  }
  return place;
}

/** {gua, yao} → {n, yao}; throws ToolInputError. */
export function normalizeInput(raw = {}) {
  const h = hexFrom(raw?.gua);
  return { n: h.n, yao: yaoFrom(raw?.yao, h) };
}

/** The normalised input as the link's query (without "?") and hash (without "#"). */
export function linkOf(input) {
  return {
    query: input.yao === null || input.yao === undefined ? '' : `yao=${input.yao}`,
    hash: String(input.n),
  };
}

/** The page's query and hash texts → normalised input, or null. Never throws. */
export function readLink(searchText, hashText) {
  const m = /^\d+/.exec(String(hashText ?? '').replace(/^#/, ''));
  const h = m ? hexOf(Number(m[0])) : null;
  if (!h) return null;
  const raw = new URLSearchParams(String(searchText ?? '')).get('yao');
  let yao = null;
  if (raw !== null && /^[0-6]$/.test(raw)) {
    const place = Number(raw);
    if (place < 6 || h.yong) yao = place;
  }
  return { n: h.n, yao };
}
