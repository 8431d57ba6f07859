import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  STORAGE_KEY,
  LEGACY_KEY,
  normalizeRecord,
  readRecords,
  writeRecords,
  sameRecord,
  recordDate,
  recordPillars,
} from '../../web/bazi/records.js';

const SYNCED = readFileSync(new URL('../fixtures/bazi-records/synced-store.json', import.meta.url), 'utf8');

function memory(init = {}) {
  const map = new Map(Object.entries(init));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
    map,
  };
}

const birth = (over = {}) => ({
  id: 'b1', name: '甲', sex: 1, type: 'birth', year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480, ...over,
});

test('birth records are checked field by field and across the calendar reform', () => {
  const cases = [
    [{}, true],
    [{ year: 1582, month: 10, day: 10 }, false],
    [{ year: 2023, month: 2, day: 29 }, false],
    [{ year: 2023, month: 4, day: 31 }, false],
    [{ year: 1582, month: 10, day: 4 }, true],
    [{ year: 1500, month: 2, day: 29 }, true],
    [{ year: 0 }, false],
    [{ year: 3000, month: 12, day: 31, hour: 23, minute: 59 }, true],
    [{ hour: 24 }, false],
    [{ minute: 60 }, false],
    [{ tz: 841 }, false],
    [{ tz: -720 }, true],
    [{ tz: '480' }, false],
    [{ month: 5.5 }, false],
    [{ name: 'x'.repeat(21) }, false],
    [{ name: 'x'.repeat(20) }, true],
    [{ id: '' }, false],
    [{ id: 'i'.repeat(101) }, false],
    [{ sex: 2 }, false],
    [{ sex: null }, false],
    [{ type: 'other' }, false],
  ];
  for (const [over, ok] of cases) {
    assert.equal(normalizeRecord(birth(over)) !== null, ok, JSON.stringify(over));
  }
});

test('a normalised birth keeps its keys in order and drops the rest', () => {
  const r = normalizeRecord({ ...birth(), extra: 1, pillars: ['甲子'] });
  assert.deepEqual(Object.keys(r), ['id', 'name', 'sex', 'type', 'year', 'month', 'day', 'hour', 'minute', 'tz']);
});

