// The plum-blossom cast: two trigrams and a moving line, from the trigrams the
// user names (xiang) or from the lunar year, month, day and double hour (shi),
// then the mutual and changed hexagrams, 体 and 用 and their readings. Pure;
// the moment is a clock date whose UTC fields are the face of the place of
// casting, and no zone is applied.

import { TRIGRAMS, ORDER, GUACI, YAO_NAMES, lookupHex } from './data.js';
import { gregDayNo, clockNow } from '../shared/calendar.js';
import { GAN, ZHI, shichenOf, ganzhiOf, relation } from '../shared/ganzhi.js';
import { lunarOf } from '../shared/lunar.js';

export { TRIGRAMS, ORDER, YAO_NAMES, shichenOf, ganzhiOf, relation };

const BY_LINES = new Map(ORDER.map((id) => [TRIGRAMS[id].lines.join(''), TRIGRAMS[id]]));

const VERDICT = {
  shengTi: [5, '大吉', '生体', '生体卦，外力来助，有贵人扶持，所谋多遂，宜乘势而进。'],
  he: [4, '吉', '比和', '与体比和，气类相同，上下相得，事体平顺，守正可成。'],
  tiKe: [3, '小吉', '体克', '为体所克，我强彼弱，虽须费力，终能操之在我，宜主动。'],
  tiSheng: [2, '小凶', '泄体', '泄体卦之气，出多入少，耗财劳神，宜守成不宜张罗。'],
  keTi: [1, '凶', '克体', '克伤体卦，外来相逼，多阻多损，宜退避待时，不可强求。'],
};

// Weighted sums W = 6 × score: 26 and up, 21, 16, 11, below.
const BANDS = [
  [26, '大吉', '体得众助，始终相扶，所问之事可成。'],
  [21, '吉', '体势不弱，虽有小碍，循正而行可遂。'],
  [16, '平', '吉凶参半，成败系于人事，宜审时度势。'],
  [11, '小凶', '体气渐泄，耗多得少，宜收敛守静。'],
  [-Infinity, '凶', '体受克制，阻力当前，宜退守改图。'],
];

const PHRASE = { shengTi: '用生体', keTi: '用克体', tiKe: '体克用', tiSheng: '体生用', he: '体用比和' };

const MSG_GUA = '卦象不明';
const MSG_DAY = '此日不在可排年限之内';

const isTrigram = (id) => typeof id === 'string' && Object.hasOwn(TRIGRAMS, id);
const rem = (n, m) => n % m || m;

function hexOfLines(lines) {
  const lower = BY_LINES.get(lines.slice(0, 3).join(''));
  const upper = BY_LINES.get(lines.slice(3, 6).join(''));
  const { num, name } = lookupHex(upper.id, lower.id);
  return { lines, upper, lower, num, name, guaci: GUACI[num] };
}

/** The five role phrases of 体 and 用 by their elements. */
export function relPhrase(tiWx, yongWx) {
  return PHRASE[relation(tiWx, yongWx)];
}

/** Title of a line: 初九, 六二, … 上六. */
export function yaoName(index, value) {
  const kind = value ? '九' : '六';
  if (index === 0 || index === 5) return YAO_NAMES[index] + kind;
  return kind + YAO_NAMES[index];
}

const STAGES = [
  ['事之现况', '用卦'],
  ['事之中途', '用互'],
  ['事之终局', '变卦'],
];

function reading(ti, other, [lead, subject]) {
  const key = relation(ti.wuxing, other.wuxing);
  const [rank, label, gist, text] = VERDICT[key];
  return { key, rank, label, gist, text: `${lead}：${subject}${other.name}属${other.wuxing}，${text}` };
}

function assemble(upperId, lowerId, m, when) {
  const lines = [...TRIGRAMS[lowerId].lines, ...TRIGRAMS[upperId].lines];
  const ben = hexOfLines(lines);
  const hu = hexOfLines([lines[1], lines[2], lines[3], lines[2], lines[3], lines[4]]);
  const bianLines = lines.slice();
  bianLines[m - 1] = 1 - bianLines[m - 1];
  const bian = hexOfLines(bianLines);
  const low = m <= 3;
  const ti = low ? ben.upper : ben.lower;
  const yong = low ? ben.lower : ben.upper;
  const huTi = low ? hu.upper : hu.lower;
  const huYong = low ? hu.lower : hu.upper;
  const bianYong = low ? bian.lower : bian.upper;
  const readings = [yong, huYong, bianYong].map((other, k) => reading(ti, other, STAGES[k]));
  const w = 3 * readings[0].rank + readings[1].rank + 2 * readings[2].rank;
  const band = BANDS.find(([min]) => w >= min);
  return {
    when,
    ganzhi: ganzhiOf(when),
    formula: null,
    qi: null,
    ben, hu, bian,
    moving: m,
    moving0: m - 1,
    yaoName: yaoName(m - 1, lines[m - 1]),
    ti, yong,
    tiPos: low ? '上卦' : '下卦',
    yongPos: low ? '下卦' : '上卦',
    huTi, huYong, bianYong,
    readings,
    overall: { label: band[1], note: band[2] },
    score: w / 6,
  };
}

/** A cast from two named trigrams; the moving line adds the double hour of `when`. */
export function paipan(upperId, lowerId, when = clockNow()) {
  if (!isTrigram(upperId) || !isTrigram(lowerId)) throw new Error(MSG_GUA);
  const shi = shichenOf(when).num;
  const up = TRIGRAMS[upperId].num;
  const low = TRIGRAMS[lowerId].num;
  const sum = up + low + shi;
  const moving = rem(sum, 6);
  const chart = assemble(upperId, lowerId, moving, when);
  chart.formula = { up, low, shi, sum, moving };
  return chart;
}

/** The numbers of a cast by the lunar year, month, day and double hour of `when`. */
export function shiQi(when) {
  let n = gregDayNo(when.getUTCFullYear(), when.getUTCMonth() + 1, when.getUTCDate());
  // From 23:00 the lunar day, month and year are those of the next day.
  if (when.getUTCHours() >= 23) n += 1;
  const lunar = lunarOf(n);
  if (!lunar) throw new Error(MSG_DAY);
  const zhiIndex = (((lunar.year - 4) % 12) + 12) % 12;
  const ganIndex = (((lunar.year - 4) % 10) + 10) % 10;
  const shichen = shichenOf(when);
  const year = zhiIndex + 1;
  const base = year + lunar.month + lunar.day;
  const total = base + shichen.num;
  return {
    lunar,
    yearName: GAN[ganIndex] + ZHI[zhiIndex],
    yearZhi: ZHI[zhiIndex],
    shichen,
    year,
    month: lunar.month,
    day: lunar.day,
    shi: shichen.num,
    base,
    total,
    up: rem(base, 8),
    low: rem(total, 8),
    moving: rem(total, 6),
  };
}

/** A cast wholly from the moment `when`. */
export function paipanShi(when = clockNow()) {
  const qi = shiQi(when);
  const chart = assemble(ORDER[qi.up - 1], ORDER[qi.low - 1], qi.moving, when);
  chart.qi = qi;
  return chart;
}
