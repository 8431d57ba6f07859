// The reader's drawings: numerals, figures, the leaf with its marks, the
// vertical label and the small leaf of a tool result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { esc, CN, cnNum, bars, READS, leafHtml, qianHtml, embedLeaf } from '../../web/zhouyi/view.js';
import { HEXES, hexOf } from '../../web/zhouyi/zhouyi.js';

const count = (html, re) => (html.match(re) ?? []).length;

test('numerals and escaping', () => {
  assert.equal(CN.length, 10);
  assert.deepEqual([1, 9, 10, 11, 16, 20, 44, 64].map(cnNum), ['一', '九', '十', '十一', '十六', '二十', '四十四', '六十四']);
  assert.equal(esc('<a href="x">&\'</a>'), '&lt;a href=&quot;x&quot;&gt;&amp;\'&lt;/a&gt;');
  assert.deepEqual(READS.map(([k]) => k), ['dui', 'yuan', 'bai']);
});

test('a small figure draws top line first, yin as two marks, the highlighted place', () => {
  const html = bars(hexOf(44).lines, { hi: 0, size: 'xs' });
  assert.match(html, /^<span class="hx hx--xs" aria-hidden="true">/);
  const rows = [...html.matchAll(/<span class="hx__y([^"]*)">((?:<i><\/i>)+)<\/span>/g)];
  assert.deepEqual(rows.map((m) => [m[1].trim(), m[2].length / 7]), [
    ['hx__y--yang', 1], ['hx__y--yang', 1], ['hx__y--yang', 1], ['hx__y--yang', 1], ['hx__y--yang', 1], ['is-hi', 2]]);
  assert.match(bars(hexOf(2).lines), /hx--sm/);
});

test('the leaf: figure, passages marked classical, every line row and the encyclopedia link', () => {
  const h = hexOf(44);
  const html = leafHtml(h, { sel: 2, read: 'yuan' });
  const lines = [...html.matchAll(/<button class="(line[^"]*)" style="--i:(\d)" type="button" data-yao="(\d)" aria-pressed="(\w+)" aria-label="([^"]+)"/g)];
  assert.deepEqual(lines.map((m) => [m[3], m[2], m[5], m[4]]), [
    ['5', '0', '上九', 'false'], ['4', '1', '九五', 'false'], ['3', '2', '九四', 'false'],
    ['2', '3', '九三', 'true'], ['1', '4', '九二', 'false'], ['0', '5', '初六', 'false']]);
  assert.equal(lines[3][1], 'line line--yang line--sel');
  assert.match(html, /<p class="leaf__no">第四十四卦<span>下经<\/span><\/p>/);
  assert.match(html, /<p class="leaf__sym">天风姤<span>乾上巽下<\/span><\/p>/);
  assert.match(html, /<li class="yao is-sel" id="y2">/);
  assert.equal(count(html, /<li class="yao/g), 6);
  assert.equal(count(html, /data-classical/g), 3 + 12 + 1);
  assert.match(html, /data-read="yuan" aria-pressed="true">原文/);
  assert.match(html, /<a class="baike" href="https:\/\/baike\.baidu\.com\/item\/%E5%A7%A4%E5%8D%A6" target="_blank" rel="noopener noreferrer">跳转至百度百科<span aria-hidden="true">&nearr;<\/span><\/a>$/);
  const qian = leafHtml(hexOf(1));
  assert.match(qian, /<li class="yao yao--yong" id="y6">/);
  assert.match(qian, /<h3 class="yao__title">用九<\/h3>/);
  assert.match(leafHtml(hexOf(2)), /<h3 class="yao__title">用六<\/h3>/);
});

// The old marking replaced word after word inside text it had already marked.
test('search words are marked in one pass, the longer word first, never inside markup', () => {
  const h = hexOf(1);
  const html = leafHtml(h, { words: ['龙', '潜龙', 'mark'] });
  assert.match(html, /<p class="jing" data-classical><mark>潜龙<\/mark>勿用。<\/p>/);
  assert.match(html, /见<mark>龙<\/mark>在田/);
  assert.doesNotMatch(html, /<mark>[^<]*<mark>|<<mark>/);
  for (const h2 of HEXES) {
    const marked = leafHtml(h2, { words: ['之', '之也', 'i', 'span'] });
    assert.equal(marked.replace(/<\/?mark>/g, ''), leafHtml(h2), h2.name);
  }
});

test('the vertical label shrinks long line texts', () => {
  const sizes = new Map();
  for (const h of HEXES) {
    h.yao.forEach(([ci], i) => {
      const cls = /<p class="qian__ci([^"]*)"/.exec(qianHtml(h, i, []))[1].trim();
      sizes.set(ci.length, cls);
    });
  }
  for (const [len, cls] of sizes) assert.equal(cls, len > 26 ? 'qian--long' : len > 16 ? 'qian--mid' : '', `length ${len}`);
  assert.ok([...sizes.keys()].some((l) => l > 26) && [...sizes.keys()].some((l) => l > 16 && l <= 26));
  assert.match(qianHtml(hexOf(1), 0, ['潜龙']), /^<span class="qian__ti">初九<\/span><p class="qian__ci" data-classical><mark>潜龙<\/mark>勿用。<\/p>$/);
});

test('the tool leaf carries classical text only and marks its places', () => {
  const html = embedLeaf(hexOf(1), { marks: [0, 6] });
  assert.match(html, /^<article class="leaf zm">/);
  assert.doesNotMatch(html, /<button|class="bh"|qian|baike/);
  assert.equal(count(html, /<span class="line[^"]* line--sel"/g), 1);
  assert.deepEqual([...html.matchAll(/<dt>([^<]+)<\/dt>/g)].map((m) => m[1]), ['卦辞', '彖曰', '象曰']);
  assert.equal(count(html, /<li/g), 7);
  assert.equal(count(html, /<li class="is-sel">/g), 2);
  assert.match(html, /<li class="is-sel"><b>用九<\/b><span data-classical>见群龙无首，吉。<\/span><\/li>/);
});
