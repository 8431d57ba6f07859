import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  HEXES, MATRIX, TRIGRAMS, hexByLines, hexOf, placeLabel, relatives, search, snippet, yaoTitle,
} from '../../web/shared/zhouyi.js';
import * as readerEntry from '../../web/zhouyi/zhouyi.js';
import * as shared from '../../web/shared/zhouyi.js';
import { loadTraditional, toTraditional } from '../../web/shared/language.js';

const ns = (list) => list.map((h) => h.n);
const withTrigram = (name) => HEXES.filter((h) => h.upper.name === name || h.lower.name === name).map((h) => h.n);

// Chinese numeral as people write hexagram numbers: 十, 十六, 二十, 四十四.
const CN = ['', '一', '二', '三', '四', '五', '六', '七', '八', '九'];
const cn = (n) => (n < 10 ? CN[n] : (n >= 20 ? CN[Math.floor(n / 10)] : '') + '十' + CN[n % 10]);

test('the reader entry re-exports the model unchanged', () => {
  assert.deepEqual(Object.keys(readerEntry).sort(), Object.keys(shared).sort());
  for (const key of Object.keys(shared)) assert.equal(readerEntry[key], shared[key], key);
  assert.deepEqual(Object.keys(shared).sort(), [
    'HEXES', 'MATRIX', 'TRIGRAMS', 'hexByLines', 'hexOf', 'placeLabel', 'relatives', 'search', 'snippet', 'yaoTitle',
  ]);
});

test('line titles', () => {
  const cases = [
    [0, true, '初九'], [0, false, '初六'], [1, true, '九二'], [2, false, '六三'],
    [3, true, '九四'], [4, false, '六五'], [5, true, '上九'], [5, false, '上六'],
  ];
  for (const [i, yang, title] of cases) assert.equal(yaoTitle(i, yang), title, `${i} ${yang}`);
});

test('derived fields of single hexagrams', () => {
  const gou = hexOf(44);
  assert.equal(gou.name, '姤');
  assert.equal(gou.upper, TRIGRAMS[0]);
  assert.equal(gou.lower, TRIGRAMS[4]);
  assert.deepEqual(gou.lines, [0, 1, 1, 1, 1, 1]);
  assert.deepEqual(gou.titles, ['初六', '九二', '九三', '九四', '九五', '上九']);
  assert.equal(gou.jing, '下经');
  assert.equal(gou.glyph, '䷫');
  // a doubled trigram is read from the character after 为
  assert.equal(hexOf(29).upper.name, '坎');
  assert.equal(hexOf(29).lower.name, '坎');
  assert.deepEqual(hexOf(29).lines, [0, 1, 0, 0, 1, 0]);
  assert.deepEqual(hexOf(2).titles, ['初六', '六二', '六三', '六四', '六五', '上六']);
  assert.equal(hexOf(30).jing, '上经');
  assert.equal(hexOf(31).jing, '下经');
  assert.equal(hexOf(1).glyph, '䷀');
  assert.equal(hexOf(64).glyph, '䷿');
});

test('the figures follow the received order: each even hexagram turns over the odd one before it', () => {
  // Where turning over changes nothing (乾坤, 颐大过, 坎离, 中孚小过) the pair is inverted instead.
  const inverted = new Set([1, 27, 29, 61]);
  for (let n = 1; n < 64; n += 2) {
    const { cuo, zong } = relatives(hexOf(n));
    assert.equal((inverted.has(n) ? cuo : zong).n, n + 1, `pair ${n}`);
  }
  assert.equal(new Set(HEXES.map((h) => h.lines.join(''))).size, 64);
  HEXES.forEach((h, k) => {
    assert.equal(h.n, k + 1);
    assert.deepEqual(h.lines, [...h.lower.lines, ...h.upper.lines]);
  });
});

test('hexOf and hexByLines reject what is not a hexagram', () => {
  for (const n of [0, 65, -1, 1.5, '1', null, undefined, NaN]) assert.equal(hexOf(n), null, String(n));
  assert.equal(hexOf(1).name, '乾');
  assert.equal(hexByLines([0, 1, 1, 1, 1, 1]).n, 44);
  for (const bad of [[1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 2], ['1', 1, 1, 1, 1, 1], null, '111111']) {
    assert.equal(hexByLines(bad), null, JSON.stringify(bad));
  }
});

