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
const zhiIdx = (z) => ZHI.indexOf(z);
const ganWx = (g) => GAN_WX[GAN.indexOf(g)];

function raw(list, kind, text, at, family = null) {
  list.push({ kind, text, part: PART[kind], at, family });
}

function pairRelations(out, a, b, i, j, opts) {
  const at = [i, j];
  if (a.gan === b.gan && a.zhi === b.zhi) raw(out, '伏吟', a.gan + a.zhi + '伏吟', at);

  const stemHe = rowOf(GAN_HE, a.gan, b.gan);
  const wa = ganWx(a.gan);
  const wb = ganWx(b.gan);
  const stemKe = KE[wa] === wb || KE[wb] === wa;
  const zhiHe = rowOf(ZHI_HE, a.zhi, b.zhi);
  const zhiChong = rowOf(ZHI_CHONG, a.zhi, b.zhi);

  if (stemKe && zhiChong) raw(out, '天克地冲', a.gan + a.zhi + b.gan + b.zhi + '天克地冲', at);
  if (stemHe && zhiHe) raw(out, '天合地合', a.gan + a.zhi + b.gan + b.zhi + '天合地合', at);
  if (stemHe) raw(out, '干合', stemHe[0] + stemHe[1] + '合化' + stemHe[2], at);
  const stemChong = rowOf(GAN_CHONG, a.gan, b.gan);
  if (stemChong) raw(out, '干冲', stemChong[0] + stemChong[1] + '相冲', at);

  // Branches in the order of the twelve, so one relation reads the same wherever found.
  const [x, y] = zhiIdx(a.zhi) <= zhiIdx(b.zhi) ? [a.zhi, b.zhi] : [b.zhi, a.zhi];

  if (zhiHe) raw(out, '六合', zhiHe[0] + zhiHe[1] + '合化' + zhiHe[2], at);
  for (const [s, w, m, el] of SAN_HE) {
    const family = 'he' + el;
    if (same(x, y, s, w)) raw(out, '半合', s + w + '半合' + el + '局', at, family);
    else if (same(x, y, w, m)) raw(out, '半合', w + m + '半合' + el + '局', at, family);
    else if (same(x, y, s, m)) raw(out, '拱合', s + m + '拱合' + el + '局', at, family);
  }
  if (opts.anhe && rowOf(ZHI_ANHE, x, y)) raw(out, '暗合', x + y + '暗合', at);
  if (zhiChong) raw(out, '冲', x + y + '相冲', at);
  for (const [p, q, r, name] of SAN_XING) {
    const family = 'xing' + name;
    for (const [u, v] of [[p, q], [q, r], [p, r]]) {
      if (same(x, y, u, v)) raw(out, '刑', u + v + '相刑', at, family);
    }
  }
  for (const [p, q] of XIANG_XING) {
    if (same(x, y, p, q)) raw(out, '刑', p + q + '相刑', at);
  }
  if (x === y && ZI_XING.includes(x)) raw(out, '自刑', x + x + '自刑', at);
  if (rowOf(ZHI_HAI, x, y)) raw(out, '害', x + y + '相害', at);
  if (opts.po && rowOf(ZHI_PO, x, y)) raw(out, '破', x + y + '相破', at);
}

// Every choice of one position per character, positions ascending within a choice.
function choices(P, chars) {
  const places = chars.map((c) => P.flatMap((p, i) => (p.zhi === c ? [i] : [])));
  if (places.some((l) => l.length === 0)) return [];
  let acc = [[]];
  for (const l of places) acc = acc.flatMap((pre) => l.map((i) => [...pre, i]));
  return acc.map((at) => at.sort((u, v) => u - v));
}

function groupRelations(out, P) {
  for (const [p, q, r, el] of SAN_HUI) {
    for (const at of choices(P, [p, q, r])) raw(out, '三会', p + q + r + '三会' + el + '局', at);
  }
  for (const [p, q, r, el] of SAN_HE) {
    for (const at of choices(P, [p, q, r])) raw(out, '三合', p + q + r + '三合' + el + '局', at, 'he' + el);
  }
  for (const at of choices(P, SI_KU)) raw(out, '四库', SI_KU_TEXT, at);
  for (const [p, q, r, name] of SAN_XING) {
    for (const at of choices(P, [p, q, r])) {
      raw(out, '三刑', p + q + r + '三刑（' + name + '）', at, 'xing' + name);
    }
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
