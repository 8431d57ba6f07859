// The Book of Changes as the program carries it: the 64 hexagrams derived
// from the text modules, their relations, and the one search that finds a
// hexagram or a passage from typed words. Pure; every table is built once
// when the module loads.
import SHANGJING from './zhouyi-shangjing.js';
import XIAJING from './zhouyi-xiajing.js';
import CHUAN from './zhouyi-chuan.js';
import { toSimplified } from './language.js';

const freeze = Object.freeze;

// Also the order of the rows and columns of MATRIX.
export const TRIGRAMS = freeze([
  ['乾', '天', '☰', [1, 1, 1]],
  ['兑', '泽', '☱', [1, 1, 0]],
  ['离', '火', '☲', [1, 0, 1]],
  ['震', '雷', '☳', [1, 0, 0]],
  ['巽', '风', '☴', [0, 1, 1]],
  ['坎', '水', '☵', [0, 1, 0]],
  ['艮', '山', '☶', [0, 0, 1]],
  ['坤', '地', '☷', [0, 0, 0]],
].map(([name, nature, glyph, lines]) => freeze({ name, nature, glyph, lines: freeze(lines) })));

const TRI_PY = ['qian', 'dui', 'li', 'zhen', 'xun', 'kan', 'gen', 'kun'];
const NAT_PY = ['tian', 'ze', 'huo', 'lei', 'feng', 'shui', 'shan', 'di'];

// Either character names a trigram: its name or its nature.
const TRI_INDEX = new Map(TRIGRAMS.flatMap((t, k) => [[t.name, k], [t.nature, k]]));

const POSITION = ['初', '二', '三', '四', '五', '上'];

export function yaoTitle(i, yang) {
  const kind = yang ? '九' : '六';
  if (i === 0 || i === 5) return POSITION[i] + kind;
  return kind + POSITION[i];
}

function triIndexOfSym(sym) {
  if (sym[1] === '为') {
    const k = TRI_INDEX.get(sym[2]);
    return [k, k];
  }
  return [TRI_INDEX.get(sym[0]), TRI_INDEX.get(sym[1])];
}

function derive(source) {
  const [up, low] = triIndexOfSym(source.sym);
  const upper = TRIGRAMS[up];
  const lower = TRIGRAMS[low];
  const lines = freeze([...lower.lines, ...upper.lines]);
  const [tb, xb] = CHUAN[source.n];
  return freeze({
    ...source,
    yao: freeze(source.yao.map((t) => freeze([...t]))),
    ...(source.yong ? { yong: freeze([...source.yong]) } : {}),
    tb,
    xb,
    upper,
    lower,
    lines,
    jing: source.n <= 30 ? '上经' : '下经',
    titles: freeze(lines.map((v, i) => yaoTitle(i, v === 1))),
    glyph: String.fromCodePoint(0x4dc0 + source.n - 1),
  });
}

export const HEXES = freeze([...SHANGJING, ...XIAJING].map(derive));

const BY_FIGURE = new Map(HEXES.map((h) => [h.lines.join(''), h]));

export function hexOf(n) {
  return Number.isInteger(n) && n >= 1 && n <= 64 ? HEXES[n - 1] : null;
}

export function hexByLines(lines) {
  if (!Array.isArray(lines) || lines.length !== 6) return null;
  if (!lines.every((v) => v === 0 || v === 1)) return null;
  return BY_FIGURE.get(lines.join('')) ?? null;
}

export function relatives(h) {
  const l = h.lines;
  return {
    cuo: hexByLines(l.map((v) => 1 - v)),
    zong: hexByLines([...l].reverse()),
    hu: hexByLines([l[1], l[2], l[3], l[2], l[3], l[4]]),
  };
}

// Row r: lower trigram r; column c: upper trigram c.
export const MATRIX = freeze(TRIGRAMS.map((lower) => freeze(TRIGRAMS.map(
  (upper) => BY_FIGURE.get([...lower.lines, ...upper.lines].join(''))))));

export function placeLabel(h, i) {
  if (i < 0) return '';
  if (i === 6) return h.n === 1 ? '用九' : '用六';
  return h.titles[i];
}

