import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeInput, linkQuery, readLink } from '../../web/liuren/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const NO_TIME = '须给起课时刻 time（起课地钟表上的时间，YYYY-MM-DDTHH:mm）';
const BAD_GUI = 'gui 只认 auto（依占时分昼夜）、day（昼贵）、night（夜贵）';
const BAD_SHEHAI = 'shehai 只认 depth（涉害取深浅）或 meng（取孟仲）';

test('time alone takes the defaults', () => {
  assert.deepEqual(normalizeInput({ time: '2026-10-29T15:20' }), {
    clock: { year: 2026, month: 10, day: 29, hour: 15, minute: 20 }, tz: 480, gui: 'auto', shehai: 'depth',
  });
  assert.deepEqual(normalizeInput({ time: '2026-10-29T15:20', tz: '-05:00', gui: 'night', shehai: 'meng' }).tz, -300);
});

test('failures come in their order with their messages', () => {
  const cases = [
    [{}, NO_TIME], [{ time: '' }, NO_TIME], [{ time: '', gui: 'noon' }, NO_TIME],
    [{ time: 'x', gui: 'noon' }, BAD_GUI], [{ time: 'x', gui: '' }, BAD_GUI],
    [{ time: 'x', shehai: 'deep' }, BAD_SHEHAI], [{ time: 'x', shehai: '' }, BAD_SHEHAI],
    [{ time: '2026-10-29', tz: 'x' }, /YYYY-MM-DDTHH:mm/],
    [{ time: '2026-10-29T15:20', tz: 'x' }, /时区/],
    [{ time: '1582-10-10T00:00' }, /1582/],
  ];
  for (const [raw, message] of cases) {
    assert.throws(() => normalizeInput(raw), (e) => e instanceof ToolInputError
      && (typeof message === 'string' ? e.message === message : message.test(e.message)), JSON.stringify(raw));
  }
});

test('the query keeps its four keys in order, the colon encoded', () => {
  const q = 'time=2026-10-29T15%3A20&tz=480&gui=auto&shehai=depth';
  assert.equal(linkQuery(readLink(`?${q}`)), q);
  assert.equal(linkQuery(readLink('?time=2026-10-29T15:20')), q);
  assert.equal(linkQuery(readLink('?shehai=meng&time=0001-01-01T00:00&tz=-300&gui=night')),
    'time=0001-01-01T00%3A00&tz=-300&gui=night&shehai=meng');
});

test('the page ignores a missing or bad link', () => {
  for (const search of ['', '?tz=480', '?time=2026-10-29T15:20&gui=noon', '?time=2026-10-29T15:20&gui=',
    '?time=2026-13-01T00:00', '?time=2026-10-29T15:20&tz=abc']) assert.equal(readLink(search), null, search);
  assert.equal(readLink('?time=2026-10-29T15:20&tz=+08:00').tz, 480);
  assert.equal(readLink('?time=2026-10-29T15:20&tz=-300&gui=night').gui, 'night');
});
