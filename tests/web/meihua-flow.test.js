// The plum-blossom page's moves, fed the state the page keeps: the keys of
// the hour list and the tabs, what a cast lacks, the typed pair, the snapshot
// and the one a page opens with, and the case journal's writes and reloads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pickerKey, tabBeside, castAlert, inputVerdict, emptyKey, snapshotOf, openingOf, savedJournal, afterReload,
} from '../../web/meihua/flow.js';
import { createState } from '../../web/meihua/state.js';
import { readChartState } from '../../web/meihua/chart-state.js';
import { clockDate } from '../../web/shared/calendar.js';

const NOW = clockDate(2026, 9, 29, 11, 20);
const CASE = (over = {}) => ({
  id: 'c1', name: '问行', event: '出门', time: [2026, 10, 1, 9, 0], mode: 'xiang',
  chart: { upper: 'qian', lower: 'xun', clock: [2026, 9, 1, 9, 0, 0, 0] }, ...over,
});

test('the hour list moves by its keys, clamped at both ends; other keys do not move it', () => {
  const cases = [
    [0, 'ArrowDown', 1], [12, 'ArrowDown', 12], [0, 'ArrowUp', 0], [5, 'ArrowUp', 4],
    [7, 'Home', 0], [3, 'End', 12], [3, 'Enter', null], [3, 'a', null],
  ];
  for (const [from, key, to] of cases) assert.equal(pickerKey(from, key), to, `${from} ${key}`);
});

test('the tab keys wrap round the three tabs', () => {
  const cases = [['xiang', 'ArrowRight', 'shi'], ['li', 'ArrowRight', 'xiang'], ['xiang', 'ArrowLeft', 'li'], ['shi', 'ArrowLeft', 'xiang']];
  for (const [from, key, to] of cases) assert.equal(tabBeside(from, key), to, `${from} ${key}`);
});

test('a trigram cast names what is missing; a typed lone name is no error yet', () => {
  assert.equal(castAlert({ upper: null, lower: null }), '上下二卦皆未择，卦不能成。');
  assert.equal(castAlert({ upper: null, lower: 'kan' }), '上卦未择 —— 外卦所示为境，不可空。');
  assert.equal(castAlert({ upper: 'li', lower: null }), '下卦未择 —— 内卦所示为己，不可空。');
  assert.equal(castAlert({ upper: 'li', lower: 'gen' }), '');
  const cases = [
    ['', null, false], ['乾', null, false], ['天', null, true], ['乾x', null, true], ['天风', null, true],
    ['離 兌', { upper: 'li', lower: 'dui' }, false], ['乾巽', { upper: 'qian', lower: 'xun' }, false],
  ];
  for (const [text, pair, error] of cases) assert.deepEqual(inputVerdict(text), { pair, error }, text);
});

test('the snapshot of the state reads back, carries the case on the journal tab, and wins by its source', () => {
  const state = createState(NOW);
  Object.assign(state, { picked: { upper: 'qian', lower: 'xun' }, input: '乾巽' });
  state.currentChart = { upper: 'qian', lower: 'xun', clock: [2026, 9, 29, 11, 20, 0, 0] };
  state.shi.value = '7';
  const snap = snapshotOf(state, -5);
  assert.equal(snap.scrollY, 0);
  assert.deepEqual(readChartState(JSON.stringify(snap)), snap);
  state.mode = 'li';
  state.journal.selected = 'c1';
  assert.equal(snapshotOf(state).caseId, 'c1');

  const chart = encodeURIComponent(JSON.stringify(snap));
  const link = '?method=xiang&gua=%E5%9D%A4%E5%9D%A4&time=2026-10-29T15:20';
  assert.equal(openingOf(`?chart=${chart}`, '#li', null).snap.input, '乾巽');
  assert.equal(openingOf(`?chart=${chart}&${link.slice(1)}`, '', null).snap.input, '乾巽');
  assert.equal(openingOf(link, '', snap).snap.input, '坤坤');
  assert.equal(openingOf('', '', snap).snap.mode, 'xiang');
  assert.deepEqual(openingOf('?chart=bad', '#shi', { version: 2 }), { snap: null, mode: 'shi' });
  assert.deepEqual(openingOf('', '#li', null), { snap: null, mode: 'li' });
  assert.deepEqual(openingOf('', '#nothing', null), { snap: null, mode: 'xiang' });
});

test('the empty plate of the journal tab says when the journal is empty', () => {
  const state = createState(NOW);
  assert.equal(emptyKey(state), 'xiang');
  state.mode = 'li';
  assert.equal(emptyKey(state), 'liEmpty');
  state.journal.cases = [CASE()];
  assert.equal(emptyKey(state), 'li');
});

test('a save adds a new case first, an edit keeps the chart, method and id, and each refusal writes nothing', () => {
  const list = [CASE(), CASE({ id: 'c2', name: '问财' })];
  const fields = { name: ' 新 ', event: '', time: [2026, 10, 2, 8, 0] };
  const chart = { upper: 'kan', lower: 'li', clock: [2026, 9, 29, 11, 20, 0, 0] };
  const added = savedJournal(list, { editing: null, fields, chart, mode: 'shi', id: 'n1' });
  assert.deepEqual(added.next.map((r) => r.id), ['n1', 'c1', 'c2']);
  assert.equal(added.record.name, '新');
  const edited = savedJournal(list, { editing: 'c2', fields, chart, mode: 'shi', id: null });
  assert.deepEqual(edited.next.map((r) => r.id), ['c1', 'c2']);
  assert.deepEqual([edited.record.mode, edited.record.chart, edited.record.name], ['xiang', list[1].chart, '新']);
  const refusals = [
    [{ editing: 'gone', fields, chart, mode: 'xiang' }, '原卦例已不存在，未保存。'],
    [{ editing: null, fields, chart: null, mode: 'xiang', id: 'n2' }, '卦未成，无可保存。'],
    [{ editing: null, fields: { ...fields, name: 'y'.repeat(41) }, chart, mode: 'xiang', id: 'n3' }, '卦例资料不合，未保存。'],
  ];
  for (const [how, error] of refusals) assert.deepEqual(savedJournal(list, how), { error });
});

test('after another writer the journal tab resets when its case is gone, also when the journal could not be read', () => {
  const cases = [
    [{ selected: 'c1', cases: [CASE()] }, 'redraw'],
    [{ selected: null, cases: [] }, 'redraw'],
    [{ selected: 'c1', cases: [CASE({ id: 'c2' })] }, 'reset'],
    // A failed read leaves the list empty: the case on the plate is gone with it.
    [{ selected: 'c1', cases: [] }, 'reset'],
  ];
  for (const [journal, what] of cases) assert.equal(afterReload({ deleting: null, editing: null, ...journal }), what);
});
