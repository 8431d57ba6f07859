// The almanac's deep link (ganzhili.html?date=2026-10-29) and its tool
// argument: a whole day on the China clock, so a date only, no hour and no zone.

import { parseDate, formatDate, readLinkWith } from '../shared/chart-link.js';

/** Query parameters or tool arguments → {date}; throws ToolInputError. */
export function normalizeInput(raw = {}) {
  return { date: parseDate(raw.date) };
}

/** The query text of a normalised input (without "?"). */
export function linkQuery(input) {
  return `date=${formatDate(input.date)}`;
}

/** The normalised input of a page's query (a repeated key keeps its last value), or null for no link or a bad one. */
export function readLink(search) {
  return readLinkWith(search, (q) => Object.hasOwn(q, 'date'), normalizeInput);
}
