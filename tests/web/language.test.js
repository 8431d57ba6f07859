import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  HANT_CHAR, KEEP, LANGUAGE_KEY, PAIRS, browserLanguage, displayText, loadTraditional,
  normalizeLanguage, readLanguage, toSimplified, toTraditional, traditionalReady,
} from '../../web/shared/language.js';
import { readFileSync, readdirSync } from 'node:fs';
import * as OpenCC from 'opencc-js';
import { converterOf, pairsOf } from '../../web/shared/script-tables.js';
import { TABLES as TO_SIMPLIFIED } from '../../web/shared/vendor/opencc/tw2cn.js';
import { TABLES as TO_TRADITIONAL } from '../../web/shared/vendor/opencc/cn2tw.js';

// Must run first: the Traditional dictionary is not loaded yet in this process.
test('Traditional is left as written until the dictionary has loaded', async () => {
  assert.equal(traditionalReady(), false);
  assert.equal(displayText('象征', 'zh-Hant'), '象征');
  assert.equal(toTraditional('账号'), '账号');
  await loadTraditional();
  assert.equal(traditionalReady(), true);
  assert.equal(displayText('象征', 'zh-Hant'), '象徵');
});

test('word pairs, kept characters and fixed forms in Traditional', async () => {
  await loadTraditional();
  const cases = [
    ['象征', '象徵'], ['征凶', '征凶'], ['出征', '出征'], ['天干', '天干'], ['干父之蛊', '幹父之蠱'],
    ['乾卦', '乾卦'], ['相克', '相剋'], ['地支相冲', '地支相沖'], ['天冲', '天衝'], ['账号', '帳號'],
    ['登录', '登入'], ['链接', '連結'], ['默认', '預設'], ['台北', '臺北'], ['台', '台'],
    // the longest key wins where keys start at the same place
    ['回复这封信', '回覆這封信'], ['回复', '回復'],
    // the whole string goes to the dictionary, so context still picks 繫
    ['系于苞桑', '繫於苞桑'],
    // a source already holding the Traditional side keeps it
    ['象徵', '象徵'], ['臺北', '臺北'],
  ];
  for (const [source, expected] of cases) {
    assert.equal(toTraditional(source), expected, source);
    assert.equal(displayText(source, 'zh-Hant'), expected, source);
  }
});

test('every pair applies from either side, and KEEP and HANT_CHAR hold alone', async () => {
  await loadTraditional();
  assert.equal(PAIRS.length, 72);
  for (const [hans, hant] of PAIRS) {
    assert.equal([...hans].length, [...hant].length, hans);
    assert.equal(toTraditional(hans), hant, hans);
    assert.equal(toTraditional(hant), hant, hant);
  }
  for (const ch of KEEP) assert.equal(toTraditional(ch), ch, ch);
  assert.deepEqual({ ...HANT_CHAR }, { 克: '剋', 冲: '沖', 账: '帳' });
  for (const [ch, fixed] of Object.entries(HANT_CHAR)) assert.equal(toTraditional(ch), fixed, ch);
});

test('classical mode keeps 于, 无 and 克, even against a pair', async () => {
  await loadTraditional();
  const cases = [
    // [source, classical, ordinary]
    ['无咎', '无咎', '無咎'],
    ['鸿渐于干', '鴻漸于干', '鴻漸於干'],
    ['不克讼', '不克訟', '不克訟'],
    ['相克', '相克', '相剋'],
    ['克敌', '克敵', '克敵'],
    ['象征', '象徵', '象徵'],
  ];
  for (const [source, classical, ordinary] of cases) {
    assert.equal(displayText(source, 'zh-Hant', { classical: true }), classical, source);
    assert.equal(displayText(source, 'zh-Hant'), ordinary, source);
  }
  // classical mode means nothing to Simplified
  assert.equal(displayText('乾为天', 'zh-Hans', { classical: true }), '乾为天');
});

test('Simplified normalises Traditional input but keeps 乾 and 知著', () => {
  const cases = [
    ['開元通寶', '开元通宝'], ['乾为天', '乾为天'], ['乾為天', '乾为天'], ['见微知著', '见微知著'],
    ['見微知著', '见微知著'], ['踩著', '踩着'], ['象征', '象征'], ['象徵', '象征'], ['帳號', '帐号'],
  ];
  for (const [source, expected] of cases) {
    assert.equal(toSimplified(source), expected, source);
    assert.equal(displayText(source, 'zh-Hans'), expected, source);
    assert.equal(displayText(source, 'anything else'), expected, source);
  }
});

test('a character the dictionary maps into an extension block keeps its source form', () => {
  const raw = converterOf(TO_SIMPLIFIED);
  assert.equal(raw('倲'), '㑈'); // the fixture: the dictionary's choice is a rare character
  assert.equal(toSimplified('倲'), '倲');
  assert.equal(toSimplified('倲與'), '倲与');
  // a source that is itself rare is not a reason to put anything back
  assert.equal(toSimplified('㑈'), '㑈');
});

test('characters above U+FFFF do not shift the positions of fixes', async () => {
  await loadTraditional();
  assert.equal(toTraditional('𠮷台北𠮷台'), '𠮷臺北𠮷台');
  assert.equal(toTraditional('𠮷𠮷相冲'), '𠮷𠮷相沖');
  assert.equal(displayText('𠮷无咎', 'zh-Hant', { classical: true }), '𠮷无咎');
  assert.equal(toSimplified('𠮷倲乾為天'), '𠮷倲乾为天');
  assert.equal(toSimplified('𠮷見微知著'), '𠮷见微知著');
});

