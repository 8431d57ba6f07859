// Da Liu Ren lesson: month general over the hour, four lessons, three
// transmissions by the nine methods, twelve heavenly generals. Pure: the core
// (buildChart) depends on the day pillar, month general and hour branch only.
import { GAN, ZHI, GAN_WX, ZHI_WX, SHENG, KE, jiaziName, dayIndexOf, shichenOf } from '../shared/ganzhi.js';
import { YEAR_MIN, YEAR_MAX, TERMS, fullTermTable } from '../shared/solar.js';
import { utcMs, localTzOf } from '../shared/calendar.js';

export { YEAR_MIN, YEAR_MAX };

// Lodging palace of each stem.
export const JI = Object.freeze([2, 4, 5, 7, 5, 7, 8, 10, 11, 1]);

export const JIANG = Object.freeze([
  '神后', '大吉', '功曹', '太冲', '天罡', '太乙', '胜光', '小吉', '传送', '从魁', '河魁', '登明',
]);

export const GENERALS = Object.freeze([
  '贵人', '螣蛇', '朱雀', '六合', '勾陈', '青龙', '天空', '白虎', '太常', '玄武', '太阴', '天后',
]);

export const GENERAL_SAY = Object.freeze([
  '贵人、尊长、扶助与礼仪。',
  '惊疑、纠缠、虚惊与变化。',
  '消息、文书、言语与争执。',
  '会合、合作、婚姻与中介。',
  '土地、牵连、迟滞与争讼。',
  '钱财、喜庆、交易与进益。',
  '虚空、落空、空言与僧道。',
  '威势、伤损、兵戈与疾病。',
  '衣食、宴饮、礼制与日常。',
  '隐匿、盗失、暗昧与流动。',
  '隐私、细密、庇护与谋划。',
  '女性、恩泽、照料与阴私。',
]);

const DAY_GUI = [1, 0, 11, 11, 1, 0, 1, 6, 3, 3];
const NIGHT_GUI = [7, 8, 9, 9, 7, 8, 7, 2, 5, 5];
// The branch each branch punishes; 辰 午 酉 亥 punish themselves.
const XING = [3, 10, 5, 0, 4, 8, 6, 1, 2, 9, 7, 11];

const BAD_LESSON = '日柱、月将、占时或取法无效。';
const BAD_MOMENT = '起课时刻无效。';
const BAD_DATE = '起课日期须在 1—3000 年内，时区须有效。';

const GUI_MODES = ['auto', 'day', 'night'];
const SHEHAI_MODES = ['depth', 'meng'];

const mod12 = (n) => ((n % 12) + 12) % 12;
const isYang = (n) => n % 2 === 0;
const maOf = (z) => [2, 11, 8, 5][z % 4];
// 孟 2, 仲 1, 季 0.
const rank = (e) => [1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2][e];
// Stems lodged at each earth branch, as elements.
const LODGED_WX = ZHI.map((_, e) => GAN_WX.filter((_, g) => JI[g] === e));

function sixKin(d, w) {
  if (w === d) return '兄弟';
  if (SHENG[w] === d) return '父母';
  if (SHENG[d] === w) return '子孙';
  if (KE[d] === w) return '妻财';
  return '官鬼';
}

function relation(lower, upper) {
  if (KE[lower] === upper) return '下贼上';
  if (KE[upper] === lower) return '上克下';
  if (SHENG[lower] === upper) return '下生上';
  if (SHENG[upper] === lower) return '上生下';
  return '比和';
}

const isBranch = (v) => Number.isInteger(v) && v >= 0 && v < 12;

function unique(list) {
  return list.filter((v, i) => list.indexOf(v) === i);
}

// Choice by 克 among the candidates: 贼克, 比用 or 涉害.
function choose(ctx, candidates, thieves) {
  const { g, shift, under, a, b, shehai } = ctx;
  const reasons = [];
  if (candidates.length === 1) {
    return { initial: candidates[0], method: '贼克', type: thieves ? '重审' : '元首', reasons };
  }
  const same = candidates.filter((s) => isYang(s) === isYang(g));
  if (same.length === 1) {
    reasons.push(`与日干同阴阳者仅${ZHI[same[0]]}，取为初传。`);
    return { initial: same[0], method: '比用', type: '知一', reasons };
  }
  const pool = same.length > 1 ? same : candidates;
  const scored = pool.map((s) => {
    const sWx = ZHI_WX[s];
    const hits = thieves ? (wx) => KE[wx] === sWx : (wx) => KE[sWx] === wx;
    let depth = 0;
    for (let k = 0; k <= shift; k++) {
      const e = mod12(under(s) + k);
      if (hits(ZHI_WX[e])) depth++;
      for (const wx of LODGED_WX[e]) if (hits(wx)) depth++;
    }
    return { s, depth, rank: rank(under(s)) };
  });
  reasons.push(scored.map((m) => `${ZHI[m.s]}临${ZHI[under(m.s)]}，涉害${m.depth}重`).join('；') + '。');
  let kept = scored;
  if (shehai === 'depth') {
    const deepest = Math.max(...kept.map((m) => m.depth));
    kept = kept.filter((m) => m.depth === deepest);
  }
  const top = Math.max(...kept.map((m) => m.rank));
  kept = kept.filter((m) => m.rank === top);
  const preferred = isYang(g) ? a : b;
  const pick = kept.some((m) => m.s === preferred) ? preferred : kept[0].s;
  reasons.push(
    shehai === 'depth'
      ? `先取涉害最深，同深再取孟仲；仍同者刚日取干上、柔日取支上。取${ZHI[pick]}。`
      : `取孟仲法，先孟后仲；仍同者刚日取干上、柔日取支上。取${ZHI[pick]}。`,
  );
  return { initial: pick, method: '涉害', type: ['缀瑕', '察微', '见机'][top], reasons };
}

