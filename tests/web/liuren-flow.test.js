import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  castLesson, inRange, refusalOf, stepWhen, moveOnBoard, optionValue, branchOption,
} from '../../web/liuren/flow.js';
import { TOOLS } from '../../web/liuren/mcp.js';
import { createState, applyLink, applyRecord, recordOf } from '../../web/liuren/state.js';
import { normalizeRecord } from '../../web/liuren/records.js';
import { readLink } from '../../web/liuren/link.js';
import { clockOfCivil, civilOfClock, localTzOf } from '../../web/shared/calendar.js';

const ZHI = '子丑寅卯辰巳午未申酉戌亥';
const OPTS = { month: null, hour: null, gui: 'auto', shehai: 'depth' };

test('casting is guarded: the first two days of year 1 and dates outside give null', () => {
  const cases = [
    [[1, 1, 1, 0, 0], false], [[1, 1, 2, 12, 0], false], [[1, 1, 3, 0, 0], true],
    [[3000, 12, 31, 23, 59], true], [[1582, 10, 4, 23, 0], true],
  ];
  for (const [[y, m, d, h, mi], ok] of cases) {
    const when = clockOfCivil(y, m, d, h, mi);
    assert.equal(inRange(when), true);
    assert.equal(castLesson(when, OPTS, 480) !== null, ok, `${y}-${m}-${d}`);
  }
  assert.equal(inRange(new Date(NaN)), false);
  assert.equal(inRange(clockOfCivil(3000, 12, 31, 23, 0)), true);
  assert.equal(inRange(new Date(clockOfCivil(3000, 12, 31, 23, 0).getTime() + 7200000)), false);
  assert.equal(castLesson(new Date(NaN), OPTS, null), null);
});

test('a moment that cannot be cast is refused with its true reason, in the tool\'s words for year 1', () => {
  let told = null;
  try {
    TOOLS[0].run({ time: '0001-01-01T00:00' });
  } catch (e) {
    told = e.message;
  }
  assert.match(told, /最早可起 1 年 1 月 3 日 00:00/);
  const cases = [
    [clockOfCivil(1, 1, 1, 0, 0), told],
    [clockOfCivil(1, 1, 2, 23, 59), told],
    [new Date(clockOfCivil(3000, 12, 31, 23, 0).getTime() + 7200000), '日期须在 1—3000 年内。'],
    [new Date(NaN), '日期须在 1—3000 年内。'],
    [null, '日期须在 1—3000 年内。'],
  ];
  for (const [when, text] of cases) assert.equal(refusalOf(when), text, String(when));
});

test('the machine\'s offset applies when no zone is given', () => {
  const when = clockOfCivil(2026, 7, 1, 12, 0);
  assert.equal(castLesson(when, OPTS, null).tzMin, localTzOf(when));
  assert.equal(castLesson(when, OPTS, -300).tzMin, -300);
});

test('steps of a double hour cross days and years', () => {
  const t = stepWhen(clockOfCivil(1999, 12, 31, 23, 10), 1);
  assert.deepEqual(civilOfClock(t), { y: 2000, m: 1, d: 1, h: 1, mi: 10 });
  assert.deepEqual(civilOfClock(stepWhen(clockOfCivil(1582, 10, 15, 1, 0), -1)), { y: 1582, m: 10, d: 4, h: 23, mi: 0 });
});

test('arrows move to the nearest palace, over the centre, or nowhere', () => {
  const cases = [
    ['子', 'ArrowUp', '巳'], ['子', 'ArrowLeft', '丑'], ['子', 'ArrowRight', '亥'], ['子', 'ArrowDown', null],
    ['丑', 'ArrowUp', '寅'], ['卯', 'ArrowRight', '申'], ['申', 'ArrowLeft', '卯'], ['巳', 'ArrowDown', '子'],
    ['午', 'ArrowDown', '亥'], ['辰', 'ArrowUp', null], ['辰', 'ArrowLeft', null], ['未', 'ArrowRight', null],
    ['酉', 'ArrowLeft', '寅'], ['子', 'Enter', null],
  ];
  for (const [from, key, to] of cases) {
    const got = moveOnBoard(ZHI.indexOf(from), key);
    assert.equal(got === null ? null : ZHI[got], to, `${from} ${key}`);
  }
});

test('a link, a saved lesson and back: the same moment, zone and options', () => {
  const s = createState(clockOfCivil(2026, 1, 1, 9, 0));
  assert.deepEqual(s.opts, OPTS);
  applyLink(s, readLink('?time=0088-03-04T05:06&tz=-300&gui=night&shehai=meng'));
  assert.deepEqual(civilOfClock(s.when), { y: 88, m: 3, d: 4, h: 5, mi: 6 });
  assert.equal(s.tzMin, -300);
  assert.deepEqual(s.opts, { month: null, hour: null, gui: 'night', shehai: 'meng' });
  s.opts.month = 4;
  const chart = castLesson(s.when, s.opts, s.tzMin);
  const rec = recordOf(s, chart, 'id1', '  问  ', 'n');
  assert.deepEqual(rec, { id: 'id1', clock: [88, 3, 4, 5, 6], tzMin: -300, opts: { month: 4, hour: null, gui: 'night', shehai: 'meng' }, question: '问', note: 'n' });
  assert.deepEqual(normalizeRecord(rec), rec);
  const t = createState(clockOfCivil(2026, 1, 1, 9, 0));
  t.selected = 3;
  applyRecord(t, rec);
  assert.equal(t.source, 'id1');
  assert.equal(t.selected, null);
  assert.deepEqual(castLesson(t.when, t.opts, t.tzMin), chart);
  assert.notEqual(t.opts, rec.opts);
});

test('select values', () => {
  assert.deepEqual([null, 0, 11].map(optionValue), ['auto', '0', '11']);
  assert.deepEqual(['auto', '0', '11'].map(branchOption), [null, 0, 11]);
});
