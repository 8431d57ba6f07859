// The six-line deep link and tool arguments.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseLines, normalizeInput, linkQuery, readLink, LINK_KEYS } from '../../web/liuyao/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const MSG_LINES = 'lines 须是六个数，自初爻至上爻：6 老阴、7 少阳、8 少阴、9 老阳，如 789667';
const toolFails = (fn, message) => assert.throws(fn, (e) => e instanceof ToolInputError && (message === undefined || e.message === message));

test('parseLines reads separators of both widths and refuses anything else', () => {
  assert.deepEqual(parseLines('7,8,9，6 6 7'), [7, 8, 9, 6, 6, 7]);
  assert.deepEqual(parseLines(789667), [7, 8, 9, 6, 6, 7]);
  for (const bad of ['78966', '789665', '7896677', '', null, '78966a']) toolFails(() => parseLines(bad), MSG_LINES);
});

test('normalizeInput asks for the time first, then lines, clock and zone', () => {
  toolFails(() => normalizeInput({ lines: 'x' }), '须给起卦时刻 time（YYYY-MM-DDTHH:mm）：日辰月建由它定');
  toolFails(() => normalizeInput({ lines: 'x', time: '' }), '须给起卦时刻 time（YYYY-MM-DDTHH:mm）：日辰月建由它定');
  toolFails(() => normalizeInput({ lines: '78966', time: '2026-10-29T15:20' }), MSG_LINES);
  toolFails(() => normalizeInput({ lines: '789667', time: '2026-10-29' }));
  toolFails(() => normalizeInput({ lines: '789667', time: '2026-10-29T15:20', tz: 'x' }));
  assert.deepEqual(normalizeInput({ lines: '789667', time: '2026-10-29T15:20' }),
    { values: [7, 8, 9, 6, 6, 7], clock: { year: 2026, month: 10, day: 29, hour: 15, minute: 20 }, tz: 480 });
  assert.equal(normalizeInput({ lines: '789667', time: '2026-10-29T15:20', tz: '+05:30' }).tz, 330);
});

test('the link writes and reads back the same input', () => {
  const input = normalizeInput({ lines: '789667', time: '2026-10-29T15:20', tz: -300 });
  const q = linkQuery(input);
  assert.equal(linkQuery(normalizeInput({ lines: '789667', time: '2026-10-29T15:20', tz: 480 })), 'lines=789667&time=2026-10-29T15%3A20&tz=480');
  assert.deepEqual(readLink(`?${q}`), input);
  assert.deepEqual(LINK_KEYS, ['lines', 'time', 'tz']);
});

test('readLink: null without both keys or with bad values; a far year still reads', () => {
  assert.equal(readLink(''), null);
  assert.equal(readLink('?lines=789667'), null);
  assert.equal(readLink('?time=2026-10-29T15:20'), null);
  assert.equal(readLink('?lines=78966&time=2026-10-29T15:20'), null);
  assert.equal(readLink('?lines=789667&time=2026-10-29T15:20&tz=abc'), null);
  assert.equal(readLink('?lines=789667&time=2026-10-29T15:20').tz, 480);
  // The link reader keeps the wider clock range; the page tells the user it cannot cast.
  assert.equal(readLink('?lines=789667&time=1800-01-01T10:00').clock.year, 1800);
});