test('related hexagrams', () => {
  const pick = (n) => Object.fromEntries(Object.entries(relatives(hexOf(n))).map(([k, h]) => [k, h.n]));
  assert.deepEqual(pick(1), { cuo: 2, zong: 1, hu: 1 });
  assert.deepEqual(pick(44), { cuo: 24, zong: 43, hu: 1 });
  assert.deepEqual(pick(63), { cuo: 64, zong: 64, hu: 64 });
});

test('the matrix holds every hexagram once, lower trigram by row and upper by column', () => {
  assert.equal(MATRIX[1][2].name, '睽');
  const seen = new Set();
  MATRIX.forEach((row, r) => row.forEach((h, c) => {
    assert.equal(h.lower, TRIGRAMS[r]);
    assert.equal(h.upper, TRIGRAMS[c]);
    seen.add(h.n);
  }));
  assert.equal(seen.size, 64);
});

test('place labels', () => {
  assert.equal(placeLabel(hexOf(2), 6), '用六');
  assert.equal(placeLabel(hexOf(1), 6), '用九');
  assert.equal(placeLabel(hexOf(2), -1), '');
  assert.equal(placeLabel(hexOf(44), 2), '九三');
  assert.equal(placeLabel(hexOf(44), 0), '初六');
});

// exact: the decided hexagram or null; hexes: the whole candidate list where given;
// passages: whether the passages were searched with a hit.
const SEARCH_CASES = [
  ['44', 44, [44]], ['第四十四卦', 44], ['四十四', 44], ['四十四卦', 44], ['44卦', 44],
  ['65', null, []], ['0', null, []], ['零', null, []], ['六十五', null, []],
  ['十', null], ['十卦', 10], ['第十六', 16], ['二十', 20], ['64', 64], ['1', 1],
  ['六卦', 6], ['第六', 6],
  ['天风', 44], ['乾巽', 44], ['上乾下巽', 44], ['乾上巽下', 44], ['天风姤', 44], ['姤', 44],
  ['姤卦', 44], ['姤天风', 44], ['gou', 44], ['  天风   姤  ', 44], ['GOU', 44], ['gòu', 44],
  ['风天', 9], ['上风下天', 9], ['乾乾', 1], ['地地', 2], ['乾巽姤', 44], ['姤乾巽', 44],
  ['乾', 1, [1, ...withTrigram('乾').filter((n) => n !== 1)]],
  ['风', null, withTrigram('巽')],
  ['qian', null, [1, 15]], ['kun', null, [2, 47]], ['bi', null, [8, 22]], ['yi', null, [27, 42]],
  ['jian', null, [39, 53]],
  ['huotiandayou', 14, [14]], ['xiao xu', 9, [9]], ['xiǎo xù', 9], ['qianweitian', 1], ['dayou', 14],
  ['lü', null, [10, 56]], ['lǚ', null, [10, 56]], ['lv', null, [10, 56]], ['LÜ', null, [10, 56]],
  ['lu\u0308', null, [10, 56]], ['lu\u0308\u030c', null, [10, 56]], ['lu\u030c\u0308', null, [10, 56]],
  ['lu', null, []],
  ['遯', 33], ['天山遯', 33], ['天風姤', 44], ['蠱', 18], ['歸妹', 54], ['澤天', 43], ['離', 30],
];

test('search decides hexagrams and lists candidates', () => {
  for (const [q, exact, hexes] of SEARCH_CASES) {
    const r = search(q);
    assert.equal(r.exact?.n ?? null, exact, `exact of ${q}`);
    if (hexes) assert.deepEqual(ns(r.hexes), hexes, `candidates of ${q}`);
    if (exact) assert.equal(r.hexes[0].n, exact, `${q} lists its hexagram first`);
  }
});

test('a lone numeral is a character being looked for', () => {
  const r = search('六');
  assert.equal(r.exact, null);
  assert.ok(r.total > 0);
  for (const hit of r.lines) assert.ok(hit.text.includes('六'));
});

test('ASCII queries never search the passages; other pinyin does and finds nothing', () => {
  for (const q of ['qian', '44', 'gou', 'xiao xu', 'lu', 'qián', 'lǚ']) {
    const r = search(q);
    assert.deepEqual(r.lines, [], q);
    assert.equal(r.total, 0, q);
  }
});

