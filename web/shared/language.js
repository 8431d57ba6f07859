// Script conversion for display: Simplified (the source of every text) and
// Traditional in Taiwan usage. Pure: no DOM, nothing stored.
//
// The OpenCC dictionaries do the bulk of the work; the layer below fixes the
// words where their everyday guess is wrong for these texts.
import { TABLES as TO_SIMPLIFIED } from './vendor/opencc/tw2cn.js';
import { converterOf } from './script-tables.js';

export const LANGUAGE_KEY = 'shared.language.v1';

const HANS = 'zh-Hans';
const HANT = 'zh-Hant';

export function normalizeLanguage(value) {
  return value === HANT ? HANT : HANS;
}

// [Simplified, Traditional]; equal sides keep the source where the dictionary
// would change it. Both sides always have the same number of characters.
export const PAIRS = Object.freeze([
  // classics and divination terms
  ['征凶', '征凶'], ['征吉', '征吉'], ['象征', '象徵'], ['生发', '生發'],
  ['反复其道', '反復其道'], ['反复道也', '反復道也'], ['干父', '幹父'], ['干母', '幹母'],
  ['干肉', '乾肉'], ['干胏', '乾胏'], ['可丑', '可醜'], ['其丑', '其醜'], ['群丑', '群醜'],
  ['家丑', '家醜'], ['九丑', '九醜'], ['天冲', '天衝'], ['太冲', '太衝'], ['冲突', '衝突'],
  // 克 as "able to, to overcome", not the 剋 of the five elements
  ['弗克', '弗克'], ['不克', '不克'], ['攻克', '攻克'], ['克家', '克家'], ['克之', '克之'],
  ['克敌', '克敵'], ['克相遇', '克相遇'], ['克制愤', '克制憤'], ['克制忿', '克制忿'],
  // 克 in transliterated names
  ['马克', '馬克'], ['安克', '安克'], ['斯克', '斯克'], ['克拉', '克拉'], ['尤克', '尤克'],
  ['茨克', '茨克'], ['奥克', '奧克'],
  // current usage
  ['朱红', '朱紅'], ['蒙昧', '蒙昧'], ['暗昧', '暗昧'], ['台北', '臺北'],
  // fixed characters of the classics
  ['系小子', '係小子'], ['系丈夫', '係丈夫'], ['拘系', '拘係'], ['系用徽', '係用徽'],
  ['系遁', '係遁'], ['以其汇', '以其彙'], ['辟难', '辟難'], ['辟咎', '辟咎'], ['熏心', '薰心'],
  ['闲舆', '閑輿'], ['闲有家', '閑有家'], ['赍咨', '齎咨'], ['噬腊', '噬腊'], ['奔其机', '奔其机'],
  ['后以财', '后以財'], ['后不省', '后不省'], ['后以施', '后以施'], ['神后', '神后'],
  // vernacular renderings
  ['相系', '相繫'], ['如系在', '如繫在'], ['回复', '回復'], ['回复这封信', '回覆這封信'],
  ['没有只', '沒有只'], ['下注其', '下註其'], ['凶暴', '兇暴'], ['凶猛', '兇猛'],
  ['塌回护', '塌回護'], ['秦并', '秦併'], ['发卡', '發卡'],
  // interface words as Taiwan and Hong Kong say them
  ['登录', '登入'], ['链接', '連結'], ['默认', '預設'],
  // AI-tool descriptions
  ['只影响', '只影響'], ['冲什么', '沖什麼'],
].map((pair) => Object.freeze(pair)));

// Characters that keep their source form in Traditional unless a pair decides.
export const KEEP = '乾丑干斗咸台占出凶朱蒙征';

// Characters with one fixed Traditional form in these texts.
export const HANT_CHAR = Object.freeze({ 克: '剋', 冲: '沖', 账: '帳' });

// In passages of the classics these stay as written, even against a pair.
const CLASSICAL_KEEP = '于无克';

// The dictionary turns the hexagram 乾 into 干 and the 著 of 见微知著 into 着.
const SIMPLIFIED_KEEP = /乾|知著/g;

const PAIR_MAP = (() => {
  const map = new Map();
  for (const [hans, hant] of PAIRS) map.set(hans, hant);
  for (const [, hant] of PAIRS) if (!map.has(hant)) map.set(hant, hant);
  return map;
})();

// Alternation tries keys in order, so the longest key wins at each position.
const PAIR_PATTERN = new RegExp(
  [...PAIR_MAP.keys()].sort((a, b) => b.length - a.length).join('|'), 'g');

