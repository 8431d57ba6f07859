// The tool directory's matcher and the global search: what a query finds, in
// what order, with which links and counts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ARTS, searchArts } from '../../web/shared/navigation.js';
import { searchGlobal } from '../../web/shared/global-search-index.js';

const ids = (list) => list.map((a) => a.id);

test('the directory lists the ten tools in order, each at its own page', () => {
  assert.deepEqual(ids(ARTS), ['meihua', 'liuyao', 'bazi', 'ziwei', 'xuankong', 'qimen', 'liuren', 'ganzhili', 'zhouyi', 'zhiyingbi']);
  for (const a of ARTS) assert.equal(a.href, `${a.id}.html`);
});

test('searchArts folds script, tones, width and case; every term must match', () => {
  const cases = [
    ['', ids(ARTS)],
    ['   ', ids(ARTS)],
    ['八字', ['bazi']],
    ['bazi', ['bazi']],
    ['SZBZ', ['bazi']],
    ['ly nj', ['liuyao']],
    ['ly  qimen', []],
    ['méihuā', ['meihua']],
    ['Méi Huā', ['meihua']],
    ['梅花易數', ['meihua']],
    ['ｍｅｉｈｕａ', ['meihua']],
    ['奇門', ['qimen']],
    ['風水', ['xuankong']],
    ['节气', ['ganzhili']],
    ['永樂通寶', ['zhiyingbi']],
    ['没有这个', []],
  ];
  for (const [q, want] of cases) assert.deepEqual(ids(searchArts(q)), want, q);
});

test('an empty query gives only the ten tools', () => {
  const r = searchGlobal('  ');
  assert.equal(r.total, 10);
  assert.deepEqual(r.items.map((i) => i.id), ARTS.map((a) => `art-${a.id}`));
  assert.ok(r.items.every((i) => i.kind === 'art' && i.classical === false));
});

test('a hexagram by name, full name, trigram pair, number or pinyin', () => {
  for (const q of ['需', '水天需', '坎乾', '5', '第五卦', 'shuitianxu', 'shuǐtiānxū']) {
    const first = searchGlobal(q).items.find((i) => i.kind === 'hex');
    assert.deepEqual(first && { id: first.id, name: first.name, note: first.note, href: first.href },
      { id: 'hex-5', name: '水天需', note: '第 5 卦 · 坎上乾下 · 周易速查', href: 'zhouyi.html#5' }, q);
  }
});

test('line hits carry the place, the part, a snippet and a link that opens the line', () => {
  const r = searchGlobal('潜龙勿用');
  const lines = r.items.filter((i) => i.kind === 'line');
  assert.ok(lines.length >= 2);
  const first = lines[0];
  assert.equal(first.name, '乾为天 · 初九 · 爻辞');
  assert.match(first.note, /潜龙勿用/);
  assert.equal(first.classical, true);
  const url = new URL(first.href, 'https://x/');
  assert.equal(url.pathname, '/zhouyi.html');
  assert.equal(url.searchParams.get('q'), '潜龙勿用');
  assert.equal(url.searchParams.get('yao'), '0');
  assert.equal(url.hash, '#1');
  assert.match(first.id, /^line-1-yao-0$/);
});

test('Traditional input finds the same lines; vernacular hits are not classical', () => {
  assert.deepEqual(searchGlobal('潛龍勿用').items.map((i) => i.id), searchGlobal('潜龙勿用').items.map((i) => i.id));
  const r = searchGlobal('君子');
  const parts = new Set(r.items.filter((i) => i.kind === 'line').map((i) => i.classical));
  assert.ok(parts.has(true));
  const bh = searchGlobal('龙').items.filter((i) => i.kind === 'line' && /白话|卦义/.test(i.name));
  for (const i of bh) assert.equal(i.classical, false);
});

test('at most 20 line hits are listed; the total counts them all', () => {
  const r = searchGlobal('吉');
  const lines = r.items.filter((i) => i.kind === 'line');
  assert.equal(lines.length, 20);
  const hexes = r.items.filter((i) => i.kind === 'hex').length;
  const arts = r.items.filter((i) => i.kind === 'art').length;
  assert.ok(r.total > arts + hexes + 20, String(r.total));
  assert.equal(new Set(r.items.map((i) => i.id)).size, r.items.length);
});

test('yong lines link with index 6 and whole-hexagram text with -1', () => {
  const yong = searchGlobal('见群龙无首').items.find((i) => i.kind === 'line' && i.id.startsWith('line-1-yao'));
  assert.equal(new URL(yong.href, 'https://x/').searchParams.get('yao'), '6');
  const gua = searchGlobal('元亨利贞').items.find((i) => i.id.startsWith('line-1-gua'));
  assert.equal(new URL(gua.href, 'https://x/').searchParams.get('yao'), '-1');
  assert.equal(gua.name, '乾为天 · 卦辞');
});
