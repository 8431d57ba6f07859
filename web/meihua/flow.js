// What the plum-blossom page decides that is not drawing: the hour choice, the
// time panel's commits, steps and wheel, the keys of the hour list and the
// tabs, what a cast still lacks, the page snapshot, the snapshot a page opens
// with, and the case journal's writes and its answer to another writer.
// Pure: the controllers feed it the state and draw what it returns.

import { clockDate } from '../shared/calendar.js';
import { VERIFIED_MIN, VERIFIED_MAX } from '../shared/solar.js';
import { TRIGRAMS, ORDER } from './meihua.js';
import { parseGuaInput } from './gua-input.js';
import { readChartState, clockOf } from './chart-state.js';
import { readLink } from './link.js';
import { normalizeRecord } from './records.js';
import { OPTIONS, snapshotOfLink } from './state.js';

export const WHEEL_STEP = 40;
export const TAB_ORDER = Object.freeze(['xiang', 'shi', 'li']);

export function optionIndex(value) {
  return Math.max(0, OPTIONS.findIndex((o) => o.value === value));
}

/** The hour picker's value text. */
export function pickerText(value) {
  const o = OPTIONS[optionIndex(value)];
  return o.value === 'auto' ? '自动 · 依此刻时辰' : `${o.name} · ${o.span} · 数 ${o.num}`;
}

/** The moment of a trigram cast: `at` with the chosen double hour's start hour, minutes kept. */
export function castMoment(at, value) {
  const o = OPTIONS[optionIndex(value)];
  const t = new Date(at.getTime());
  if (o.hour !== null) t.setUTCHours(o.hour, at.getUTCMinutes(), 0, 0);
  return t;
}

const PARTS = ['y', 'm', 'd', 'h', 'i'];
const leap = (y) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
const daysIn = (y, m) => (m === 2 ? (leap(y) ? 29 : 28) : [4, 6, 9, 11].includes(m) ? 30 : 31);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

export function partsOf(at) {
  return { y: at.getUTCFullYear(), m: at.getUTCMonth() + 1, d: at.getUTCDate(), h: at.getUTCHours(), i: at.getUTCMinutes() };
}

/** The moment with one part replaced by `n`, every part clamped to the panel's range. */
export function commitPart(at, part, n) {
  if (!PARTS.includes(part) || !Number.isFinite(n)) return null;
  const p = { ...partsOf(at), [part]: n };
  const y = clamp(p.y, VERIFIED_MIN, VERIFIED_MAX);
  const m = clamp(p.m, 1, 12);
  const d = clamp(p.d, 1, daysIn(y, m));
  return clockDate(y, m - 1, d, clamp(p.h, 0, 23), clamp(p.i, 0, 59));
}

/** The moment one step up (dir 1) or down (−1) in one part; null outside the panel's years. */
export function stepPart(at, part, dir) {
  const p = partsOf(at);
  let t;
  if (part === 'y' || part === 'm') {
    let y = p.y;
    let m = p.m;
    if (part === 'y') y += dir;
    else {
      m += dir;
      if (m > 12) { m = 1; y += 1; }
      if (m < 1) { m = 12; y -= 1; }
    }
    if (y < VERIFIED_MIN || y > VERIFIED_MAX) return null;
    t = clockDate(y, m - 1, Math.min(p.d, daysIn(y, m)), p.h, p.i);
  } else if (part === 'd') {
    t = clockDate(p.y, p.m - 1, p.d + dir, p.h, p.i);
  } else if (part === 'h' || part === 'i') {
    const ms = part === 'h' ? 3600000 : 60000;
    t = new Date(clockDate(p.y, p.m - 1, p.d, p.h, p.i).getTime() + dir * ms);
  } else {
    return null;
  }
  const y = t.getUTCFullYear();
  return y < VERIFIED_MIN || y > VERIFIED_MAX ? null : t;
}

/** Whole wheel steps in a running sum of deltas: scrolling down (positive) steps up. */
export function wheelSteps(sum) {
  const steps = Math.trunc(sum / WHEEL_STEP);
  return { steps, rest: sum - steps * WHEEL_STEP };
}

/** The highlighted row after a key in the open hour list, or null for a key it does not move by. */
export function pickerKey(active, key, last = OPTIONS.length - 1) {
  if (key === 'ArrowDown') return Math.min(last, active + 1);
  if (key === 'ArrowUp') return Math.max(0, active - 1);
  if (key === 'Home') return 0;
  if (key === 'End') return last;
  return null;
}

