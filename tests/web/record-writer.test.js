// A page's record writer among tabs: its deletions leave notes, and for a few
// seconds it makes its change (or one its sync round wrote) again where
// another tab's write from an older read undid it, and leaves alone what
// someone changed since, a cleared storage and a sign-out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KEEP_MS, recordWriter } from '../../web/shared/record-writer.js';
import { deletionNotes, isNoted, noteDeletion } from '../../web/shared/deletion-notes.js';
import { clearLocal } from '../../web/shared/sync.js';
import { onSaved } from '../../web/shared/membership.js';
import { memoryStorage } from './helpers/memory-storage.js';

const KEY = 'bazi.charts.v1';
const A = { id: 'a', name: '甲' };
const B = { id: 'b', name: '乙' };
const C = { id: 'c', name: '丙' };
const O = { id: 'o', name: '别页' };

const read = (s) => JSON.parse(s.getItem(KEY) ?? '[]');
const write = (s, list) => s.setItem(KEY, JSON.stringify(list));
let saves = 0;
onSaved(() => { saves += 1; });

// A page over `storage`: its writer, and the storage event another tab's write brings it.
function page(storage) {
  const listeners = [];
  const win = { localStorage: storage, addEventListener: (type, fn) => listeners.push(fn) };
  const page = { redone: 0 };
  page.writer = recordWriter({ win, key: KEY, read, write, redone: () => { page.redone += 1; } });
  page.hear = (key = KEY) => { for (const fn of listeners) fn({ key }); };
  return page;
}

test('a change undone by another tab\'s write from an older read is made again; a later change of anyone stands', () => {
  const cases = [
    {
      what: 'a new record dropped',
      mine: (w) => w.put([A, B], [C, A, B]),
      theirs: (s) => write(s, [O, A, B]),
      after: [C, O, A, B],
    },
    {
      what: 'an edit reverted',
      mine: (w) => w.put([A, B], [A, { id: 'b', name: '乙改' }]),
      theirs: (s) => write(s, [O, A, B]),
      after: [O, A, { id: 'b', name: '乙改' }],
    },
    {
      what: 'a deletion undone',
      mine: (w) => w.put([A, B], [B]),
      theirs: (s) => write(s, [O, A, B]),
      after: [O, B],
    },
    {
      what: 'a new record edited, and then dropped by a read older than both',
      stored: [A],
      mine: (w) => { w.put([A], [C, A]); w.put([C, A], [{ id: 'c', name: '丙改' }, A]); },
      theirs: (s) => write(s, [O, A]),
      after: [{ id: 'c', name: '丙改' }, O, A],
    },
    {
      what: 'an edit a sync round of this page wrote, reverted',
      mine: (w, s) => {
        write(s, [{ id: 'a', name: '甲他改' }, B]);
        w.keep([A, B], [{ id: 'a', name: '甲他改' }, B]);
      },
      theirs: (s) => write(s, [O, A, B]),
      after: [O, { id: 'a', name: '甲他改' }, B],
    },
    {
      what: 'a new record another tab deleted',
      stored: [A],
      mine: (w) => w.put([A], [C, A]),
      theirs: (s) => { noteDeletion(s, KEY, 'c'); write(s, [A]); },
      after: [A],
      again: false,
    },
    {
      what: 'an edit another tab edited again',
      stored: [A],
      mine: (w) => w.put([A], [{ id: 'a', name: '甲改' }]),
      theirs: (s) => write(s, [{ id: 'a', name: '甲又改' }]),
      after: [{ id: 'a', name: '甲又改' }],
      again: false,
    },
    {
      what: 'a deletion of a record edited elsewhere meanwhile',
      mine: (w) => w.put([A, B], [B]),
      theirs: (s) => write(s, [{ id: 'a', name: '甲他改' }, B]),
      after: [{ id: 'a', name: '甲他改' }, B],
      again: false,
    },
  ];
  for (const { what, stored = [A, B], mine, theirs, after, again = true } of cases) {
    const storage = memoryStorage({ [KEY]: JSON.stringify(stored) });
    const here = page(storage);
    mine(here.writer, storage);
    theirs(storage);
    const before = saves;
    here.hear();
    assert.deepEqual(read(storage), after, what);
    assert.equal(here.redone, again ? 1 : 0, what);
    assert.equal(saves - before, here.redone, `${what}: the sync hears of a change made again`);
    // Heard again, a change that holds is not made once more.
    here.hear();
    assert.deepEqual(read(storage), after, what);
    assert.equal(here.redone, again ? 1 : 0, what);
  }
});

test('a deletion is noted before the store is written; a write that fails leaves no note and the store as it was', () => {
  const storage = memoryStorage({ [KEY]: JSON.stringify([A, B]) });
  const here = page(storage);
  here.writer.put([A, B], [B]);
  assert.deepEqual(read(storage), [B]);
  assert.deepEqual(deletionNotes(storage), new Map([[KEY, new Set(['a'])]]));
  storage.failAfter = 1;
  assert.throws(() => here.writer.put([B], []), /Quota/);
  assert.equal(isNoted(storage, KEY, 'b'), false);
  assert.deepEqual(read(storage), [B]);
});

test('a cleared storage, a sign-out and a change older than a few seconds are left alone', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: 1000 });
  const cases = [
    ['a whole-storage clear', (s, here) => { s.data.clear(); here.hear(null); write(s, [O]); }],
    ['a sign-out clearing the device copy', (s) => { clearLocal(s); write(s, [O]); }],
    ['a change older than a few seconds', (s) => { t.mock.timers.tick(KEEP_MS); write(s, [O]); }],
  ];
  for (const [what, meanwhile] of cases) {
    const storage = memoryStorage({ [KEY]: JSON.stringify([A]) });
    const here = page(storage);
    here.writer.put([A], [C, A]);
    meanwhile(storage, here);
    here.hear();
    assert.deepEqual(read(storage), [O], what);
    assert.equal(here.redone, 0, what);
  }
});