test('a pillars record is parsed; a mismatched month or hour pillar is refused', () => {
  const ok = normalizeRecord({ id: 'p', name: '', sex: 0, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'], birth: 1 });
  assert.deepEqual(ok, { id: 'p', name: '', sex: 0, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'] });
  assert.equal(normalizeRecord({ ...ok, pillars: ['庚午', '己巳', '庚辰', '庚辰'] }), null);
  assert.equal(normalizeRecord({ ...ok, pillars: ['庚午', '辛巳', '庚辰', '甲辰'] }), null);
  assert.equal(normalizeRecord({ ...ok, pillars: ['庚午', '辛巳', '庚辰'] }), null);
  assert.equal(normalizeRecord({ ...ok, pillars: '庚午辛巳庚辰庚辰' }), null);
});

test('a record does not depend on the machine zone: a wall time skipped by a local DST change is kept', () => {
  // 02:30 on 2024-03-10 does not exist in New York, 02:15 on 1988-04-10 not in Shanghai;
  // the records belong to other places and must survive on any machine.
  const list = readRecords(memory({ [STORAGE_KEY]: SYNCED }));
  const ids = list.map((r) => r.id);
  assert.deepEqual(ids, ['a1', 'a2', 'a3', 'a5']);
  assert.equal(list[0].hour, 2);
  assert.equal(list[0].minute, 30);
  assert.equal(list[2].place, undefined);
  assert.equal(recordDate(list[0]).getUTCHours(), 2);
});

test('reading skips a repeated id (first wins) and bad items; a store that is no JSON list throws', () => {
  const s = memory({ [STORAGE_KEY]: JSON.stringify([birth(), birth({ name: '乙' }), null, 5, birth({ id: 'b2', day: 31, month: 4 })]) });
  const list = readRecords(s);
  assert.deepEqual(list.map((r) => r.name), ['甲']);
  // Valid JSON that is not a list reads as unreadable, never as an empty list
  // that no write could then replace.
  for (const text of ['[{', '{}', '{"a":1}', '5', '"[]"', 'null']) {
    const store = memory({ [STORAGE_KEY]: text });
    assert.throws(() => readRecords(store), text);
    assert.throws(() => writeRecords(store, []), text);
    assert.equal(store.getItem(STORAGE_KEY), text);
  }
});

test('deleting a record removes every copy of its id; an edit keeps the hidden repeat', () => {
  const twice = JSON.stringify([birth(), birth({ id: 'b2', name: '乙' }), birth({ name: '重' }), { id: 'b1', kind: 'newer' }]);
  const s = memory({ [STORAGE_KEY]: twice });
  const [first, second] = readRecords(s);
  writeRecords(s, [second]);
  assert.deepEqual(JSON.parse(s.getItem(STORAGE_KEY)).map((r) => r.id), ['b2']);
  assert.deepEqual(readRecords(s).map((r) => r.id), ['b2']);

  const kept = memory({ [STORAGE_KEY]: twice });
  writeRecords(kept, [{ ...first, name: '改' }, second]);
  assert.deepEqual(JSON.parse(kept.getItem(STORAGE_KEY)).map((r) => r.name ?? r.kind), ['改', '乙', '重', 'newer']);
});

test('items dropped on reading are carried over by the next write, after the records shown', () => {
  const s = memory({ [STORAGE_KEY]: SYNCED });
  const list = readRecords(s);
  const fresh = normalizeRecord(birth({ id: 'new' }));
  writeRecords(s, [fresh, ...list.filter((r) => r.id !== 'a5')]);
  const stored = JSON.parse(s.getItem(STORAGE_KEY));
  assert.deepEqual(stored.map((r) => r.id), ['new', 'a1', 'a2', 'a3', 'a4', 'a1']);
  assert.equal(stored[4].type, 'ziwei-link');
  assert.equal(stored[5].name, '重号');
  // Reading again shows the same records as before, less the deleted one.
  assert.deepEqual(readRecords(s).map((r) => r.id), ['new', 'a1', 'a2', 'a3']);
});

test('a store that cannot be read is never written over', () => {
  for (const text of ['[{broken', '{"not":"a list"}']) {
    const s = memory({ [STORAGE_KEY]: text });
    assert.throws(() => writeRecords(s, [normalizeRecord(birth())]));
    assert.equal(s.getItem(STORAGE_KEY), text);
  }
});

test('the older single chart is offered as one pillars record until the list is written', () => {
  const legacy = JSON.stringify({ pillars: ['庚午', '辛巳', '庚辰', '庚辰'], sex: 0, birth: null });
  const s = memory({ [LEGACY_KEY]: legacy });
  const list = readRecords(s);
  assert.deepEqual(list, [{ id: 'legacy-benming-v1', name: '原本命', sex: 0, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'] }]);
  assert.equal(s.getItem(STORAGE_KEY), null);
  writeRecords(s, [normalizeRecord(birth()), ...list]);
  assert.deepEqual(readRecords(s).map((r) => r.id), ['b1', 'legacy-benming-v1']);

  const cases = [
    [{ pillars: ['庚午', '辛巳', '庚辰', '庚辰'] }, 1],
    [{ pillars: ['庚午', '辛巳', '庚辰', '庚辰'], sex: 'f' }, 1],
  ];
  for (const [old, sex] of cases) {
    assert.equal(readRecords(memory({ [LEGACY_KEY]: JSON.stringify(old) }))[0].sex, sex);
  }
  assert.deepEqual(readRecords(memory({ [LEGACY_KEY]: '{"pillars":["甲子"]}' })), []);
  assert.deepEqual(readRecords(memory({ [LEGACY_KEY]: 'not json' })), []);
});

test('recordPillars charts a birth with its own offset and copies typed pillars', () => {
  assert.deepEqual(recordPillars(birth()), ['庚午', '辛巳', '丁丑', '甲辰']);
  // 1990-02-04 11:14 (UTC+8) is the 立春 instant: a far-west offset of the same clock moves it past.
  const before = recordPillars(birth({ month: 2, day: 4, hour: 10, minute: 0 }));
  const west = recordPillars(birth({ month: 2, day: 4, hour: 10, minute: 0, tz: -300 }));
  assert.equal(before[0], '己巳');
  assert.equal(west[0], '庚午');
  const typed = { id: 'p', name: '', sex: 1, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'] };
  const copy = recordPillars(typed);
  copy[0] = 'x';
  assert.equal(typed.pillars[0], '庚午');
});

test('sameRecord compares type, name, sex and the chart fields', () => {
  const a = normalizeRecord(birth());
  assert.equal(sameRecord(a, { ...a, id: 'other' }), true);
  for (const k of ['name', 'sex', 'year', 'tz', 'minute']) {
    assert.equal(sameRecord(a, { ...a, [k]: k === 'name' ? '乙' : k === 'sex' ? 0 : a[k] + 1 }), false, k);
  }
  const p = { id: 'p', name: '', sex: 1, type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'] };
  assert.equal(sameRecord(p, { ...p, pillars: [...p.pillars] }), true);
  assert.equal(sameRecord(p, { ...p, pillars: ['庚午', '辛巳', '庚辰', '壬午'] }), false);
  assert.equal(sameRecord(p, { ...a, name: '' }), false);
});
