// The six-line page's pure steps: picked values, drafts, unsaved content, saving in place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { valuesOfHex, civilText, draftOf, unsaved, firstSelected, placeRecord, createState } from '../../web/liuyao/state.js';
import { paipan, parseCivil } from '../../web/liuyao/liuyao.js';

test('a picked hexagram with ticked lines gives moving values', () => {
  assert.deepEqual(valuesOfHex(44, [4]), [8, 7, 7, 7, 9, 7]);
  assert.deepEqual(valuesOfHex(2, [0, 5]), [6, 8, 8, 8, 8, 6]);
  assert.deepEqual(valuesOfHex(1, []), [7, 7, 7, 7, 7, 7]);
  assert.equal(createState(null).hex.hits.length, 64);
});

test('civilText writes the face of a clock date', () => {
  assert.equal(civilText(parseCivil('1901-02-03T04:05')), '1901-02-03T04:05');
});

test('a re-cast draft keeps what was typed, and its zone only while the time is unchanged', () => {
  const previous = { id: null, time: '2026-10-29T15:20', values: [7, 7, 7, 7, 7, 7], question: '问', note: '记', use: '官鬼', at: '2026-11-01T09:00', tzMin: -300, method: '手工录爻' };
  const same = draftOf({ values: [8, 7, 7, 7, 7, 7], time: previous.time, method: 'coin', previous, castUse: '', auto: true });
  assert.deepEqual([same.question, same.note, same.use, same.at, same.tzMin, same.method], ['问', '记', '官鬼', '2026-11-01T09:00', -300, '铜钱摇卦']);
  const moved = draftOf({ values: [8, 7, 7, 7, 7, 7], time: '2026-10-29T16:20', method: 'manual', previous, castUse: '', auto: true });
  assert.equal(moved.tzMin, undefined);
  assert.equal(moved.note, '记');
  const fresh = draftOf({ values: [8, 7, 7, 7, 7, 7], time: previous.time, method: 'select', previous, castUse: '父母', auto: false });
  assert.deepEqual([fresh.question, fresh.note, fresh.use, fresh.at, fresh.method], ['', '', '父母', undefined, '选卦起盘']);
  const afterSaved = draftOf({ values: [8, 7, 7, 7, 7, 7], time: previous.time, method: 'manual', previous: { ...previous, id: 'x' }, castUse: '', auto: true });
  assert.equal(afterSaved.note, '');
});

test('unsaved content: any draft, or a saved case whose note or useful god changed', () => {
  assert.equal(unsaved(null), false);
  assert.equal(unsaved({ id: null }), true);
  assert.equal(unsaved({ id: 'a', note: 'x', savedNote: 'x', use: '', savedUse: '' }), false);
  assert.equal(unsaved({ id: 'a', note: 'y', savedNote: 'x', use: '', savedUse: '' }), true);
  assert.equal(unsaved({ id: 'a', note: 'x', savedNote: 'x', use: '父母', savedUse: '' }), true);
});

test('the first selected line is the first moving one, else the world line', () => {
  const d = parseCivil('2026-10-29T15:20');
  assert.equal(firstSelected(paipan([7, 8, 9, 6, 6, 7], d, 480)), 2);
  assert.equal(firstSelected(paipan([7, 7, 7, 7, 7, 7], d, 480)), 5);
});

test('saving in place replaces the case; a gone case fails; a new one goes first', () => {
  const list = [{ id: 'a', n: 1 }, { id: 'b', n: 2 }];
  assert.deepEqual(placeRecord(list, { id: 'b', n: 3 }, true), [{ id: 'a', n: 1 }, { id: 'b', n: 3 }]);
  assert.deepEqual(placeRecord(list, { id: 'c', n: 4 }, false).map((r) => r.id), ['c', 'a', 'b']);
  assert.throws(() => placeRecord(list, { id: 'z' }, true), { message: '原卦例已不存在，请另存一份。' });
});
