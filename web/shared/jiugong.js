// The nine palaces as the plate tools (Qi Men, the flying stars) lay them out:
// one source for their trigram, direction and element, the board order and
// the outer ring. Each tool exports the views of it its own callers expect.

const palace = (gua, dir, wx) => Object.freeze({ gua, dir, wx });

/** Palace number (Lo Shu) → {gua, dir, wx}. */
export const PALACES = Object.freeze({
  1: palace('坎', '北', '水'),
  2: palace('坤', '西南', '土'),
  3: palace('震', '东', '木'),
  4: palace('巽', '东南', '木'),
  5: palace('中', '中', '土'),
  6: palace('乾', '西北', '金'),
  7: palace('兑', '西', '金'),
  8: palace('艮', '东北', '土'),
  9: palace('离', '南', '火'),
});

/** Board rows, south at the top and east on the left. */
export const LAYOUT = Object.freeze([4, 9, 2, 3, 5, 7, 8, 1, 6]);

/** The eight outer palaces clockwise from 坎 (north). */
export const RING = Object.freeze([1, 8, 3, 4, 9, 2, 7, 6]);

/** The palace number k steps on from g in Lo Shu order, 9 wrapping to 1 (k may be negative). */
export const palaceStep = (g, k) => ((((g - 1 + k) % 9) + 9) % 9) + 1;

/** The palaces with only the fields asked for, each a fresh object: {1: {…}, …, 9: {…}}. */
export function palacesWith(fields) {
  return Object.fromEntries(
    Object.entries(PALACES).map(([g, p]) => [g, Object.fromEntries(fields.map((f) => [f, p[f]]))]),
  );
}
