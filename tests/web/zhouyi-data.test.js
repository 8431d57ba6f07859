// The text modules as data: whole, in form, and short enough for the pages
// that quote them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import SHANGJING from '../../web/shared/zhouyi-shangjing.js';
import XIAJING from '../../web/shared/zhouyi-xiajing.js';
import CHUAN from '../../web/shared/zhouyi-chuan.js';
import { HEXES, placeLabel } from '../../web/shared/zhouyi.js';
import { toSimplified } from '../../web/shared/language.js';

const RECORDS = [...SHANGJING, ...XIAJING];

const placesOf = (h) => [...h.yao, ...(h.yong ? [h.yong] : [])];
const renderingsOf = (h) => [h.bh, h.yi, ...placesOf(h).map((t) => t[2]), ...CHUAN[h.n]];
const classicalOf = (h) => [h.gua, h.tuan, h.xiang, ...placesOf(h).flatMap((t) => [t[0], t[1]])];

test('64 records in received order, split after 离', () => {
  assert.equal(SHANGJING.length, 30);
  assert.equal(XIAJING.length, 34);
  RECORDS.forEach((h, k) => assert.equal(h.n, k + 1));
  assert.equal(SHANGJING.at(-1).name, '离');
  assert.equal(XIAJING[0].name, '咸');
});

test('every record has the fields of its form, six line triples and the extra line only on 乾 and 坤', () => {
  const FIELDS = ['n', 'name', 'sym', 'py', 'gua', 'bh', 'yi', 'tuan', 'xiang', 'yao'];
  for (const h of RECORDS) {
    assert.deepEqual(Object.keys(h), h.n <= 2 ? [...FIELDS, 'yong'] : FIELDS, `fields of ${h.n}`);
    assert.equal(h.yao.length, 6, `lines of ${h.n}`);
    for (const t of placesOf(h)) assert.equal(t.length, 3, `triple of ${h.n}`);
  }
});

test('the commentary renderings have a pair for every number and nothing else', () => {
  assert.deepEqual(Object.keys(CHUAN).map(Number).sort((a, b) => a - b), RECORDS.map((h) => h.n));
  for (const pair of Object.values(CHUAN)) assert.equal(pair.length, 2);
});

test('no text is empty, blank-edged, multi-line or outside single code units', () => {
  const bad = [];
  for (const h of RECORDS) {
    for (const text of [h.name, h.sym, h.py, ...classicalOf(h), ...renderingsOf(h)]) {
      if (typeof text !== 'string' || text === '' || text !== text.trim() || /[\n\r\uD800-\uDFFF]/.test(text)) {
        bad.push(`${h.n}: ${JSON.stringify(text)}`);
      }
    }
  }
  assert.deepEqual(bad, []);
});

test('the renderings are in Simplified characters', () => {
  const bad = [];
  for (const h of RECORDS) {
    for (const text of renderingsOf(h)) if (toSimplified(text) !== text) bad.push(`${h.n}: ${text}`);
  }
  assert.deepEqual(bad, []);
});

// The hexagram and line topic pages build their descriptions from these texts
// and cut any description longer than 150 characters; only 坤's judgement is
// long enough to need the cut.
const CN = ['', '一', '二', '三', '四', '五', '六', '七', '八', '九'];
const cn = (n) => (n < 10 ? CN[n] : (n >= 20 ? CN[Math.floor(n / 10)] : '') + '十' + CN[n % 10]);
const LIMIT = 150;

const hexDescription = (h) => `周易第${cn(h.n)}卦${h.name}卦（${h.sym}），${h.upper.name}上${h.lower.name}下。`
  + `卦辞：${h.gua}${h.bh}本页列卦辞、彖传、象传、六爻爻辞与小象原文，并附白话译文。`;
const lineDescription = (h, i, [ci, xx, b]) => `周易${h.name}卦${placeLabel(h, i)}爻辞：${ci}《象》曰：${xx}白话：${b}`;

test('descriptions stay under the cut: the judgement renderings', () => {
  const over = HEXES.filter((h) => h.n !== 2 && hexDescription(h).length >= LIMIT)
    .map((h) => `${h.n} ${h.name}: ${hexDescription(h).length}`);
  assert.deepEqual(over, []);
  assert.equal(hexDescription(HEXES[0]).length, 55 + HEXES[0].bh.length);
  // 坤's description is the one that is cut
  assert.ok(hexDescription(HEXES[1]).length > LIMIT);
});

test('descriptions stay under the cut: the line renderings', () => {
  const over = [];
  for (const h of HEXES) {
    placesOf(h).forEach((t, i) => {
      const length = lineDescription(h, i, t).length;
      if (length >= LIMIT) over.push(`${h.n} ${h.name} ${placeLabel(h, i)}: ${length}`);
    });
  }
  assert.deepEqual(over, []);
});

// Digest of the classical text (name, full name, reading, judgement, Tuan,
// Great Image, lines and Small Images, 用九/用六) as received.
const CLASSIC_DIGEST = '52cf5f0cbbfd8fe66c5db3942272b9963cf3bc8054138dd562a5eeee5ce516e3';

const sha256 = (text) => createHash('sha256').update(text).digest('hex');
const classicalJson = (h) => JSON.stringify([h.n, h.name, h.sym, h.py, h.gua, h.tuan, h.xiang,
  h.yao.map((t) => [t[0], t[1]]), h.yong ? [h.yong[0], h.yong[1]] : null]);

function classicalDigest(list) {
  const hash = createHash('sha256');
  for (const h of list) hash.update(classicalJson(h));
  return hash.digest('hex');
}

test('the classical text is the received text as checked in', () => {
  assert.equal(classicalDigest(RECORDS), CLASSIC_DIGEST);
});

// Digests of each hexagram taken from the checked source, kept beside the
// tests so that a change names the hexagram, and its judgement above all.
const SOURCE_DIGESTS = readFileSync(new URL('reference/zhouyi-classic.sha256', import.meta.url), 'utf8')
  .split('\n')
  .filter((line) => line && !line.startsWith('#'))
  .map((line) => {
    const [n, name, gua, whole] = line.split('\t');
    return { n: Number(n), name, gua, whole };
  });

test('every hexagram equals its checked source, the judgements above all', () => {
  assert.deepEqual(SOURCE_DIGESTS.map((d) => d.n), RECORDS.map((h) => h.n));
  const judgements = RECORDS.filter((h, i) => sha256(h.gua) !== SOURCE_DIGESTS[i].gua).map((h) => `${h.n} ${h.name}`);
  assert.deepEqual(judgements, [], 'judgements that differ from the source');
  const records = RECORDS.filter((h, i) => sha256(classicalJson(h)) !== SOURCE_DIGESTS[i].whole).map((h) => `${h.n} ${h.name}`);
  assert.deepEqual(records, [], 'hexagrams whose classical text differs from the source');
});

// The record printed as the example of the form is ours too: its first line
// reads as printed there, rendering included.
test('乾 初九 reads as the example record gives it', () => {
  assert.deepEqual(SHANGJING[0].yao[0], ['潜龙勿用。', '潜龙勿用，阳在下也。',
    '龙还潜伏在深渊里。时机未到、力量尚微，宜韬光养晦，不要急于施展。']);
  assert.deepEqual(SHANGJING[0].yong.slice(0, 2), ['见群龙无首，吉。', '用九，天德不可为首也。']);
  assert.equal(SHANGJING[0].xiang, '天行健，君子以自强不息。');
});
