// Tables of the plum-blossom cast: the eight trigrams in their 先天 order, the
// 8 × 8 hexagram grid and the judgements. The grid and the judgements are read
// from the I Ching text modules, so the two can never drift apart.

import SHANGJING from '../shared/zhouyi-shangjing.js';
import XIAJING from '../shared/zhouyi-xiajing.js';

const freeze = Object.freeze;

const ROWS = [
  ['qian', '乾', '☰', [1, 1, 1], '金', '天', '西北', '父', '首', '马', '天、君、父、金玉、圆物、刚健、大赤、寒冰'],
  ['dui', '兑', '☱', [1, 1, 0], '金', '泽', '正西', '少女', '口舌', '羊', '泽、少女、口舌、巫祝、饮食、毁折、金刃'],
  ['li', '离', '☲', [1, 0, 1], '火', '火', '正南', '中女', '目', '雉', '火、日、电、中女、文书、甲胄、炉冶、明丽'],
  ['zhen', '震', '☳', [1, 0, 0], '木', '雷', '正东', '长男', '足', '龙', '雷、长男、动、竹苇、树木、声响、惊惧'],
  ['xun', '巽', '☴', [0, 1, 1], '木', '风', '东南', '长女', '股', '鸡', '风、长女、草木、绳直、进退、往来、气味'],
  ['kan', '坎', '☵', [0, 1, 0], '水', '水', '正北', '中男', '耳', '豕', '水、雨雪、中男、险陷、盗寇、酒、血、劳苦'],
  ['gen', '艮', '☶', [0, 0, 1], '土', '山', '东北', '少男', '手', '狗', '山、少男、止、门阙、丘陵、坟墓、土石'],
  ['kun', '坤', '☷', [0, 0, 0], '土', '地', '西南', '母', '腹', '牛', '地、母、众、布帛、田野、柔顺、吝啬、方形'],
];

export const ORDER = freeze(ROWS.map((r) => r[0]));

export const TRIGRAMS = freeze(Object.fromEntries(ROWS.map(
  ([id, name, glyph, lines, wuxing, nature, dir, person, body, animal, xiang], k) => [id, freeze({
    id, name, glyph, lines: freeze(lines), num: k + 1, wuxing, nature, dir, person, body, animal, xiang,
  })],
)));

export const YAO_NAMES = freeze(['初', '二', '三', '四', '五', '上']);

const TEXTS = [...SHANGJING, ...XIAJING];

export const GUACI = freeze(Object.fromEntries(TEXTS.map((h) => [h.n, h.gua])));

// Either character of a full name points at a trigram: its name or its image.
const BY_CHAR = new Map(ROWS.flatMap(([id, name, , , , nature]) => [[name, id], [nature, id]]));

// GRID[upper][lower] = {num, name}; 乾为天 style names are doubled trigrams.
const GRID = Object.create(null);
for (const id of ORDER) GRID[id] = Object.create(null);
for (const h of TEXTS) {
  const s = h.sym;
  const [up, low] = s[1] === '为' ? [BY_CHAR.get(s[0]), BY_CHAR.get(s[0])] : [BY_CHAR.get(s[0]), BY_CHAR.get(s[1])];
  GRID[up][low] = freeze({ num: h.n, name: s });
}

/** The hexagram {num, name} of an upper and a lower trigram id; null for an unknown id. */
export function lookupHex(upperId, lowerId) {
  return (Object.hasOwn(GRID, upperId) && GRID[upperId][lowerId]) || null;
}