test('empty and non-text values pass through', async () => {
  await loadTraditional();
  for (const value of ['', null, undefined, 42]) {
    assert.equal(displayText(value, 'zh-Hant'), value);
    assert.equal(toSimplified(value), value);
  }
  assert.equal(toTraditional('abc 123'), 'abc 123');
});

// The merged tables must convert exactly as the package's own converters do:
// every unified ideograph, description sequences, characters above U+FFFF, and
// the text of the root pages and the classics.
test('the flat tables convert as the package itself does, both ways', () => {
  const ours = { hant: converterOf(TO_TRADITIONAL), hans: converterOf(TO_SIMPLIFIED) };
  const theirs = {
    hant: OpenCC.Converter({ from: 'cn', to: 'tw' }),
    hans: OpenCC.Converter({ from: 'tw', to: 'cn' }),
  };
  let unified = '';
  for (let cp = 0x4e00; cp <= 0x9fff; cp++) unified += String.fromCodePoint(cp);
  const web = new URL('../../web/', import.meta.url);
  const texts = [
    unified,
    theirs.hant(unified),
    '見微知著，繫于苞桑，開元通寶，臺北帳號登入',
    '⿰木目与⿱⿰木木火，𠮷台北𠮷台，头发发展，一个测试',
    ...readdirSync(web).filter((f) => f.endsWith('.html')).map((f) => readFileSync(new URL(f, web), 'utf8')),
    ...['zhouyi-shangjing.js', 'zhouyi-xiajing.js', 'zhouyi-chuan.js']
      .map((f) => readFileSync(new URL(`shared/${f}`, web), 'utf8')),
  ];
  for (const text of texts) {
    assert.equal(ours.hant(text), theirs.hant(text), text.slice(0, 40));
    assert.equal(ours.hans(text), theirs.hans(text), text.slice(0, 40));
    assert.equal(ours.hans(ours.hant(text)), theirs.hans(theirs.hant(text)), text.slice(0, 40));
  }
  for (const ch of unified) assert.equal(ours.hans(ch), theirs.hans(ch), ch);
});

// Every word of every group, each on a line and all run together, so that each
// bucket's first and last words, the values left to the characters and the
// words above U+FFFF all meet the package's converters.
test('every word of the packed dictionaries converts as the package does', () => {
  const cases = [
    [TO_TRADITIONAL, converterOf(TO_TRADITIONAL), OpenCC.Converter({ from: 'cn', to: 'tw' })],
    [TO_SIMPLIFIED, converterOf(TO_SIMPLIFIED), OpenCC.Converter({ from: 'tw', to: 'cn' })],
  ];
  for (const [tables, ours, theirs] of cases) {
    for (const group of [tables.normalize, ...tables.chain]) {
      const words = pairsOf(group).map(([from]) => from);
      for (const text of [words.join('\n'), words.join('')]) assert.equal(ours(text), theirs(text));
    }
  }
});

test('normalizeLanguage is exact', () => {
  const cases = [
    ['zh-Hant', 'zh-Hant'], ['zh-Hans', 'zh-Hans'], ['zh-hant', 'zh-Hans'], ['zh-TW', 'zh-Hans'],
    ['', 'zh-Hans'], [undefined, 'zh-Hans'], [null, 'zh-Hans'],
  ];
  for (const [value, expected] of cases) assert.equal(normalizeLanguage(value), expected, String(value));
});

test('browserLanguage: the first Chinese tag decides', () => {
  const cases = [
    [['en-US', 'zh-HK'], 'zh-Hant'],
    [['zh-Hans-HK'], 'zh-Hans'],
    [['yue'], 'zh-Hant'],
    [['yue-Hans'], 'zh-Hans'],
    [['en'], 'zh-Hans'],
    [[], 'zh-Hans'],
    [undefined, 'zh-Hans'],
    [['zh'], 'zh-Hans'],
    [['zh-CN', 'zh-TW'], 'zh-Hans'],
    [['zh-TW', 'zh-CN'], 'zh-Hant'],
    [['ZH-tw'], 'zh-Hant'],
    [['zh-Hant-CN'], 'zh-Hant'],
    [['zh-MO'], 'zh-Hant'],
    [['de', 'fr', 'zh-hk'], 'zh-Hant'],
    // whole words and whole subtags only
    [['zhx-TW', 'en'], 'zh-Hans'],
    [['zh-TWX'], 'zh-Hans'],
    [['zh-CN-hantx'], 'zh-Hans'],
    [[null, 7, 'zh-TW'], 'zh-Hant'],
  ];
  for (const [languages, expected] of cases) {
    assert.equal(browserLanguage(languages), expected, JSON.stringify(languages));
  }
});

test('readLanguage prefers a valid stored choice', () => {
  const storage = (value) => ({ getItem: (key) => (key === LANGUAGE_KEY ? value : null) });
  assert.equal(LANGUAGE_KEY, 'shared.language.v1');
  assert.equal(readLanguage(storage('zh-Hant'), ['zh-CN']), 'zh-Hant');
  assert.equal(readLanguage(storage('zh-Hans'), ['zh-TW']), 'zh-Hans');
  for (const stored of [null, '', 'zh-hant', 'zh-TW', '"zh-Hant"']) {
    assert.equal(readLanguage(storage(stored), ['zh-TW']), 'zh-Hant', String(stored));
    assert.equal(readLanguage(storage(stored), ['en']), 'zh-Hans', String(stored));
  }
  const throwing = { getItem() { throw new Error('denied'); } };
  assert.equal(readLanguage(throwing, ['zh-HK']), 'zh-Hant');
  assert.equal(readLanguage(throwing), 'zh-Hans');
  assert.equal(readLanguage(null, ['zh-HK']), 'zh-Hant');
});