test('an empty query gives nothing and no total', () => {
  for (const q of ['', '   ', '\t\n', null, undefined]) {
    assert.deepEqual(search(q), { exact: null, hexes: [], lines: [] }, JSON.stringify(q));
  }
});

// Every passage of the text, in the order hits are reported.
function allPassages() {
  const PART = ['gua', 'yao', 'tuan', 'xiang', 'xx', 'yi', 'bh', 'bt'];
  const of = (h, part) => {
    const lines = [...h.yao, ...(h.yong ? [h.yong] : [])];
    switch (part) {
      case 'yao': return lines.map((t, i) => [i, t[0]]);
      case 'xx': return lines.map((t, i) => [i, t[1]]);
      case 'bh': return [[-1, h.bh], ...lines.map((t, i) => [i, t[2]])];
      case 'bt': return [[-1, h.tb], [-1, h.xb]];
      default: return [[-1, h[part]]];
    }
  };
  return PART.flatMap((part) => HEXES.flatMap((h) => of(h, part).map(([i, text]) => ({ n: h.n, part, i, text }))));
}

test('passages are all searched, in part, hexagram and place order', () => {
  const passages = allPassages();
  assert.equal(passages.length, 1606);
  const LABEL = { gua: '卦辞', yao: '爻辞', tuan: '彖传', xiang: '象传', xx: '小象', yi: '卦义', bh: '白话', bt: '传白话' };
  for (const word of ['龙', '吉', '君子']) {
    const expected = passages.filter((p) => p.text.includes(word));
    const r = search(word, { limit: Infinity });
    assert.equal(r.total, expected.length, word);
    assert.deepEqual(r.lines.map(({ n, part, i, text }) => ({ n, part, i, text })), expected, word);
    for (const hit of r.lines) {
      assert.equal(hit.label, LABEL[hit.part]);
      assert.equal(hit.at, hit.text.indexOf(word));
    }
  }
  // 龙 occurs in the classic and in the renderings alike
  const parts = new Set(search('龙').lines.map((h) => h.part));
  for (const part of ['yao', 'tuan', 'xx', 'yi', 'bh', 'bt']) assert.ok(parts.has(part), part);
});

test('limit cuts the reported hits, not the total', () => {
  const all = search('吉', { limit: Infinity });
  assert.ok(all.total > 80);
  const r = search('吉');
  assert.equal(r.lines.length, 80);
  assert.equal(r.total, all.total);
  assert.deepEqual(r.lines, all.lines.slice(0, 80));
  assert.deepEqual(search('吉', { limit: 3 }).lines, all.lines.slice(0, 3));
  assert.deepEqual(search('吉', null).lines, r.lines);
});

test('several words hit only passages holding all of them, at the first word', () => {
  const r = search('潜龙 阳');
  assert.ok(r.total > 0);
  for (const hit of r.lines) {
    assert.ok(hit.text.includes('潜龙') && hit.text.includes('阳'), hit.text);
    assert.equal(hit.at, hit.text.indexOf('潜龙'));
  }
  assert.ok(search('潜龙').total > r.total);
  // the first word decides at, even when the second comes first in the text
  const back = search('阳 潜龙');
  assert.equal(back.total, r.total);
  for (const hit of back.lines) assert.equal(hit.at, hit.text.indexOf('阳'));
});

test('卦 alone makes every hexagram a candidate and searches the passages', () => {
  const r = search('卦');
  assert.equal(r.exact, null);
  assert.deepEqual(ns(r.hexes), HEXES.map((h) => h.n));
  assert.equal(r.total, allPassages().filter((p) => p.text.includes('卦')).length);
  assert.ok(r.total > 0);
});

test('Traditional words find the Simplified passages', async () => {
  await loadTraditional();
  assert.deepEqual(search('龍').lines, search('龙').lines);
  assert.deepEqual(search('見龍在田').lines, search('见龙在田').lines);
  assert.ok(search('見龍在田').total > 0);
});

