// Clashes, punishments, combinations, assemblies, harms and breaks among any
// number of pillars, each with the positions of the pillars that take part.
// Pure; a relation between two groups is a relation of the joined list that
// touches both sides.

import { GAN_WX, GAN, ZHI, KE } from '../shared/ganzhi.js';
import {
  GAN_HE,
  GAN_CHONG,
  ZHI_HE,
  SAN_HE,
  SAN_HUI,
  SI_KU,
  ZHI_CHONG,
  SAN_XING,
  XIANG_XING,
  ZI_XING,
  ZHI_HAI,
  ZHI_PO,
  ZHI_ANHE,
} from './data.js';

/** Kinds in listing order. */
export const KINDS = Object.freeze([
  '伏吟', '天克地冲', '天合地合', '干合', '干冲',
  '三会', '三合', '四库', '三刑', '六合', '半合', '拱合', '暗合',
  '冲', '刑', '自刑', '害', '破',
]);

/** The one option set of the quick clash table (page and AI tools alike). */
export const XC_OPTS = Object.freeze({ po: false, anhe: false });

// 伏吟 is the same pillar twice: movement, not harmony.
export const HE_SIDE = Object.freeze(
  Object.fromEntries(KINDS.map((k) => [k, k !== '伏吟' && !/[冲刑害破]/.test(k)])),
);

const WHOLE = new Set(['伏吟', '天克地冲', '天合地合']);
const STEM = new Set(['干合', '干冲']);
export const PART = Object.freeze(
  Object.fromEntries(KINDS.map((k) => [k, WHOLE.has(k) ? 'gz' : STEM.has(k) ? 'g' : 'z'])),
);

const KIND_RANK = Object.fromEntries(KINDS.map((k, i) => [k, i]));
const SI_KU_TEXT = '丑辰未戌合土局';

const same = (x, y, p, q) => (x === p && y === q) || (x === q && y === p);
const rowOf = (rows, x, y) => rows.find((r) => same(x, y, r[0], r[1]));
const ganWx = (g) => GAN_WX[GAN.indexOf(g)];
const indexOf = (chars) => Object.fromEntries(chars.map((c, i) => [c, i]));
const GAN_AT = indexOf(GAN);
const ZHI_AT = indexOf(ZHI);

function raw(list, kind, text, at, family = null) {
  list.push({ kind, text, part: PART[kind], at, family });
}

// Every relation a pair can form depends only on the two stems and the two
// branches, so the lookups are made once here for all 10×10 stem pairs and
// 12×12 branch pairs; a chart then reads a table cell per pair.

// Stem pair (a·10 + b): its combination row, clash row and whether one controls the other.
const STEM_PAIR = GAN.flatMap((a) => GAN.map((b) => {
  const wa = ganWx(a);
  const wb = ganWx(b);
  return Object.freeze({ he: rowOf(GAN_HE, a, b) ?? null, chong: rowOf(GAN_CHONG, a, b) ?? null, ke: KE[wa] === wb || KE[wb] === wa });
}));

// Branch pair (a·12 + b): combination and clash rows, and the branch relations
// in the order they are listed, each with the option that must be on for it.
const BRANCH_PAIR = ZHI.flatMap((a) => ZHI.map((b) => {
  const list = [];
  const add = (kind, text, family = null, needs = null) => list.push(Object.freeze({ kind, text, family, needs }));
  const zhiHe = rowOf(ZHI_HE, a, b) ?? null;
  // Branches in the order of the twelve, so one relation reads the same wherever found.
  const [x, y] = ZHI_AT[a] <= ZHI_AT[b] ? [a, b] : [b, a];
  if (zhiHe) add('六合', zhiHe[0] + zhiHe[1] + '合化' + zhiHe[2]);
  for (const [s, w, m, el] of SAN_HE) {
    const family = 'he' + el;
    if (same(x, y, s, w)) add('半合', s + w + '半合' + el + '局', family);
    else if (same(x, y, w, m)) add('半合', w + m + '半合' + el + '局', family);
    else if (same(x, y, s, m)) add('拱合', s + m + '拱合' + el + '局', family);
  }
  if (rowOf(ZHI_ANHE, x, y)) add('暗合', x + y + '暗合', null, 'anhe');
  const zhiChong = rowOf(ZHI_CHONG, a, b) ?? null;
  if (zhiChong) add('冲', x + y + '相冲');
  for (const [p, q, r, name] of SAN_XING) {
    const family = 'xing' + name;
    for (const [u, v] of [[p, q], [q, r], [p, r]]) {
      if (same(x, y, u, v)) add('刑', u + v + '相刑', family);
    }
  }
  for (const [p, q] of XIANG_XING) {
    if (same(x, y, p, q)) add('刑', p + q + '相刑');
  }
  if (x === y && ZI_XING.includes(x)) add('自刑', x + x + '自刑');
  if (rowOf(ZHI_HAI, x, y)) add('害', x + y + '相害');
  if (rowOf(ZHI_PO, x, y)) add('破', x + y + '相破', null, 'po');
  return Object.freeze({ he: zhiHe, chong: zhiChong, list: Object.freeze(list) });
}));

