import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeInput, linkQuery, recordOf, readLink } from '../../web/ziwei/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const refused = (raw, message) =>
  assert.throws(() => normalizeInput(raw), (e) => e instanceof ToolInputError && e.message === message, JSON.stringify(raw));

test('inputs are checked in order with their sentences', () => {
  refused({}, '须给出生时间 time（出生地钟表上的时间，YYYY-MM-DDTHH:mm）');
  refused({ time: '', sex: 'm' }, '须给出生时间 time（出生地钟表上的时间，YYYY-MM-DDTHH:mm）');
  refused({ time: 'bad', leap: 'x', zi: 'y' }, 'leap 只认 split（闰月十五分界）或 same（闰月全作本月）');
  refused({ time: 'bad', zi: 'y' }, 'zi 只认 next（子初换日）或 same（子正换日）');
  refused({ time: 'bad', sex: 'm' }, '时间须写作 YYYY-MM-DDTHH:mm，如 1990-05-12T08:30（出生地钟表上的时间）');
  refused({ time: '1990-05-12T08:30' }, '须注明男（m）或女（f）：大运顺逆、神煞都随乾坤而变');
  refused({ time: '1582-10-10T08:30', sex: 'f' }, '1582 年 10 月 5 日至 14 日不存在（儒略历改格里历时略去）；此前日期按儒略历写');
});

test('a link reads, writes back in key order and gives the record', () => {
  const input = readLink('?time=1990-05-12T08:30&sex=f&extra=1');
  assert.deepEqual(input, { clock: { year: 1990, month: 5, day: 12, hour: 8, minute: 30 }, sex: 0, leap: 'split', zi: 'next' });
  assert.equal(linkQuery(input), 'time=1990-05-12T08%3A30&sex=f&leap=split&zi=next');
  assert.deepEqual(readLink(`?${linkQuery({ ...input, leap: 'same', zi: 'same' })}`), { ...input, leap: 'same', zi: 'same' });
  assert.deepEqual(recordOf({ ...input, sex: 1 }), {
    name: '', year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next',
  });
});

test('links without time or sex, or with a bad value, are ignored', () => {
  for (const q of ['', '?time=1990-05-12T08:30', '?sex=m', '?time=1990-05-12T08:30&sex=m&zi=noon', '?time=1990-13-12T08:30&sex=m', '?time=<b>&sex=m']) {
    assert.equal(readLink(q), null, q);
  }
});
