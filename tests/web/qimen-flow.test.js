import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clockDate } from '../../web/shared/calendar.js';
import { clockOf } from '../../web/shared/chart-link.js';
import { stepWhen, slotOf, zeKey, zeSub, inRange, UNIT } from '../../web/qimen/flow.js';
import { createState, applyLink } from '../../web/qimen/state.js';
import { readLink } from '../../web/qimen/link.js';

const face = (d) => clockOf(d);

test('a step moves one unit of the family, both ways', () => {
  const at = clockDate(2026, 2, 15, 10, 20);
  const cases = [
    ['时', 1, { year: 2026, month: 3, day: 15, hour: 12, minute: 20 }],
    ['时', -1, { year: 2026, month: 3, day: 15, hour: 8, minute: 20 }],
    ['日', -1, { year: 2026, month: 3, day: 14, hour: 10, minute: 20 }],
    ['月', 1, { year: 2026, month: 4, day: 15, hour: 10, minute: 20 }],
    ['年', -1, { year: 2025, month: 3, day: 15, hour: 10, minute: 20 }],
  ];
  for (const [jia, dir, want] of cases) assert.deepEqual(face(stepWhen(at, jia, dir)), want, `${jia} ${dir}`);
  assert.deepEqual(Object.values(UNIT), ['时辰', '日', '月', '年']);
});

test('a day past the end of the target month runs over; civil months are Julian before the reform', () => {
  assert.deepEqual(face(stepWhen(clockDate(2026, 0, 31, 9), '月', 1)), { year: 2026, month: 3, day: 3, hour: 9, minute: 0 });
  assert.deepEqual(face(stepWhen(clockDate(2024, 1, 29, 9), '年', 1)), { year: 2025, month: 3, day: 1, hour: 9, minute: 0 });
  // 1500-02-29 exists on the Julian calendar.
  const julian = stepWhen(readLinkWhen('1499-02-28T12:00'), '年', 1);
  assert.deepEqual(face(stepWhen(julian, '日', 1)), { year: 1500, month: 2, day: 29, hour: 12, minute: 0 });
  // Across the reform a day step goes from the 4th to the 15th of October 1582.
  assert.deepEqual(face(stepWhen(readLinkWhen('1582-10-04T12:00'), '日', 1)).day, 15);
});

function readLinkWhen(time) {
  const s = createState(clockDate(2000));
  return applyLink(s, readLink(`?time=${time}`)).when;
}

test('steps that leave the years 1–3000 give nothing', () => {
  assert.equal(stepWhen(readLinkWhen('0001-06-01T12:00'), '年', -1), null);
  assert.equal(stepWhen(readLinkWhen('0001-01-01T00:30'), '时', -1), null);
  assert.equal(stepWhen(readLinkWhen('3000-12-31T23:00'), '时', 1), null);
  assert.equal(stepWhen(readLinkWhen('3000-12-15T12:00'), '月', 1), null);
  assert.ok(inRange(readLinkWhen('3000-12-31T23:59')));
});

test('slots: noon of the date for the day family, else the middle of the double hour', () => {
  assert.deepEqual(face(slotOf(clockDate(2026, 2, 15, 23, 30), '日')), { year: 2026, month: 3, day: 15, hour: 12, minute: 0 });
  assert.deepEqual(face(slotOf(clockDate(2026, 2, 15, 23, 30), '时')), { year: 2026, month: 3, day: 16, hour: 0, minute: 0 });
  assert.deepEqual(face(slotOf(clockDate(2026, 2, 15, 13, 10), '月')), { year: 2026, month: 3, day: 15, hour: 14, minute: 0 });
});

test('the picker key changes with every input of the list, the present slot included, and not with the plate', () => {
  const s = createState(clockDate(2026, 2, 15, 10, 20));
  const now = clockDate(2026, 2, 15, 10, 20);
  const k = zeKey(s, now);
  s.when = clockDate(1990, 4, 12, 8);
  s.sel = 3;
  s.tzMin = 60;
  assert.equal(zeKey(s, now), k, 'paging through plates keeps the list');
  assert.equal(zeKey(s, clockDate(2026, 2, 15, 10, 59)), k, 'the same double hour keeps it');
  // The mended fault: a list kept past midnight would still offer hours of the day before.
  assert.notEqual(zeKey(s, clockDate(2026, 2, 16, 10, 20)), k);
  assert.notEqual(zeKey(s, clockDate(2026, 2, 15, 11, 0)), k);
  for (const change of [
    (t) => { t.shi = '求财'; }, (t) => { t.days = 3; }, (t) => { t.night = true; },
    (t) => { t.opts = { ...t.opts, jia: '日' }; }, (t) => { t.opts = { ...t.opts, ding: '置闰' }; },
    (t) => { t.opts = { ...t.opts, pan: '飞' }; },
  ]) {
    const t = createState(now);
    change(t);
    assert.notEqual(zeKey(t, now), k);
  }
  const day = createState(now);
  day.opts.jia = '日';
  assert.equal(zeKey(day, clockDate(2026, 2, 15, 0, 5)), zeKey(day, clockDate(2026, 2, 15, 22, 5)));
  assert.notEqual(zeKey(day, clockDate(2026, 2, 15, 22, 5)), zeKey(day, clockDate(2026, 2, 16, 0, 5)));
});

test('a link sets moment, zone, options and subject; the picker line names the subject', () => {
  const s = createState(clockDate(2026, 2, 15, 10, 20));
  applyLink(s, readLink('?time=2026-10-29T15:20&tz=60&jia=日&pan=飞&shi=出行'));
  assert.deepEqual(face(s.when), { year: 2026, month: 10, day: 29, hour: 15, minute: 20 });
  assert.equal(s.tzMin, 60);
  assert.deepEqual(s.opts, { jia: '日', ding: '拆补', pan: '飞' });
  assert.equal(s.shi, '出行');
  assert.equal(zeSub(s, 7), '按「出行」· 自今日起7日 · 取前7');
  s.opts.jia = '时';
  assert.equal(zeSub(s, 8), '按「出行」· 自此刻起7日 · 取前8');
});
