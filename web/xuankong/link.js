// The flying-star page's deep link and the arguments of its AI tool: one set of
// parameters read into one normalised input and written back as a query. A
// sitting mountain may come as a name, a compass bearing or everyday words.

import { YEAR_MIN, YEAR_MAX } from '../shared/solar.js';
import { ToolInputError, readLinkWith } from '../shared/chart-link.js';
import { SHAN, shanIndex, yunOfYear, NUM } from './xuankong.js';

const NAMES = SHAN.map((s) => s.name).join('');

const absent = (v) => v === undefined || v === null || v === '';

// Each of the eight directions stands for the middle mountain of its palace.
const DIR_SHAN = { 北: 1, 东北: 4, 东: 7, 东南: 10, 南: 13, 西南: 16, 西: 19, 西北: 22 };
const OPPOSITE = { 北: '南', 南: '北', 东: '西', 西: '东', 东北: '西南', 西南: '东北', 东南: '西北', 西北: '东南' };
// Longest first, so that 东北 is never read as 东.
const DIR = '(东北|东南|西北|西南|东|南|西|北)';
const SIT_FACE = new RegExp(`^坐?${DIR}[朝向]${DIR}$`);
const SIT = new RegExp(`^坐?${DIR}$`);
const FACE = new RegExp(`^(?:大门|房子|门|面|房|宅|窗)?[朝向]${DIR}$`);
const FACE_AFTER = new RegExp(`^${DIR}向$`);

/** Everyday words for a sitting side → mountain index, or null. */
export function dirShan(text) {
  const t = String(text).replace(/東/g, '东').replace(/門/g, '门').replace(/方/g, '');
  let m = SIT_FACE.exec(t);
  if (m) return OPPOSITE[m[1]] === m[2] ? DIR_SHAN[m[1]] : null;
  m = SIT.exec(t);
  if (m) return DIR_SHAN[m[1]];
  // In property language the named side is the facing one; the house sits opposite.
  m = FACE.exec(t) ?? FACE_AFTER.exec(t);
  if (m) return DIR_SHAN[OPPOSITE[m[1]]];
  return null;
}

/** A raw sitting mountain → index 0–23 of SHAN; throws ToolInputError. */
export function zuoFrom(v) {
  const text = absent(v) ? '' : String(v).trim();
  if (!text) throw new ToolInputError('宅盘须给坐山 zuo：山名如「子」「子山午向」，或坐方罗盘度数 0–360');
  if (/^\d+(?:\.\d+)?$/.test(text)) {
    const bearing = Number(text);
    if (bearing >= 360) throw new ToolInputError('罗盘度数须在 0–360 之间');
    // Each mountain reaches from 7.5° before its centre (included) to 7.5° after it.
    return Math.floor((((((bearing - 345 + 7.5) % 360) + 360) % 360)) / 15);
  }
  const said = dirShan(text);
  if (said !== null) return said;
  const first = [...text.replace(/^坐/, '')][0];
  const i = first === undefined ? -1 : shanIndex(first);
  if (i < 0) throw new ToolInputError(`「${text}」不是二十四山：${NAMES}`);
  return i;
}

// An integer given as a number or as text of an optional minus sign and digits.
function integerOf(v) {
  if (typeof v === 'number') return Number.isInteger(v) ? v : NaN;
  const t = String(v).trim();
  return /^-?\d+$/.test(t) ? Number(t) : NaN;
}

function yearOf(v, key) {
  if (absent(v)) return null;
  const y = integerOf(v);
  if (!(y >= YEAR_MIN && y <= YEAR_MAX)) throw new ToolInputError(`${key} 须是 ${YEAR_MIN}–${YEAR_MAX} 的公历年`);
  return y;
}

/** Query parameters or tool arguments → normalised input; throws ToolInputError. */
export function normalizeInput(raw = {}) {
  const mode = raw.mode ?? (Object.hasOwn(raw, 'zuo') ? 'zhai' : 'shi');
  if (mode !== 'zhai' && mode !== 'shi') throw new ToolInputError('mode 只认 zhai（宅盘）或 shi（流年时盘）');
  const year = yearOf(raw.year, 'year');
  if (mode === 'shi') {
    if (year === null) throw new ToolInputError('时盘须给 year：看哪一年的流年九星');
    return { mode, year };
  }
  const build = yearOf(raw.build, 'build');
  let yun = null;
  if (build !== null) {
    yun = yunOfYear(build);
    if (!absent(raw.yun) && Number(String(raw.yun).trim()) !== yun) {
      throw new ToolInputError(`${build} 年建成属${NUM[yun]}运，与所给 yun=${raw.yun} 不合`);
    }
  } else if (!absent(raw.yun)) {
    yun = integerOf(raw.yun);
    if (!(yun >= 1 && yun <= 9)) throw new ToolInputError('yun 须是 1–9');
  }
  if (yun === null) throw new ToolInputError('宅盘须给宅运 yun（1–9）或建成之年 build');
  return { mode, yun, build, zuo: zuoFrom(raw.zuo), year };
}

/** The query text of a normalised input (without "?"). */
export function linkQuery(input) {
  const q = new URLSearchParams();
  q.set('mode', input.mode);
  if (input.mode === 'zhai') {
    q.set('yun', String(input.yun));
    if (input.build !== null && input.build !== undefined) q.set('build', String(input.build));
    q.set('zuo', SHAN[input.zuo].name);
  }
  if (input.year !== null && input.year !== undefined) q.set('year', String(input.year));
  return q.toString();
}

/** The normalised input of a page's query, or null for no link or a bad one. */
export function readLink(search) {
  return readLinkWith(search, (q) => Object.hasOwn(q, 'mode'), normalizeInput);
}