// ü is v whatever its tone, whether typed as one character or as u with a
// combining diaeresis; then tone marks, blanks and apostrophes go.
function foldPinyin(text) {
  return text.normalize('NFD')
    .replace(/u([\u0300-\u036f]*)/gi, (m, marks) => (marks.includes('\u0308') ? 'v' : m))
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[\s'’]/g, '')
    .toLowerCase();
}

// key → hexagrams carrying it, in received order.
function keyMap(keysOf) {
  const map = new Map();
  for (const h of HEXES) {
    for (const key of new Set(keysOf(h))) {
      if (!map.has(key)) map.set(key, []);
      map.get(key).push(h);
    }
  }
  return map;
}

const ALIAS = keyMap((h) => {
  const u = TRIGRAMS.indexOf(h.upper);
  const l = TRIGRAMS.indexOf(h.lower);
  const nat = TRIGRAMS[u].nature + TRIGRAMS[l].nature;
  const tri = TRIGRAMS[u].name + TRIGRAMS[l].name;
  return [h.name, h.sym, nat + h.name, h.name + nat, tri + h.name, h.name + tri];
});

const PY_KEYS = HEXES.map((h) => {
  const u = TRIGRAMS.indexOf(h.upper);
  const l = TRIGRAMS.indexOf(h.lower);
  const name = foldPinyin(h.py);
  const np = NAT_PY[u] + NAT_PY[l];
  const full = u === l ? `${TRI_PY[u]}wei${NAT_PY[u]}` : np + name;
  return [name, np, full, np + name, name + np];
});

const PY_ALIAS = keyMap((h) => PY_KEYS[h.n - 1]);

// Every passage in the order hits are reported: part by part, within a part
// hexagram by hexagram, within a hexagram in the order of its fields.
const PARTS = [
  ['gua', '卦辞', (h) => [[-1, h.gua]]],
  ['yao', '爻辞', (h) => places(h).map(([i, t]) => [i, t[0]])],
  ['tuan', '彖传', (h) => [[-1, h.tuan]]],
  ['xiang', '象传', (h) => [[-1, h.xiang]]],
  ['xx', '小象', (h) => places(h).map(([i, t]) => [i, t[1]])],
  ['yi', '卦义', (h) => [[-1, h.yi]]],
  ['bh', '白话', (h) => [[-1, h.bh], ...places(h).map(([i, t]) => [i, t[2]])]],
  ['bt', '传白话', (h) => [[-1, h.tb], [-1, h.xb]]],
];

function places(h) {
  const list = h.yao.map((t, i) => [i, t]);
  if (h.yong) list.push([6, h.yong]);
  return list;
}

const PASSAGES = freeze(PARTS.flatMap(([part, label, of]) => HEXES.flatMap(
  (h) => of(h).map(([i, text]) => freeze({ n: h.n, part, label, i, text })))));

const CN_DIGIT = '一二三四五六七八九';

function chineseNumber(text) {
  const digit = (ch) => CN_DIGIT.indexOf(ch) + 1;
  if (text.length === 1 && digit(text) > 0) return digit(text);
  const m = /^([一二三四五六七八九]?)十([一二三四五六七八九]?)$/.exec(text);
  if (!m) return null;
  return (m[1] ? digit(m[1]) : 1) * 10 + (m[2] ? digit(m[2]) : 0);
}

function numberOf(compact) {
  let rest = compact;
  let marked = false;
  if (rest.startsWith('第')) {
    rest = rest.slice(1);
    marked = true;
  }
  if (rest.endsWith('卦')) {
    rest = rest.slice(0, -1);
    marked = true;
  }
  let n = null;
  if (/^[0-9]{1,2}$/.test(rest)) n = Number(rest);
  // A lone numeral is a character being looked for, not a number.
  else if (rest.length > 1 || marked) n = chineseNumber(rest);
  return hexOf(n);
}

function trigramPair(bare) {
  const tri = (ch) => TRI_INDEX.get(ch);
  let up;
  let low;
  if (bare.length === 4 && bare[0] === '上' && bare[2] === '下') [up, low] = [tri(bare[1]), tri(bare[3])];
  else if (bare.length === 4 && bare[1] === '上' && bare[3] === '下') [up, low] = [tri(bare[0]), tri(bare[2])];
  else if (bare.length === 2) [up, low] = [tri(bare[0]), tri(bare[1])];
  if (up === undefined || low === undefined) return null;
  return MATRIX[low][up];
}

// A key that belongs to several hexagrams never decides one by itself.
function only(list) {
  return list?.length === 1 ? list[0] : null;
}

export function search(raw, options) {
  const limit = options?.limit ?? 80;
  const q = toSimplified(String(raw ?? '').trim().replace(/\s+/g, ' ')).replaceAll('遯', '遁');
  if (q === '') return { exact: null, hexes: [], lines: [] };

  const compact = q.replace(/\s/g, '');
  const bare = compact.endsWith('卦') ? compact.slice(0, -1) : compact;
  const py = foldPinyin(q);
  const isPinyin = /^[a-z]+$/.test(py);

  const exact = numberOf(compact)
    ?? only(ALIAS.get(bare))
    ?? trigramPair(bare)
    ?? (isPinyin ? only(PY_ALIAS.get(py)) : null);

  const seen = new Set();
  const hexes = [];
  const add = (h) => {
    if (h && !seen.has(h.n)) {
      seen.add(h.n);
      hexes.push(h);
    }
  };
  add(exact);
  ALIAS.get(bare)?.forEach(add);
  if (isPinyin) {
    PY_ALIAS.get(py)?.forEach(add);
    if (py.length >= 2) {
      HEXES.forEach((h) => {
        if (PY_KEYS[h.n - 1].some((key) => key.startsWith(py))) add(h);
      });
    }
  }
  const single = bare.length === 1 ? TRI_INDEX.get(bare) : undefined;
  if (single !== undefined) {
    const t = TRIGRAMS[single];
    HEXES.forEach((h) => {
      if (h.upper === t || h.lower === t) add(h);
    });
  }
  HEXES.forEach((h) => {
    if (h.name.includes(bare) || h.sym.includes(bare)) add(h);
  });

  // Numbers and bare pinyin mean nothing inside the classic.
  const hits = [];
  if (!/^[A-Za-z0-9\s]*$/.test(q)) {
    const words = q.split(' ');
    for (const p of PASSAGES) {
      if (words.every((w) => p.text.includes(w))) {
        hits.push({ n: p.n, part: p.part, label: p.label, i: p.i, text: p.text, at: p.text.indexOf(words[0]) });
      }
    }
  }
  return { exact, hexes, lines: hits.slice(0, limit), total: hits.length };
}

export function snippet(text, at, len, radius = 18) {
  const start = Math.max(0, at - radius);
  const end = Math.min(text.length, at + len + radius);
  return {
    pre: (start > 0 ? '…' : '') + text.slice(start, at),
    hit: text.slice(at, at + len),
    post: text.slice(at + len, end) + (end < text.length ? '…' : ''),
  };
}