// A text without any of these characters is left as the dictionary gives it,
// without the work of the fixes.
const FIXED_START = [...new Set([...[...PAIR_MAP.keys()].map((k) => k[0]), ...KEEP, ...Object.keys(HANT_CHAR)])].join('');
const TRADITIONAL_FIXES = new RegExp(`[${FIXED_START}]`);
const CLASSICAL_FIXES = new RegExp(`[${FIXED_START}${CLASSICAL_KEEP}]`);
const RARE = /[\u3400-\u4dbf\ud800-\udfff]/;
const SIMPLIFIED_FIXES = new RegExp(SIMPLIFIED_KEEP.source);

function isRare(ch) {
  const cp = ch.codePointAt(0);
  return cp > 0xffff || (cp >= 0x3400 && cp <= 0x4dbf);
}

let simplifiedConverter = null;
let traditionalConverter = null;
let pending = null;
let attempts = 0;

function simplified() {
  if (!simplifiedConverter) simplifiedConverter = converterOf(TO_SIMPLIFIED);
  return simplifiedConverter;
}

export function traditionalReady() {
  return traditionalConverter !== null;
}

// One load shared by every caller; a failure clears it so the next call retries.
// A retry asks for a fresh address because a browser may remember a failed
// module fetch under the first one.
export function loadTraditional() {
  if (!pending) {
    const retry = attempts++ > 0 ? `?retry=${attempts}` : '';
    pending = import(`./vendor/opencc/cn2tw.js${retry}`).then((mod) => {
      if (!traditionalConverter) traditionalConverter = converterOf(mod.TABLES);
    }, (error) => {
      pending = null;
      throw error;
    });
  }
  return pending;
}

// Character index of a match at UTF-16 index i; only text with characters
// above U+FFFF needs the count.
function characterIndexer(text, characters) {
  if (characters === text.length) return (i) => i;
  return (i) => Array.from(text.slice(0, i)).length;
}

function toScript(text, target, classical) {
  const traditional = target === HANT;
  if (traditional && !traditionalConverter) return text;
  const converted = (traditional ? traditionalConverter : simplified())(text);
  const fixes = traditional ? (classical ? CLASSICAL_FIXES : TRADITIONAL_FIXES).test(text)
    : RARE.test(converted) || SIMPLIFIED_FIXES.test(text);
  if (!fixes) return converted;
  const source = Array.from(text);
  const result = Array.from(converted);
  // The fixes work position by position, which only holds when the dictionary
  // kept one character for one.
  if (source.length !== result.length) return converted;
  const at = characterIndexer(text, source.length);

  if (!traditional) {
    for (let i = 0; i < source.length; i++) {
      if (isRare(result[i]) && !isRare(source[i])) result[i] = source[i];
    }
    for (const m of text.matchAll(SIMPLIFIED_KEEP)) {
      const start = at(m.index);
      for (let k = 0; k < m[0].length; k++) result[start + k] = source[start + k];
    }
    return result.join('');
  }

  const fixed = new Array(source.length).fill(false);
  for (const m of text.matchAll(PAIR_PATTERN)) {
    const start = at(m.index);
    const hant = Array.from(PAIR_MAP.get(m[0]));
    for (let k = 0; k < hant.length; k++) {
      result[start + k] = hant[k];
      fixed[start + k] = true;
    }
  }
  for (let i = 0; i < source.length; i++) {
    const ch = source[i];
    if (classical && CLASSICAL_KEEP.includes(ch)) result[i] = ch;
    else if (fixed[i]) continue;
    else if (KEEP.includes(ch)) result[i] = ch;
    else if (Object.hasOwn(HANT_CHAR, ch)) result[i] = HANT_CHAR[ch];
  }
  return result.join('');
}

export function displayText(text, language, { classical = false } = {}) {
  if (typeof text !== 'string' || text === '') return text;
  return toScript(text, normalizeLanguage(language), classical);
}

export function toTraditional(text) {
  return displayText(text, HANT);
}

export function toSimplified(text) {
  return displayText(text, HANS);
}

// The first Chinese tag of the list decides; nothing Chinese means Simplified.
export function browserLanguage(languages = []) {
  for (const raw of Array.isArray(languages) ? languages : []) {
    if (typeof raw !== 'string') continue;
    const tag = raw.toLowerCase();
    if (!/^(?:zh|yue)\b/.test(tag)) continue;
    const subtags = tag.split('-').slice(1);
    if (subtags.includes('hans')) return HANS;
    if (subtags.includes('hant') || subtags.some((s) => s === 'tw' || s === 'hk' || s === 'mo')
      || tag.startsWith('yue')) return HANT;
    return HANS;
  }
  return HANS;
}

export function readLanguage(storage, languages = []) {
  let stored = null;
  try {
    stored = storage.getItem(LANGUAGE_KEY);
  } catch {
    stored = null;
  }
  return stored === HANS || stored === HANT ? stored : browserLanguage(languages);
}
