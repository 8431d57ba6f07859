// Converts text between scripts with OpenCC's dictionaries in the flat form that
// tools/vendor-opencc.mjs writes at set-up: each dictionary group merged into one
// "from to|from to" list, so that a page builds one Map a group instead of a
// trie of nested Maps (which took seconds for the Simplified-to-Traditional set).
// The result is OpenCC's own: the same normalisation, segmentation and longest
// match, group after group. Pure: no DOM, nothing stored.

// A group's words, and for each first UTF-16 unit the longest word it starts,
// so that a position whose unit starts no word costs one look-up.
function mapOf(list) {
  const map = new Map();
  const longest = new Map();
  if (list === '') return { map, longest };
  for (const line of list.split('|')) {
    const space = line.indexOf(' ');
    const key = line.slice(0, space);
    map.set(key, line.slice(space + 1));
    const first = key.charCodeAt(0);
    if (!(longest.get(first) >= space)) longest.set(first, space);
  }
  return { map, longest };
}

// Ideographic description sequences (⿰ and its kin, with their parts) pass
// through whole when nothing matches them.
function idsArity(cp) {
  if (cp >= 0x2ff0 && cp <= 0x2ff1) return 2;
  if (cp >= 0x2ff2 && cp <= 0x2ff3) return 3;
  if (cp >= 0x2ff4 && cp <= 0x2fff) return 2;
  return 0;
}
const unitsAt = (s, i) => (s.codePointAt(i) > 0xffff ? 2 : 1);
function idsEnd(s, i) {
  const arity = idsArity(s.codePointAt(i));
  if (arity === 0) return 0;
  let end = i + unitsAt(s, i);
  for (let n = 0; n < arity; n++) {
    if (end >= s.length) return 0;
    end = idsEnd(s, end) || end + unitsAt(s, end);
  }
  return end;
}
function unmatchedLength(s, i) {
  const end = idsEnd(s, i);
  return end > i ? end - i : unitsAt(s, i);
}

// Length in UTF-16 units of the longest word of `has` that starts `s` at `i`, or 0.
function longestAt(s, i, has, longest) {
  const most = longest.get(s.charCodeAt(i));
  if (most === undefined) return 0;
  for (let n = Math.min(most, s.length - i); n > 0; n--) {
    const code = s.charCodeAt(i + n - 1);
    if (code >= 0xd800 && code <= 0xdbff) continue; // a word never ends inside a pair
    if (has(s.slice(i, i + n))) return n;
  }
  return 0;
}

function replaceAll(s, { map, longest }) {
  let out = '';
  let plain = -1;
  for (let i = 0; i < s.length;) {
    const n = longestAt(s, i, (k) => map.has(k), longest);
    if (n > 0) {
      if (plain >= 0) { out += s.slice(plain, i); plain = -1; }
      out += map.get(s.slice(i, i + n));
      i += n;
    } else {
      if (plain < 0) plain = i;
      i += unmatchedLength(s, i);
    }
  }
  return plain >= 0 ? out + s.slice(plain) : out;
}

function segments(s, isSegment, longest) {
  const out = [];
  let plain = -1;
  for (let i = 0; i < s.length;) {
    const n = longestAt(s, i, isSegment, longest);
    if (n > 0) {
      if (plain >= 0) { out.push(s.slice(plain, i)); plain = -1; }
      out.push(s.slice(i, i + n));
      i += n;
    } else {
      if (plain < 0) plain = i;
      i += unmatchedLength(s, i);
    }
  }
  if (plain >= 0) out.push(s.slice(plain));
  return out;
}

/**
 * A converter from tables of the form {normalize, chain: [...], segment: {group, except}}:
 * `normalize` and each of `chain` a merged dictionary list; the segmentation's
 * words are the keys of chain[group] but those listed in `except`.
 */
export function converterOf(tables) {
  const normalize = mapOf(tables.normalize);
  const chain = tables.chain.map(mapOf);
  const words = chain[tables.segment.group];
  const except = new Set(tables.segment.except === '' ? [] : tables.segment.except.split('|'));
  const isSegment = (k) => words.map.has(k) && !except.has(k);
  return (text) => {
    const s = replaceAll(String(text), normalize);
    let out = '';
    for (const part of segments(s, isSegment, words.longest)) {
      let t = part;
      for (const group of chain) t = replaceAll(t, group);
      out += t;
    }
    return out;
  };
}
