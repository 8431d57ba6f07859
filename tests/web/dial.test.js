import test from 'node:test';
import assert from 'node:assert/strict';
import { clockOfCivil, civilOfClock } from '../../web/shared/calendar.js';
import { WHEEL_STEP, stepField, typedField } from '../../web/shared/dial.js';

// Civil date and time of a clock date as "Y-MM-DD HH:mm".
const civil = (date) => {
  if (!date) return null;
  const c = civilOfClock(date);
  const p = (v) => String(v).padStart(2, '0');
  return `${c.y}-${p(c.m)}-${p(c.d)} ${p(c.h)}:${p(c.mi)}`;
};
const at = (y, m, d, h = 12, mi = 0) => clockOfCivil(y, m, d, h, mi);

test('one wheel step is 40', () => {
  assert.equal(WHEEL_STEP, 40);
});

test('stepping a field', () => {
  const cases = [
    // The reform gap: turning back from the 15th lands on the 4th, on from the 4th on the 15th.
    [at(1582, 10, 15), 'd', -1, '1582-10-04 12:00'],
    [at(1582, 10, 4), 'd', 1, '1582-10-15 12:00'],
    [at(1582, 10, 16), 'd', -1, '1582-10-15 12:00'],
    [at(1582, 9, 10), 'm', 1, '1582-10-15 12:00'],
    // Day clamped to the new month.
    [at(2023, 1, 31), 'm', 1, '2023-02-28 12:00'],
    [at(2024, 2, 29), 'y', -1, '2023-02-28 12:00'],
    [at(2024, 3, 31), 'm', -1, '2024-02-29 12:00'],
    // Julian leap years before the reform.
    [at(1500, 2, 29), 'y', -1, '1499-02-28 12:00'],
    [at(1496, 2, 29), 'y', 4, '1500-02-29 12:00'],
    // Hour and minute carry.
    [at(2024, 12, 31, 23, 59), 'n', 1, '2025-01-01 00:00'],
    [at(2024, 3, 1, 20, 15), 'h', 10, '2024-03-02 06:15'],
    [at(2024, 3, 1, 0, 0), 'n', -1, '2024-02-29 23:59'],
    [at(1582, 10, 15, 0, 30), 'h', -1, '1582-10-04 23:30'],
    [at(2024, 5, 10), 'y', 10, '2034-05-10 12:00'],
    [at(2998, 5, 10), 'y', 10, '3000-05-10 12:00'],
    // Year, month and day stop at their ends; nothing leaves the year range.
    [at(2024, 1, 31), 'd', 1, null],
    [at(2024, 12, 5), 'm', 1, null],
    [at(2024, 1, 5), 'm', -1, null],
    [at(3000, 6, 1), 'y', 1, null],
    [at(1, 6, 1), 'y', -1, null],
    [at(3000, 12, 31, 23, 0), 'h', 1, null],
    [at(3000, 12, 31, 23, 59), 'n', 1, null],
    [at(1, 1, 1, 0, 0), 'n', -1, null],
  ];
  for (const [from, key, dir, want] of cases) {
    assert.equal(civil(stepField(from, key, dir)), want, `${civil(from)} ${key} ${dir}`);
  }
});

test('typing into a field', () => {
  const cases = [
    [at(1582, 10, 3), 'd', '10', '1582-10-15 12:00'],
    [at(1582, 10, 20), 'd', '10', '1582-10-04 12:00'],
    [at(2023, 2, 10), 'd', '99', '2023-02-28 12:00'],
    [at(2024, 5, 10), 'y', '5000', '3000-05-10 12:00'],
    [at(2024, 5, 10), 'y', '0', '1-05-10 12:00'],
    [at(2024, 5, 10), 'y', '1987', '1987-05-10 12:00'],
    [at(1500, 2, 29), 'y', '1700', '1700-02-28 12:00'],
    [at(2024, 5, 10), 'm', '13', '2024-12-10 12:00'],
    [at(2024, 5, 10), 'm', '00', '2024-01-10 12:00'],
    [at(2024, 5, 10, 8, 30), 'h', '77', '2024-05-10 23:30'],
    [at(2024, 5, 10, 8, 30), 'n', ' 5 ', '2024-05-10 08:05'],
    // No change, or no number: nothing.
    [at(2024, 5, 10), 'y', '2024', null],
    [at(2024, 5, 10), 'd', '10', null],
    [at(2024, 5, 10), 'd', '', null],
    [at(2024, 5, 10), 'd', '1a', null],
  ];
  for (const [from, key, text, want] of cases) {
    assert.equal(civil(typedField(from, key, text)), want, `${civil(from)} ${key} "${text}"`);
  }
});

test('a step never changes the clock date it was given', () => {
  const from = at(2024, 1, 31, 23, 59);
  const before = from.getTime();
  stepField(from, 'n', 1);
  stepField(from, 'm', 1);
  typedField(from, 'y', '1987');
  assert.equal(from.getTime(), before);
});