/** The tab beside `mode` for ArrowLeft or ArrowRight, wrapping around. */
export function tabBeside(mode, key) {
  const at = TAB_ORDER.indexOf(mode);
  return TAB_ORDER[(at + (key === 'ArrowRight' ? 1 : TAB_ORDER.length - 1)) % TAB_ORDER.length];
}

/** The alert of a trigram cast that lacks a trigram, or '' when both are chosen. */
export function castAlert({ upper, lower }) {
  if (!upper && !lower) return '上下二卦皆未择，卦不能成。';
  if (!upper) return '上卦未择 —— 外卦所示为境，不可空。';
  if (!lower) return '下卦未择 —— 内卦所示为己，不可空。';
  return '';
}

/**
 * What typing in the pair field means: {pair} when it names two trigrams,
 * else {pair: null, error}, where a lone trigram name (the first of the two
 * being typed) is no error yet.
 */
export function inputVerdict(text) {
  const pair = parseGuaInput(text);
  if (pair) return { pair, error: false };
  const chars = [...String(text ?? '').replace(/\s+/g, '')];
  const lone = chars.length === 1 && ORDER.some((id) => TRIGRAMS[id].name === chars[0]);
  return { pair: null, error: chars.length >= 2 || (chars.length === 1 && !lone) };
}

/** The plate's empty text: on the journal tab it says when the journal is empty. */
export function emptyKey(state) {
  if (state.mode === 'li') return state.journal.cases.length ? 'li' : 'liEmpty';
  return state.mode;
}

/** The page snapshot of the state (the typed pair and the scroll come from the page). */
export function snapshotOf(state, scrollY = 0) {
  const chart = state.currentChart;
  const s = {
    version: 1,
    mode: state.mode,
    chart: chart && { ...chart, clock: [...chart.clock] },
    picked: { ...state.picked },
    input: state.input,
    shi: state.shi.value,
    follow: state.when.follow,
    when: clockOf(state.when.at),
    scrollY: Math.max(0, scrollY),
  };
  if (state.mode === 'li') s.caseId = state.journal.selected ?? '';
  return s;
}

function linkSnapshot(search) {
  const link = readLink(search);
  if (!link) return null;
  try {
    return readChartState(snapshotOfLink(link));
  } catch {
    return null;
  }
}

/**
 * The snapshot and tab a page opens with: a `chart` query first, then a deep
 * link, then the history state; without a snapshot the address's hash names
 * the tab.
 */
export function openingOf(search, hash, historyState) {
  const snap = readChartState(new URLSearchParams(search).get('chart') ?? '')
    ?? linkSnapshot(search)
    ?? readChartState(historyState ?? null);
  const hashMode = hash === '#shi' ? 'shi' : hash === '#li' ? 'li' : null;
  return { snap, mode: snap?.mode ?? hashMode ?? 'xiang' };
}

/**
 * The journal after a save, from the list as the write reads it: `fields`
 * the form's name, event and time; `editing` the id of the case in the form,
 * or null for a new case of `chart` cast on tab `mode` under the new id `id`.
 * Returns {record, next} or {error}.
 */
export function savedJournal(list, { editing, fields, chart, mode, id }) {
  let record;
  let next;
  if (editing) {
    const at = list.findIndex((r) => r.id === editing);
    if (at < 0) return { error: '原卦例已不存在，未保存。' };
    record = normalizeRecord({ ...list[at], ...fields });
    next = record && list.map((r, k) => (k === at ? record : r));
  } else {
    if (!chart) return { error: '卦未成，无可保存。' };
    record = normalizeRecord({ id, ...fields, mode, chart });
    next = record && [record, ...list];
  }
  if (!record) return { error: '卦例资料不合，未保存。' };
  return { record, next };
}

/**
 * What the journal tab does once the journal has been read again (another tab
 * or a sync wrote it): 'reset' when the case on the plate is no longer listed,
 * else 'redraw'. A read that failed left the list empty, so its case is gone
 * too, and nothing of the old list stays on the page.
 */
export function afterReload(journal) {
  const { selected, cases } = journal;
  return selected && !cases.some((r) => r.id === selected) ? 'reset' : 'redraw';
}
