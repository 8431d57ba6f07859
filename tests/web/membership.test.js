import test from 'node:test';
import assert from 'node:assert/strict';
import { recordsSaved, onSaved, recordsPulled, onPulled } from '../../web/shared/membership.js';

test('saved reaches every subscriber, with no argument', () => {
  const calls = [];
  onSaved((...args) => calls.push(['a', args.length]));
  onSaved((...args) => calls.push(['b', args.length]));
  recordsSaved();
  recordsSaved();
  assert.deepEqual(calls, [['a', 0], ['b', 0], ['a', 0], ['b', 0]]);
});

test('pulled reaches only the subscribers of a listed key', () => {
  const calls = [];
  onPulled('bazi.charts.v1', (...args) => calls.push(['bazi', args.length]));
  onPulled('ziwei.charts.v1', () => calls.push(['ziwei']));
  recordsPulled(['liuyao.records.v1']);
  assert.deepEqual(calls, []);
  recordsPulled(['meihua.cases.v1', 'bazi.charts.v1']);
  assert.deepEqual(calls, [['bazi', 0]]);
  const keys = ['ziwei.charts.v1', 'bazi.charts.v1'];
  recordsPulled(keys);
  keys.length = 0;
  assert.deepEqual(calls, [['bazi', 0], ['bazi', 0], ['ziwei']]);
  recordsPulled([]);
  assert.equal(calls.length, 3);
});

test('saved and pulled do not cross', () => {
  let saved = 0;
  let pulled = 0;
  onSaved(() => saved++);
  onPulled('bazi.charts.v1', () => pulled++);
  recordsPulled(['bazi.charts.v1']);
  assert.equal(saved, 0);
  recordsSaved();
  assert.equal(pulled, 1);
});
