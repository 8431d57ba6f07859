import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeInput, linkQuery, readLink } from '../../web/ganzhili/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

test('a link reads one date and writes it back the same', () => {
  assert.deepEqual(readLink('?date=2026-10-29'), { date: { year: 2026, month: 10, day: 29 } });
  assert.deepEqual(readLink('date=1582-10-04&x=1'), { date: { year: 1582, month: 10, day: 4 } });
  for (const date of ['0999-03-01', '1582-10-15', '3000-12-31', '0001-01-01']) {
    const input = normalizeInput({ date });
    assert.equal(linkQuery(input), `date=${date}`);
    assert.deepEqual(readLink(`?${linkQuery(input)}`), input);
  }
  assert.equal(linkQuery({ date: { year: 999, month: 3, day: 1 } }), 'date=0999-03-01');
  // A repeated key keeps its last value, as in every other tool's link.
  assert.deepEqual(readLink('?date=2026-10-29&date=1999-01-02'), { date: { year: 1999, month: 1, day: 2 } });
  assert.equal(readLink('?date=2026-10-29&date=bad'), null);
});

test('an absent or impossible date is no link; the reader refuses with a sentence', () => {
  for (const q of ['', '?', '?day=2026-10-29', '?date=2026-02-30', '?date=1582-10-10', '?date=2026-1-5', '?date=', '?date=0000-01-01']) {
    assert.equal(readLink(q), null, q);
  }
  assert.throws(() => normalizeInput({ date: '2026-02-30' }), (e) => e instanceof ToolInputError && e.message === '没有 2026 年 2 月 30 日这一天');
  assert.throws(() => normalizeInput({}), (e) => e instanceof ToolInputError && /YYYY-MM-DD/.test(e.message));
});