// A pillar whose stem or branch is not one of the ten or the twelve forms
// nothing on that side.
function pairRelations(out, a, b, i, j, opts) {
  const at = [i, j];
  if (a.gan === b.gan && a.zhi === b.zhi) raw(out, '伏吟', a.gan + a.zhi + '伏吟', at);

  const ga = GAN_AT[a.gan];
  const gb = GAN_AT[b.gan];
  const za = ZHI_AT[a.zhi];
  const zb = ZHI_AT[b.zhi];
  const stem = ga === undefined || gb === undefined ? null : STEM_PAIR[ga * 10 + gb];
  const branch = za === undefined || zb === undefined ? null : BRANCH_PAIR[za * 12 + zb];

  if (stem && branch) {
    if (stem.ke && branch.chong) raw(out, '天克地冲', a.gan + a.zhi + b.gan + b.zhi + '天克地冲', at);
    if (stem.he && branch.he) raw(out, '天合地合', a.gan + a.zhi + b.gan + b.zhi + '天合地合', at);
  }
  if (stem?.he) raw(out, '干合', stem.he[0] + stem.he[1] + '合化' + stem.he[2], at);
  if (stem?.chong) raw(out, '干冲', stem.chong[0] + stem.chong[1] + '相冲', at);

  if (!branch) return;
  for (const r of branch.list) {
    if (r.needs === null || opts[r.needs]) raw(out, r.kind, r.text, at, r.family);
  }
}

// Groups of three or four branches, in the order they are listed, each with the
// mask of its branches.
const GROUPS = Object.freeze([
  ...SAN_HUI.map(([p, q, r, el]) => ({ chars: [p, q, r], kind: '三会', text: p + q + r + '三会' + el + '局', family: null })),
  ...SAN_HE.map(([p, q, r, el]) => ({ chars: [p, q, r], kind: '三合', text: p + q + r + '三合' + el + '局', family: 'he' + el })),
  { chars: SI_KU, kind: '四库', text: SI_KU_TEXT, family: null },
  ...SAN_XING.map(([p, q, r, name]) => ({
    chars: [p, q, r], kind: '三刑', text: p + q + r + '三刑（' + name + '）', family: 'xing' + name,
  })),
].map((g) => Object.freeze({ ...g, idx: g.chars.map((c) => ZHI_AT[c]), mask: g.chars.reduce((m, c) => m | (1 << ZHI_AT[c]), 0) })));

// Every choice of one position per branch of the group, positions ascending within a choice.
function choices(where, idx) {
  let acc = [[]];
  for (const z of idx) acc = acc.flatMap((pre) => where[z].map((i) => [...pre, i]));
  return acc.map((at) => at.sort((u, v) => u - v));
}

function groupRelations(out, P) {
  let present = 0;
  const where = [];
  for (let i = 0; i < P.length; i++) {
    const z = ZHI_AT[P[i].zhi];
    if (z === undefined) continue;
    present |= 1 << z;
    (where[z] ??= []).push(i);
  }
  for (const g of GROUPS) {
    if ((present & g.mask) !== g.mask) continue;
    for (const at of choices(where, g.idx)) raw(out, g.kind, g.text, at, g.family);
  }
}

/** Relations among the pillars of `P` (records with `gan` and `zhi`). */
export function relate(P, { po = true, anhe = false, keep = () => true } = {}) {
  const opts = { po, anhe };
  const all = [];
  for (let i = 0; i < P.length; i++) {
    for (let j = i + 1; j < P.length; j++) pairRelations(all, P[i], P[j], i, j, opts);
  }
  groupRelations(all, P);

  // A complete group silences the pairs of its own family inside it.
  const groups = all.filter((r) => r.family && r.at.length >= 3);
  const silenced = (r) =>
    r.family &&
    r.at.length === 2 &&
    groups.some((g) => g.family === r.family && g.at.includes(r.at[0]) && g.at.includes(r.at[1]));

  const merged = new Map();
  for (const r of all) {
    if (silenced(r) || !keep(r.at)) continue;
    const prev = merged.get(r.text);
    if (prev) {
      for (const i of r.at) if (!prev.at.includes(i)) prev.at.push(i);
      prev.at.sort((u, v) => u - v);
    } else {
      merged.set(r.text, { kind: r.kind, text: r.text, part: r.part, at: [...r.at] });
    }
  }
  return [...merged.values()].sort((u, v) => KIND_RANK[u.kind] - KIND_RANK[v.kind]);
}

/** Relations within `A`, within `B`, and those that involve both. */
export function between(A, B, opts = {}) {
  const n = A.length;
  const keep = opts.keep ?? (() => true);
  const cross = (at) => at[0] < n && at[at.length - 1] >= n && keep(at);
  return {
    a: relate(A, opts),
    b: relate(B, opts),
    cross: relate([...A, ...B], { ...opts, keep: cross }),
  };
}
