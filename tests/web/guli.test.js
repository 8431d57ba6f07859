import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { SHUO_KB, QI_KB, QI_END_JD, calcShuo, calcQi, shuoCorrections } from '../../web/shared/guli.js';

test('the packed correction string unpacks to the published one', () => {
  const s = shuoCorrections();
  assert.equal(s.length, 16598);
  const counts = { 0: 0, 1: 0, 2: 0 };
  for (const c of s) counts[c]++;
  assert.deepEqual(counts, { 0: 14695, 1: 1703, 2: 200 });
  assert.equal(createHash('sha256').update(s).digest('hex'), '7222d2aaec53c38a1d601e04c205e58cc1a96bd164702443a9610c571c8127f7');
});

test('tables close where the historical calendars end', () => {
  assert.equal(SHUO_KB.length, 11 * 2 + 1);
  assert.equal(SHUO_KB.at(-1), 1947168);
  assert.equal(QI_KB.length, 35 * 2 + 1);
  assert.equal(QI_KB.at(-1), 2322147.76);
  assert.equal(QI_END_JD, 2322140.76);
});

test('routines answer null outside their tables', () => {
  const J2000 = 2451545;
  assert.equal(calcShuo(SHUO_KB[0] - 14 - 1 - J2000), null);
  assert.equal(calcShuo(2436935 - J2000), null); // 1960-01-01
  assert.notEqual(calcShuo(2436935 - 40 - J2000), null);
  assert.equal(calcQi(QI_KB[0] - 7 - 1 - J2000), null);
  assert.equal(calcQi(QI_KB.at(-1) - 7 - J2000), null);
  assert.notEqual(calcQi(QI_KB.at(-1) - 8 - J2000), null);
});

test('the recorded deviation of the year -103 moves its new moon a day', () => {
  // The segment lookup near Julian Day 1683460 gives 1683461.
  const J2000 = 2451545;
  assert.equal(calcShuo(1683460 - J2000), 1683461 - J2000);
});