function validLessonInput(input) {
  if (input === null || typeof input !== 'object') return null;
  const { day, month, hour, gui = 'auto', shehai = 'depth' } = input;
  if (!Number.isInteger(day) || day < 0 || day > 59) return null;
  if (!isBranch(month) || !isBranch(hour)) return null;
  if (!GUI_MODES.includes(gui) || !SHEHAI_MODES.includes(shehai)) return null;
  return { day, month, hour, gui, shehai };
}

export function buildChart(input) {
  const valid = validLessonInput(input);
  if (!valid) throw new RangeError(BAD_LESSON);
  const { day, month, hour, gui, shehai } = valid;

  const g = day % 10;
  const z = day % 12;
  const dayWx = GAN_WX[g];
  const yang = isYang(g);
  const shift = mod12(month - hour);
  const up = (e) => mod12(e + shift);
  const under = (s) => mod12(s - shift);
  const sky = ZHI.map((_, i) => up(i));

  const daytime = gui === 'day' || (gui === 'auto' && hour >= 3 && hour <= 8);
  const noble = (daytime ? DAY_GUI : NIGHT_GUI)[g];
  const nobleAt = under(noble);
  const forward = [11, 0, 1, 2, 3, 4].includes(nobleAt);
  const generals = ZHI.map((_, i) => mod12((i - nobleAt) * (forward ? 1 : -1)));

  const start = mod12(z - g);
  const empty = [mod12(start + 10), mod12(start + 11)];
  const decorate = (s) => {
    const pos = mod12(s - start);
    return {
      zhi: s,
      name: ZHI[s],
      wx: ZHI_WX[s],
      kin: sixKin(dayWx, ZHI_WX[s]),
      general: generals[under(s)],
      dun: pos < 10 ? GAN[pos] : '',
      empty: empty.includes(s),
      base: under(s),
    };
  };

  const bases = [JI[g], up(JI[g]), z, up(z)];
  const lessons = bases.map((base, i) => {
    const upper = up(base);
    const lowerWx = i === 0 ? dayWx : ZHI_WX[base];
    return {
      ...decorate(upper),
      upper,
      lower: i === 0 ? GAN[g] : ZHI[base],
      relation: relation(lowerWx, ZHI_WX[upper]),
    };
  });
  const a = lessons[0].upper;
  const b = lessons[2].upper;

  const thieves = unique(lessons.filter((l) => l.relation === '下贼上').map((l) => l.upper));
  const controls = unique(lessons.filter((l) => l.relation === '上克下').map((l) => l.upper));
  const byThieves = thieves.length > 0;
  const candidates = byThieves ? thieves : controls;
  const names = (list) => list.map((s) => ZHI[s]).join('、');

  const steps = [`${ZHI[month]}将加${ZHI[hour]}时，天盘顺布十二支。`];
  if (byThieves) steps.push(`四课有下贼上，取${names(thieves)}候选。`);
  else if (controls.length) steps.push(`四课无下贼上，取上克下${names(controls)}候选。`);
  else steps.push('四课无下贼上、上克下。');

  const ctx = { g, shift, under, a, b, shehai };
  const chain = (s) => [s, up(s), up(up(s))];
  let method;
  let type;
  let trio;

  if (shift === 0) {
    method = '伏吟';
    type = candidates.length ? '不虞' : yang ? '自任' : '自信';
    const initial = candidates.length ? candidates[0] : yang ? a : b;
    let middle = XING[initial];
    if (middle === initial) middle = initial === a ? b : a;
    let final = XING[middle];
    if (final === middle || final === initial) final = mod12(middle + 6);
    trio = [initial, middle, final];
    steps.push('天地盘重合；有克取克，无克刚日取干上、柔日取支上；中末递刑，自刑转取干支，刑回初传或中传自刑则取冲。');
  } else if (shift === 6) {
    if (candidates.length) {
      const c = choose(ctx, candidates, byThieves);
      steps.push(...c.reasons);
      method = c.method;
      type = `反吟 · ${c.type}`;
      trio = chain(c.initial);
    } else {
      method = '反吟';
      type = '井栏射';
      trio = [maOf(z), b, a];
    }
    steps.push('天地盘相冲；有克照贼克、比用、涉害取传，无克取日支驿马为初传、支上为中传、干上为末传。');
  } else if (candidates.length) {
    const c = choose(ctx, candidates, byThieves);
    steps.push(...c.reasons);
    method = c.method;
    type = c.type;
    trio = chain(c.initial);
  } else if (JI[g] === z) {
    method = '八专';
    type = '八专';
    const initial = yang ? mod12(a + 2) : mod12(lessons[3].upper - 2);
    trio = [initial, a, a];
    steps.push('干支同位，无克不取遥克；刚日干上顺数三位，柔日支阴逆数三位，中末俱干上。');
  } else {
    const far = unique(lessons.slice(1).map((l) => l.upper));
    let list = far.filter((s) => KE[ZHI_WX[s]] === dayWx);
    let kind = '蒿矢';
    if (!list.length) {
      list = far.filter((s) => KE[dayWx] === ZHI_WX[s]);
      kind = '弹射';
    }
    if (list.length) {
      const initial = list.find((s) => isYang(s) === yang) ?? list[0];
      method = '遥克';
      type = kind;
      trio = chain(initial);
      steps.push(
        kind === '蒿矢'
          ? `上神遥克日干，多者取与日干同比，${ZHI[initial]}发用。`
          : `日干遥克上神，多者取与日干同比，${ZHI[initial]}发用。`,
      );
    } else {
      const distinct = new Set(lessons.map((l, i) => bases[i] * 12 + l.upper)).size;
      if (distinct === 3) {
        method = '别责';
        type = '别责';
        const initial = yang ? up(JI[(g + 5) % 10]) : mod12(z + 4);
        trio = [initial, a, a];
        steps.push('三课无克无遥；刚日取合干寄宫上神，柔日取日支前三合，中末俱干上。');
      } else {
        method = '昴星';
        if (yang) {
          type = '虎视';
          trio = [up(9), b, a];
        } else {
          type = '冬蛇掩目';
          trio = [under(9), a, b];
        }
        steps.push('四课全备，无克无遥；刚日取酉上、支上、干上，柔日取酉下、干上、支上。');
      }
    }
  }
  steps.push(`三传为${names(trio)}。`);

  return {
    day,
    dayName: jiaziName(day),
    gan: g,
    zhi: z,
    month,
    hour,
    shift,
    sky,
    generals,
    lessons,
    transmissions: trio.map(decorate),
    method,
    type,
    steps,
    empty,
    horse: maOf(z),
    daytime,
    noble,
    nobleAt,
    forward,
    palaces: sky.map(decorate),
    shehai,
    gui,
  };
}

