// Converts text between scripts with OpenCC's dictionaries in the packed form
// that tools/vendor-opencc.mjs writes at set-up (`packGroup`): each dictionary
// group merged, its words sorted and cut into buckets by their first UTF-16
// unit, which each word then leaves out. A converter reads a bucket when its
// text first meets that unit and finds words in it by binary search, so loading
// a dictionary costs the parse of a few long string literals and building
// nothing. The size counts too: the webview takes a built-in file in small
// pieces, each a turn of the program's event loop.
// The result is OpenCC's own: the same normalisation, segmentation and longest
// match, group after group. Pure: no DOM, nothing stored.

const SEPARATOR = '|';
const VALUES = '#';

const offsetsText = (offsets) => {
  const width = offsets[offsets.length - 1].toString(36).length;
  return offsets.map((o) => o.toString(36).padStart(width, '0')).join('');
};
const offsetsOf = (text, count) => {
  const width = text.length / count;
  return (b) => parseInt(text.slice(b * width, (b + 1) * width), 36);
};

// A word's value made character by character from the group's one-character
// words, as most phrases' values are.
function charwise(word, valueOfCharacter) {
  let out = '';
  for (const ch of word) out += valueOfCharacter(ch) ?? ch;
  return out;
}

/**
 * A merged dictionary group ([from, to] pairs, a later pair of a word winning)
 * packed for the converter: `heads` the first unit of each bucket, ascending;
 * `buckets` the buckets one after another, each the froms without their first
 * unit, "|"-joined in order, then "#" and their tos likewise, a to left empty
 * where `charwise` gives it; `starts` where each bucket and the end begin, as
 * base-36 numbers of a fixed width.
 */
export function packGroup(pairs) {
  const merged = new Map(pairs);
  const sorted = [...merged].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const single = (ch) => merged.get(ch);
  let heads = '';
  let buckets = '';
  const starts = [];
  let tails = [];
  let values = [];
  const close = () => {
    if (tails.length) buckets += tails.join(SEPARATOR) + VALUES + values.join(SEPARATOR);
    tails = [];
    values = [];
  };
  for (const [from, to] of sorted) {
    if (from === '' || to === '' || /[|#]/.test(from + to)) {
      throw new Error(`unusable dictionary line: ${from} ${to}`);
    }
    if (from[0] !== heads[heads.length - 1]) {
      close();
      heads += from[0];
      starts.push(buckets.length);
    }
    tails.push(from.slice(1));
    values.push([...from].length > 1 && charwise(from, single) === to ? '' : to);
  }
  close();
  starts.push(buckets.length);
  return { heads, buckets, starts: offsetsText(starts) };
}

/** The [from, to] pairs of a packed group, in the order of the froms. */
export function pairsOf(group) {
  const reader = readerOf(group);
  const pairs = [];
  for (let b = 0; b < group.heads.length; b++) {
    const bucket = reader.bucketAt(group.heads.charCodeAt(b));
    bucket.tails.forEach((tail, k) => pairs.push([group.heads[b] + tail, bucket.value(k)]));
  }
  return pairs;
}

// A group's buckets by first unit, each read on first use (a unit that starts
// no word is remembered as such): the rest of each of the bucket's words in
// order and, read when first asked for, their values.
function readerOf(group) {
  const { heads } = group;
  const startOf = offsetsOf(group.starts, heads.length + 1);
  const find = (unit) => {
    let lo = 0;
    let hi = heads.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const head = heads.charCodeAt(mid);
      if (head === unit) return mid;
      if (head < unit) lo = mid + 1;
      else hi = mid;
    }
    return -1;
  };
  const buckets = new Map();
  const bucketAt = (unit) => {
    let bucket = buckets.get(unit);
    if (bucket === undefined) {
      const b = find(unit);
      bucket = b < 0 ? null : bucketOf(b);
      buckets.set(unit, bucket);
    }
    return bucket;
  };
  // Whether a text holds a unit that starts a word: most texts hold none of a
  // small group's, and then its pass has nothing to do.
  let heading = null;
  const touches = (text) => {
    if (heading === null) {
      let ranges = '';
      for (let b = 0; b < heads.length;) {
        let e = b;
        while (e + 1 < heads.length && heads.charCodeAt(e + 1) === heads.charCodeAt(e) + 1) e++;
        ranges += e > b ? `${unitPattern(heads, b)}-${unitPattern(heads, e)}` : unitPattern(heads, b);
        b = e + 1;
      }
      heading = ranges === '' ? /$^/ : new RegExp(`[${ranges}]`);
    }
    return heading.test(text);
  };
  const valueOfCharacter = (ch) => {
    const bucket = bucketAt(ch.charCodeAt(0));
    if (bucket === null) return undefined;
    const tail = ch.slice(1);
    const k = lowerBound(bucket.tails, tail, 0, bucket.tails.length);
    return bucket.tails[k] === tail ? bucket.value(k) : undefined;
  };
  function bucketOf(b) {
    const text = group.buckets.slice(startOf(b), startOf(b + 1));
    const middle = text.indexOf(VALUES);
    const tails = text.slice(0, middle).split(SEPARATOR);
    let values = null;
    return {
      tails,
      value(k) {
        values ??= text.slice(middle + 1).split(SEPARATOR);
        return values[k] === '' ? charwise(heads[b] + tails[k], valueOfCharacter) : values[k];
      },
    };
  }
  return { bucketAt, touches };
}

