// The reader's state: one plain object, and the pure steps that fill it from
// the address and storage and write the address back. Nothing here touches
// the page.

export const VIEW_KEY = 'zhouyi.view';
export const READ_KEY = 'zhouyi.read';

const READ_KEYS = ['dui', 'yuan', 'bai'];

/** The deck's view from its stored text: 'xu' only when stored so. */
export const viewOf = (text) => (text === 'xu' ? 'xu' : 'zhen');

/** The way of reading from its stored text, 'dui' unless one of the three. */
export const readOf = (text) => (READ_KEYS.includes(text) ? text : 'dui');

/** The hexagram number a hash names (its leading integer), or null outside 1–64. */
export function hashHex(hash) {
  const m = /^\d+/.exec(String(hash ?? '').replace(/^#/, ''));
  const n = m ? Number(m[0]) : 0;
  return n >= 1 && n <= 64 ? n : null;
}

/** The query's `yao` when it is a single digit 0–6, else null. */
export function yaoParam(search) {
  const v = new URLSearchParams(String(search ?? '')).get('yao');
  return v !== null && /^[0-6]$/.test(v) ? Number(v) : null;
}

/**
 * A fresh state from the address and the stored preferences: `n` the leaf's
 * hexagram, `sel` its selected line, `q` the box's text, `words` the marks,
 * `view` the deck, `read` the way of reading, `active` the active hit and
 * `brief` whether the results are the short form of a decided hexagram.
 */
export function createState({ search = '', hash = '', view = null, read = null } = {}) {
  return {
    n: hashHex(hash) ?? 1,
    sel: 0,
    q: new URLSearchParams(String(search)).get('q') ?? '',
    words: [],
    view: viewOf(view),
    read: readOf(read),
    active: -1,
    brief: false,
  };
}

/**
 * The address to write: every other query parameter kept as written, `q`
 * when the text has anything but blanks (untrimmed), `yao` when given, and
 * the hexagram in the hash.
 */
export function addressOf({ path, search = '', q = '', yao = null, n }) {
  const kept = String(search).replace(/^\?/, '').split('&')
    .filter((pair) => pair !== '' && !/^(?:q|yao)(?:=|$)/.test(pair));
  if (/\S/.test(q)) kept.push(`q=${encodeURIComponent(q)}`);
  if (yao !== null && yao !== undefined) kept.push(`yao=${yao}`);
  return `${path}${kept.length ? `?${kept.join('&')}` : ''}#${n}`;
}

/** The hexagram `d` steps on, 1 after 64 and 64 before 1. */
export const stepHex = (n, d) => ((n - 1 + d + 64) % 64) + 1;

/** The active hit after a step of `d` from `current` (−1 for none) among `count`. */
export const stepActive = (current, d, count) => (count ? (((current + d) % count) + count) % count : -1);
