// The flying-star page's state: one plain object that the controllers read and
// change, the pure steps that fill it from storage and a link, and the small
// decisions of its controls (layer switches, period and mountain steps, typed
// years). Nothing here touches the page.

import { YEAR_MIN, YEAR_MAX } from '../shared/solar.js';
import { clockOfInstant } from '../shared/calendar.js';
import { fengshuiYear, yunOfYear } from './xuankong.js';
import { LAYER, LENS_DEFAULT } from './view.js';

export const MODE_KEY = 'xuankong.mode';
export const ZHAI_KEY = 'xuankong.zhai';
export const lensKey = (mode) => `xuankong.lens.${mode}`;

/** Most standing houses were built in period 8; 子山午向 is the plainest start. */
export const ZHAI_DEFAULT = Object.freeze({ yun: 8, build: null, zuo: 1 });

/** The present year counted from 立春 on the machine's clock. */
export function presentYear(ms = Date.now()) {
  return fengshuiYear(ms, clockOfInstant(ms).getUTCFullYear());
}

/**
 * A fresh state in `year`: `mode` the chart shown, `year` the year looked at
 * (the time chart's and the house chart's annual layer), `zhai` the house,
 * `lens` the shown layer keys of each chart.
 */
export function createState(year) {
  return {
    mode: 'shi',
    year,
    zhai: { ...ZHAI_DEFAULT },
    lens: { shi: [...LENS_DEFAULT.shi], zhai: [...LENS_DEFAULT.zhai] },
  };
}

function parsed(text) {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The stored chart kind, or "shi". */
export function readMode(text) {
  const v = parsed(text);
  return v === 'zhai' || v === 'shi' ? v : 'shi';
}

const clampYear = (y) => Math.min(YEAR_MAX, Math.max(YEAR_MIN, y));

/** The stored house, whole or not at all: a bad period or mountain gives the default. */
export function readZhai(text) {
  const v = parsed(text);
  if (!v || typeof v !== 'object' || Array.isArray(v)) return { ...ZHAI_DEFAULT };
  const { yun, zuo, build } = v;
  if (!Number.isInteger(yun) || yun < 1 || yun > 9 || !Number.isInteger(zuo) || zuo < 0 || zuo > 23) {
    return { ...ZHAI_DEFAULT };
  }
  return { yun, build: Number.isInteger(build) ? clampYear(build) : null, zuo };
}

/** The text kept under ZHAI_KEY. */
export const keptZhai = (h) => JSON.stringify({ yun: h.yun, build: h.build, zuo: h.zuo });

/** A stored layer list filtered to the chart's layers, in their order; empty gives the default. */
export function readLens(text, mode) {
  const v = parsed(text);
  const list = Array.isArray(v) ? inOrder(mode, v) : [];
  return list.length ? list : [...LENS_DEFAULT[mode]];
}

const inOrder = (mode, keys) => LAYER[mode].map((l) => l.key).filter((k) => keys.includes(k));

/** A click on a layer switch: toggled, except that the last shown layer stays. */
export function toggleLayer(mode, shown, key) {
  if (!shown.includes(key)) return inOrder(mode, [...shown, key]);
  return shown.length > 1 ? shown.filter((k) => k !== key) : [...shown];
}

/** Every layer of a chart. */
export const allLayers = (mode) => LAYER[mode].map((l) => l.key);

/** A period chosen by hand replaces the building year given before. */
export const houseOfYun = (h, yun) => ({ yun, build: null, zuo: h.zuo });

/** A building year sets the house's period. */
export const houseOfBuild = (h, build) => ({ yun: yunOfYear(build), build, zuo: h.zuo });

/** One step round a ring of `n` values from 1 (periods) or 0 (mountains). */
export const stepYun = (yun, dir) => ((yun - 1 + dir + 9) % 9) + 1;
export const stepZuo = (zuo, dir) => (((zuo + dir) % 24) + 24) % 24;

/** Keys of the period picker and the compass: Right and Down forward, Left and Up back. */
export function arrowDir(key) {
  if (key === 'ArrowRight' || key === 'ArrowDown') return 1;
  if (key === 'ArrowLeft' || key === 'ArrowUp') return -1;
  return 0;
}

/** The digits typed in a year field → a year clamped to the range, or null. */
export function yearOfText(text) {
  const digits = String(text ?? '').replace(/\D/g, '');
  return digits ? clampYear(Number(digits)) : null;
}

/** A year moved by one, kept in range. */
export const stepYear = (y, dir) => clampYear(y + dir);

/**
 * Wheel delta summed until it makes whole steps of `unit`: returns the signed
 * steps (wheel down, a positive delta, is a step back) and what is left over.
 */
export function wheelSteps(acc, delta, unit = 40) {
  let rest = acc + delta;
  let steps = 0;
  while (Math.abs(rest) >= unit) {
    const down = rest > 0;
    steps += down ? -1 : 1;
    rest += down ? -unit : unit;
  }
  return { steps, rest };
}

/**
 * The state a deep link shows: its chart, its year when it has one (with the
 * annual layer on, whatever the stored layers say), its house.
 */
export function applyLink(state, link) {
  state.mode = link.mode;
  if (link.year !== null && link.year !== undefined) {
    state.year = link.year;
    const shown = state.lens[link.mode];
    if (!shown.includes('nian')) state.lens[link.mode] = inOrder(link.mode, [...shown, 'nian']);
  }
  if (link.mode === 'zhai') state.zhai = { yun: link.yun, build: link.build, zuo: link.zuo };
  return state;
}