const unitPattern = (text, i) => `\\u${text.charCodeAt(i).toString(16).padStart(4, '0')}`;

// First index in sorted[lo, hi) whose text is not below `w`.
function lowerBound(sorted, w, lo, hi) {
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < w) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The longest word of the group that starts `s` at `i` and that `accept`
// takes: its index in its bucket and its length in UTF-16 units, or null.
// Sorted words that share a start lie together, so each longer start narrows
// the search and the walk ends where no word goes on.
function longestAt(s, i, { bucketAt }, accept) {
  const bucket = bucketAt(s.charCodeAt(i));
  if (bucket === null) return null;
  const { tails } = bucket;
  let found = -1;
  let length = 0;
  let lo = 0;
  for (let n = 1; i + n <= s.length; n++) {
    const tail = n === 1 ? '' : s.slice(i + 1, i + n);
    if (n > 1) lo = lowerBound(tails, tail, lo, tails.length);
    if (lo === tails.length || !tails[lo].startsWith(tail)) break;
    if (tails[lo].length === n - 1 && accept(s.slice(i, i + n))) {
      found = lo;
      length = n;
    }
  }
  return found < 0 ? null : { bucket, index: found, length };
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

const always = () => true;

// Longest match over the whole text: `matched` gives what stands for each
// word found (given its match and its text), `unmatched` for each stretch
// between.
function rewrite(s, reader, accept, matched, unmatched) {
  if (!reader.touches(s)) return unmatched(s);
  let out = '';
  let plain = -1;
  for (let i = 0; i < s.length;) {
    const m = longestAt(s, i, reader, accept);
    if (m !== null) {
      if (plain >= 0) { out += unmatched(s.slice(plain, i)); plain = -1; }
      out += matched(m, s.slice(i, i + m.length));
      i += m.length;
    } else {
      if (plain < 0) plain = i;
      i += unmatchedLength(s, i);
    }
  }
  return plain >= 0 ? out + unmatched(s.slice(plain)) : out;
}

const valueOf = (m) => m.bucket.value(m.index);
const asIs = (s) => s;
const replaceAll = (s, reader) => rewrite(s, reader, always, valueOf, asIs);

/**
 * A converter from tables of the form {normalize, chain: [...], segment: {group, except}}:
 * `normalize` and each of `chain` a packed group; the segmentation's words are
 * the words of chain[group] but those listed in `except` ("a|b|…").
 */
export function converterOf(tables) {
  const normalize = readerOf(tables.normalize);
  const chain = tables.chain.map(readerOf);
  const group = tables.segment.group;
  let except = null;
  const isSegment = (word) => {
    except ??= new Set(tables.segment.except === '' ? [] : tables.segment.except.split(SEPARATOR));
    return !except.has(word);
  };
  // Each segment goes through the chain in turn. A segment that is a word of
  // the segmentation's group is its own longest match there: when that group
  // comes first, its step is the word's value, already found.
  const through = (text, from) => {
    let t = text;
    for (let g = from; g < chain.length; g++) t = replaceAll(t, chain[g]);
    return t;
  };
  const word = group === 0 ? (m) => through(valueOf(m), 1) : (m, text) => through(text, 0);
  const plain = (t) => through(t, 0);
  return (text) => rewrite(replaceAll(String(text), normalize), chain[group], isSegment, word, plain);
}