// The principal terms (odd positions of TERMS) of three years' tables, in time
// order, so that the one in force is found across the turn of the year.
function principalTerms(y) {
  const list = [];
  for (const year of [y - 2, y - 1, y]) {
    for (const entry of fullTermTable(year)) {
      if (TERMS.indexOf(entry.name) % 2 === 1) list.push(entry);
    }
  }
  return list.sort((p, q) => p.ms - q.ms);
}

export function monthGeneral(ms) {
  if (typeof ms !== 'number' || !Number.isFinite(ms)) throw new RangeError(BAD_MOMENT);
  // Finite but beyond the platform's dates: no year to look up.
  const year = new Date(ms).getUTCFullYear();
  if (Number.isNaN(year)) throw new RangeError(BAD_MOMENT);
  const list = principalTerms(year);
  let at = -1;
  for (let i = 0; i < list.length; i++) {
    if (list[i].ms <= ms) at = i;
    else break;
  }
  if (at < 0 || at + 1 >= list.length) throw new RangeError(BAD_MOMENT);
  const term = list[at];
  const index = mod12(11 - (TERMS.indexOf(term.name) - 1) / 2);
  // Copies, so that no caller can change the cached term tables.
  return { index, name: JIANG[index], term: { ...term }, next: { ...list[at + 1] } };
}

export function paipan(date, options = {}) {
  const opts = options ?? {};
  if (!(date instanceof Date) || !Number.isFinite(date.getTime())) throw new RangeError(BAD_DATE);
  const year = date.getUTCFullYear();
  if (year < YEAR_MIN || year > YEAR_MAX) throw new RangeError(BAD_DATE);
  const tzMin = opts.tzMin === undefined || opts.tzMin === null ? localTzOf(date) : opts.tzMin;
  if (typeof tzMin !== 'number' || !Number.isFinite(tzMin) || Math.abs(tzMin) > 840) {
    throw new RangeError(BAD_DATE);
  }
  const instant =
    utcMs(year, date.getUTCMonth(), date.getUTCDate(), date.getUTCHours(), date.getUTCMinutes(), date.getUTCSeconds()) +
    date.getUTCMilliseconds() -
    tzMin * 60000;
  const general = monthGeneral(instant);
  const manualMonth = opts.month !== undefined && opts.month !== null;
  const manualHour = opts.hour !== undefined && opts.hour !== null;
  const chart = buildChart({
    day: dayIndexOf(date),
    month: manualMonth ? opts.month : general.index,
    hour: manualHour ? opts.hour : shichenOf(date).index,
    gui: opts.gui ?? 'auto',
    shehai: opts.shehai ?? 'depth',
  });
  return { ...chart, when: date.getTime(), tzMin, general, manualMonth, manualHour };
}
