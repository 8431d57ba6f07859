import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hexStudyHref, chartReturnHref } from '../../web/shared/hex-study.js';

const snapshot = { v: 1, m: 'time', at: '2026-10-30T09:15', note: '问事 & "行止"' };

test('hexStudyHref carries the snapshot, the line and the hexagram', () => {
  const encoded = encodeURIComponent(JSON.stringify(snapshot));
  assert.equal(hexStudyHref(44, snapshot, 2), `zhouyi.html?meihua=${encoded}&yao=2#44`);
  assert.equal(hexStudyHref(44, snapshot), `zhouyi.html?meihua=${encoded}#44`);
  assert.equal(hexStudyHref(1, snapshot, 0), `zhouyi.html?meihua=${encoded}&yao=0#1`);
  assert.equal(hexStudyHref(64, snapshot, null), `zhouyi.html?meihua=${encoded}#64`);
});

test('hexStudyHref throws a plain error for a bad number or line', () => {
  for (const num of [0, 65, 1.5, '44', null]) {
    assert.throws(() => hexStudyHref(num, snapshot), { message: '卦号须在一至六十四之间' });
  }
  for (const yao of [6, -1, 2.5, '2']) {
    assert.throws(() => hexStudyHref(44, snapshot, yao), { message: '爻位须在零至五之间' });
  }
  assert.throws(() => hexStudyHref(65, snapshot), (e) => e.constructor === Error);
});

test('chartReturnHref hands the same snapshot back to the plum-blossom page', () => {
  const href = hexStudyHref(44, snapshot, 2);
  const search = href.slice(href.indexOf('?'), href.indexOf('#'));
  const back = chartReturnHref(search);
  assert.equal(back, `meihua.html?chart=${encodeURIComponent(JSON.stringify(snapshot))}`);
  const chart = new URLSearchParams(back.slice(back.indexOf('?'))).get('chart');
  assert.deepEqual(JSON.parse(chart), snapshot);
  for (const s of ['', '?yao=2', '?meihua=', '?meihua=&yao=1', null, undefined]) {
    assert.equal(chartReturnHref(s), null, String(s));
  }
});