test('every hexagram is found by its number, name, full name and reading', async () => {
  await loadTraditional();
  const shared = new Set(['qian', 'kun', 'bi', 'lv', 'yi', 'jian']);
  const fold = (py) => py.normalize('NFD').replace(/u\u0308/g, 'v').replace(/[\u0300-\u036f\s]/g, '');
  for (const h of HEXES) {
    // a lone numeral (一 to 十) is no number: it needs 第 or 卦
    const byName = [String(h.n), `第${h.n}卦`, `第${cn(h.n)}卦`, `${cn(h.n)}卦`, `第${cn(h.n)}`,
      ...(cn(h.n).length > 1 ? [cn(h.n)] : []),
      h.name, `${h.name}卦`, h.sym, toTraditional(h.sym), toTraditional(h.name)];
    for (const q of byName) assert.equal(search(q).exact?.n, h.n, q);
    for (const q of [h.py, fold(h.py)]) {
      const r = search(q);
      if (shared.has(fold(h.py))) {
        assert.equal(r.exact, null, q);
        assert.ok(ns(r.hexes).includes(h.n), q);
      } else {
        assert.equal(r.exact?.n, h.n, q);
      }
    }
  }
});

test('every name key and every pinyin key of every hexagram finds it', () => {
  const TRI_PY = ['qian', 'dui', 'li', 'zhen', 'xun', 'kan', 'gen', 'kun'];
  const NAT_PY = ['tian', 'ze', 'huo', 'lei', 'feng', 'shui', 'shan', 'di'];
  const fold = (py) => py.normalize('NFD').replace(/u\u0308/g, 'v').replace(/[\u0300-\u036f\s]/g, '');
  const owners = new Map();
  const keysOf = new Map();
  for (const h of HEXES) {
    const u = TRIGRAMS.indexOf(h.upper);
    const l = TRIGRAMS.indexOf(h.lower);
    const nat = h.upper.nature + h.lower.nature;
    const tri = h.upper.name + h.lower.name;
    for (const key of [h.name, h.sym, nat + h.name, h.name + nat, tri + h.name, h.name + tri]) {
      assert.equal(search(key).exact?.n, h.n, key);
    }
    const name = fold(h.py);
    const np = NAT_PY[u] + NAT_PY[l];
    const full = u === l ? `${TRI_PY[u]}wei${NAT_PY[u]}` : np + name;
    const keys = new Set([name, np, full, np + name, name + np]);
    keysOf.set(h.n, keys);
    for (const key of keys) owners.set(key, [...(owners.get(key) ?? []), h.n]);
  }
  const sharedKeys = [...owners].filter(([, list]) => list.length > 1).map(([key]) => key).sort();
  assert.deepEqual(sharedKeys, ['bi', 'jian', 'kun', 'lv', 'qian', 'yi']);
  for (const [key, list] of owners) {
    const r = search(key);
    assert.equal(r.exact?.n ?? null, list.length === 1 ? list[0] : null, key);
    for (const n of list) assert.ok(ns(r.hexes).includes(n), key);
  }
});

test('a pinyin prefix of two letters or more lists the hexagrams it begins', () => {
  // da: 大有, 大壮, 大畜, 大过 by name; no key of another hexagram begins with da
  assert.deepEqual(ns(search('da').hexes), [14, 26, 28, 34]);
  assert.equal(search('da').exact, null);
  assert.deepEqual(ns(search('d').hexes), []);
  // tianfeng decides 姤 and, as a prefix, lists nothing more
  assert.deepEqual(ns(search('tianfeng').hexes), [44]);
});

test('excerpts', () => {
  const text = '一二三四五六七八九十甲乙丙丁戊己庚辛壬癸';
  const cases = [
    [0, 2, 3, { pre: '', hit: '一二', post: '三四五…' }],
    [10, 2, 3, { pre: '…八九十', hit: '甲乙', post: '丙丁戊…' }],
    [18, 2, 3, { pre: '…己庚辛', hit: '壬癸', post: '' }],
    [2, 1, 2, { pre: '一二', hit: '三', post: '四五…' }],
    [5, 2, 50, { pre: '一二三四五', hit: '六七', post: '八九十甲乙丙丁戊己庚辛壬癸' }],
  ];
  for (const [at, len, radius, want] of cases) assert.deepEqual(snippet(text, at, len, radius), want, `${at} ${len} ${radius}`);
  // the default context is 18 characters each side
  const long = 'あ'.repeat(40);
  const s = snippet(long, 20, 1);
  assert.equal(s.pre, '…' + 'あ'.repeat(18));
  assert.equal(s.post, 'あ'.repeat(18) + '…');
});
