// The six-line deep link (lines, time, tz) and the tool arguments share one
// reader, so a chart set out by the tool and the page opened from its link agree.

import { ToolInputError, parseClock, parseTz, formatClock } from '../shared/chart-link.js';

const MSG_LINES = 'lines 须是六个数，自初爻至上爻：6 老阴、7 少阳、8 少阴、9 老阳，如 789667';
const MSG_TIME = '须给起卦时刻 time（YYYY-MM-DDTHH:mm）：日辰月建由它定';

export const LINK_KEYS = Object.freeze(['lines', 'time', 'tz']);

export function parseLines(value) {
  const digits = String(value ?? '').replace(/[\s,，]/g, '');
  if (!/^[6-9]{6}$/.test(digits)) throw new ToolInputError(MSG_LINES);
  return [...digits].map(Number);
}

export function normalizeInput(raw = {}) {
  const time = raw?.time;
  if (time === undefined || time === null || time === '') throw new ToolInputError(MSG_TIME);
  return { values: parseLines(raw.lines), clock: parseClock(time), tz: parseTz(raw.tz) };
}

export function linkQuery(input) {
  return new URLSearchParams([
    ['lines', input.values.join('')],
    ['time', formatClock(input.clock)],
    ['tz', String(input.tz)],
  ]).toString();
}

export function readLink(search) {
  const q = new URLSearchParams(search ?? '');
  if (!q.has('lines') || !q.has('time')) return null;
  try {
    return normalizeInput({ lines: q.get('lines'), time: q.get('time'), tz: q.get('tz') ?? undefined });
  } catch (e) {
    if (e instanceof ToolInputError) return null;
    throw e;
  }
}
