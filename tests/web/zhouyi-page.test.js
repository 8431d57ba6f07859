// The reader page's pure steps: state from address and storage, the address
// written back, paging, the two lists and the generated topic-link list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createState, addressOf, stepHex, stepActive, viewOf, readOf, hashHex, yaoParam } from '../../web/zhouyi/state.js';
import { deckHtml, hitsHtml } from '../../web/zhouyi/lists.js';
import { search } from '../../web/zhouyi/zhouyi.js';
import { aboutList } from '../../tools/zhouyi-about.mjs';

test('state from the address and the stored preferences', () => {
  assert.deepEqual(createState(), { n: 1, sel: 0, q: '', words: [], view: 'zhen', read: 'dui', active: -1, brief: false });
  const s = createState({ search: '?q=%E9%BE%99%20&yao=2', hash: '#44', view: 'xu', read: 'bai' });
  assert.deepEqual([s.n, s.q, s.view, s.read], [44, '龙 ', 'xu', 'bai']);
  assert.deepEqual([viewOf('zhen'), viewOf('"xu"'), viewOf(null), readOf('yuan'), readOf('DUI'), readOf(null)], ['zhen', 'zhen', 'zhen', 'yuan', 'dui', 'dui']);
  assert.deepEqual(['#44', '44abc', '#65', '#0', '', '#x1'].map(hashHex), [44, 44, null, null, null, null]);
  assert.deepEqual(['?yao=0', '?yao=6', '?yao=-1', '?yao=7', '?yao=12', ''].map(yaoParam), [0, 6, null, null, null, null]);
});

test('the address keeps other parameters as written and carries q, yao and the hexagram', () => {
  const snap = 'meihua=%7B%22a%22%3A1%7D';
  const CASES = [
    [{ path: '/zhouyi.html', n: 1 }, '/zhouyi.html#1'],
    [{ path: '/zhouyi.html', q: '44', n: 44 }, '/zhouyi.html?q=44#44'],
    [{ path: '/zhouyi.html', q: '  ', yao: 2, n: 44 }, '/zhouyi.html?yao=2#44'],
    [{ path: '/zhouyi.html', search: `?${snap}&yao=3&q=x`, q: '潜龙 ', yao: -1, n: 1 }, `/zhouyi.html?${snap}&q=%E6%BD%9C%E9%BE%99%20&yao=-1#1`],
    [{ path: '/x.html', search: '?qq=1&yaox=2', n: 7 }, '/x.html?qq=1&yaox=2#7'],
  ];
  for (const [args, want] of CASES) assert.equal(addressOf(args), want);
  const s = createState({ search: `?${snap}&q=%E6%BD%9C%E9%BE%99%20&yao=-1`, hash: '#1' });
  assert.equal(s.q, '潜龙 ');
});

test('paging wraps at both ends; the active hit cycles', () => {
  assert.deepEqual([stepHex(64, 1), stepHex(1, -1), stepHex(44, 1), stepHex(44, -1)], [1, 64, 45, 43]);
  assert.deepEqual([stepActive(-1, 1, 3), stepActive(-1, -1, 3), stepActive(2, 1, 3), stepActive(0, -1, 3), stepActive(-1, 1, 0)], [0, 1, 0, 2, -1]);
});

test('the deck: received order, or the square with upper trigrams as columns', () => {
  const xu = deckHtml('xu');
  assert.deepEqual([...xu.matchAll(/data-n="(\d+)"/g)].map((m) => Number(m[1])), Array.from({ length: 64 }, (_, i) => i + 1));
  assert.match(xu, /title="44 天风姤"/);
  const zhen = deckHtml('zhen');
  assert.match(zhen, /^<span class="axis axis--corner"><em>上<\/em><i>下<\/i><\/span>/);
  assert.equal((zhen.match(/class="axis"/g) ?? []).length, 16);
  const order = [...zhen.matchAll(/class="cell cell--m" data-n="(\d+)"/g)].map((m) => Number(m[1]));
  assert.equal(order.length, 64);
  // Row 巽 (lower 风), column 乾 (upper 天): 天风姤.
  assert.equal(order[4 * 8 + 0], 44);
  assert.equal(order[1 * 8 + 2], 38);
});

test('results: a decided hexagram is brief; words, candidates and passages are listed', () => {
  const at = (q) => hitsHtml(search(q), q, []);
  assert.deepEqual(at('44'), { brief: true, hidden: true, html: '' });
  const qian = at('乾');
  assert.equal(qian.brief, true);
  assert.equal((qian.html.match(/hit--chip/g) ?? []).length, 14);
  assert.match(qian.html, /^<div class="hits__alt"><span>亦可是<\/span>/);

  const r = search('龙');
  const long = hitsHtml(r, '龙', ['龙']);
  assert.equal(long.brief, false);
  assert.match(long.html, new RegExp(`<div class="hits__cap"><span>经传白话</span><em>${r.lines.length === r.total ? r.total : `${r.lines.length} / ${r.total}`}</em></div>`));
  assert.match(long.html, /<button type="button" class="hit hit--line" data-n="1" data-i="0"><span class="hit__where">乾 · 初九 · 爻辞<\/span><span class="hit__text">潜<mark>龙<\/mark>勿用。<\/span><\/button>/);
  assert.match(long.html, /data-n="1" data-i="-1"><span class="hit__where">乾 · 彖传<\/span>/);

  const many = search('之');
  assert.ok(many.total > many.lines.length);
  assert.match(hitsHtml(many, '之', ['之']).html, new RegExp(`<em>80 / ${many.total}</em>`));

  const gua = at('风');
  assert.match(gua.html, /<div class="hits__cap"><span>卦<\/span><em>15<\/em><\/div>/);
  assert.match(gua.html, /<span class="hit__name"><b>姤<\/b><small>天风姤 &middot; 第四十四卦<\/small><\/span>/);
  assert.equal(at('<b>zz').html, '<p class="hits__none">未见「&lt;b&gt;zz」<span>可试卦名、卦序、上下卦（如 天风）、拼音，或经文里的字句</span></p>');
});

test('the folded explanation lists the 64 topic pages as generated', () => {
  const html = readFileSync(new URL('../../web/zhouyi.html', import.meta.url), 'utf8');
  const list = /<ol class="about__gua">\n([\s\S]*?)\n\s*<\/ol>/.exec(html)?.[1];
  assert.equal(list, aboutList());
  assert.match(list, /<a href="zhouyi\/gua\/10-lv\.html">履卦 · 天泽履<\/a>/);
  assert.match(list, /<a href="zhouyi\/gua\/64-weiji\.html">未济卦 · 火水未济<\/a>/);
});
