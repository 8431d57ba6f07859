// What one day holds in the almanac, and the Monday-first grid of a month.
// Days are whole civil days on the China clock: a term's day belongs wholly to
// the new month, and the 23:00 day boundary of the other tools does not apply.
import { GAN, ZHI, dayJiaziOf, jiaziName } from '../shared/ganzhi.js';
import { fullTermTable, yearJiazi, monthJiazi } from '../shared/solar.js';
import { lunarOf, phaseOn, bjDay, dayNo, dayStartMs, ymdOf } from './lunar.js';

export { dayNo, ymdOf, GAN, ZHI };

export const WEEK = ['日', '一', '二', '三', '四', '五', '六'];
export const SHENGXIAO = ['鼠', '牛', '虎', '兔', '龙', '蛇', '马', '羊', '猴', '鸡', '狗', '猪'];
export const JIANCHU = ['建', '除', '满', '平', '定', '执', '破', '危', '成', '收', '开', '闭'];
export const FESTIVALS = [
  '元旦', '春节', '人日', '元宵', '中和', '龙抬头', '花朝', '上巳', '浴佛', '端午', '天贶', '七夕',
  '中元', '中秋', '重阳', '寒衣', '下元', '腊八', '小年', '除夕', '寒食', '春社', '秋社',
];

// 煞 by day branch: the direction that clashes with the branch's 三合 group.
const SHA = ['南', '东', '北', '西', '南', '东', '北', '西', '南', '东', '北', '西'];

const LUNAR_FESTIVALS = new Map([
  ['1-1', '春节'], ['1-7', '人日'], ['1-15', '元宵'], ['2-1', '中和'], ['2-2', '龙抬头'],
  ['2-12', '花朝'], ['3-3', '上巳'], ['4-8', '浴佛'], ['5-5', '端午'], ['6-6', '天贶'],
  ['7-7', '七夕'], ['7-15', '中元'], ['8-15', '中秋'], ['9-9', '重阳'], ['10-1', '寒衣'],
  ['10-15', '下元'], ['12-8', '腊八'], ['12-23', '小年'],
]);

const YEAR_CACHE_MAX = 20;
const mod = (a, b) => ((a % b) + b) % b;

function cached(cache, y, build) {
  let v = cache.get(y);
  if (v === undefined) {
    v = build(y);
    if (cache.size >= YEAR_CACHE_MAX) cache.delete(cache.keys().next().value);
    cache.set(y, v);
  }
  return v;
}

const termsCache = new Map();
// Day number -> {name, ms} of the terms whose day lies in civil year y, in time order.
function termsOfYear(y) {
  return cached(termsCache, y, () => {
    const days = new Map();
    for (const t of [...fullTermTable(y - 1), ...fullTermTable(y)]) {
      const n = bjDay(t.ms);
      if (ymdOf(n).y === y) days.set(n, { name: t.name, ms: t.ms });
    }
    return days;
  });
}

const termFestCache = new Map();
function termFestivalsOfYear(y) {
  return cached(termFestCache, y, () => {
    const fests = new Map();
    const fifthWuAfter = (n) => {
      let count = 0;
      for (let d = n + 1; ; d++) {
        if (dayJiaziOf(d) % 10 === 4 && ++count === 5) return d;
      }
    };
    for (const [n, t] of termsOfYear(y)) {
      let day = null, name = null;
      if (t.name === '清明') { day = n - 1; name = '寒食'; }
      else if (t.name === '立春') { day = fifthWuAfter(n); name = '春社'; }
      else if (t.name === '立秋') { day = fifthWuAfter(n); name = '秋社'; }
      if (name && ymdOf(day).y === y) fests.set(day, name);
    }
    return fests;
  });
}

export function termOn(n) {
  return termsOfYear(ymdOf(n).y).get(n) ?? null;
}

export function nextTerm(n) {
  const y = ymdOf(n).y;
  for (const yy of [y, y + 1]) {
    for (const [day, t] of termsOfYear(yy)) {
      if (day > n) return { day, name: t.name, ms: t.ms };
    }
  }
  return null;
}

function lunarFestival(lunar) {
  return lunar && !lunar.leap ? LUNAR_FESTIVALS.get(`${lunar.month}-${lunar.day}`) ?? null : null;
}

export function dayInfo(n) {
  const { y, m, d } = ymdOf(n);
  const base = lunarOf(n);
  // A day the lunar calendar cannot place is shown without its lunar facts.
  let lunar = null;
  if (base) {
    const jz = mod(base.year - 1984, 60);
    lunar = { ...base, yearName: jiaziName(jz), shengxiao: SHENGXIAO[jz % 12] };
  }

  const end = dayStartMs(n + 1) - 1;
  const yj = yearJiazi(end, y);
  const mj = monthJiazi(end, yj.jiazi % 10);
  const dj = dayJiaziOf(n);

  const festivals = [];
  const lf = lunarFestival(lunar);
  if (lf) festivals.push(lf);
  const next = lunarOf(n + 1);
  if (next && !next.leap && next.month === 1 && next.day === 1) festivals.push('除夕');
  if (m === 1 && d === 1 && y >= 1912) festivals.push('元旦');
  const tf = termFestivalsOfYear(y).get(n);
  if (tf) festivals.push(tf);

  const dayZhi = dj % 12;
  const monthZhi = mj.jiazi % 12;
  const c = (dayZhi + 6) % 12;
  return {
    n, y, m, d,
    week: mod(n + 4, 7),
    lunar,
    gz: { year: jiaziName(yj.jiazi), month: jiaziName(mj.jiazi), day: jiaziName(dj) },
    term: termOn(n),
    festivals,
    jianchu: JIANCHU[(dayZhi - monthZhi + 12) % 12],
    chong: { zhi: ZHI[c], animal: SHENGXIAO[c], sha: SHA[dayZhi] },
    phase: phaseOn(n),
  };
}

export function cellNote(info) {
  if (info.term) return { text: info.term.name, kind: 'term' };
  if (info.festivals.length) return { text: info.festivals[0], kind: 'fest' };
  if (!info.lunar) return { text: '', kind: 'day' };
  if (info.lunar.day === 1) return { text: info.lunar.monthName, kind: 'month' };
  return { text: info.lunar.dayName, kind: 'day' };
}

export function monthGrid(y, m) {
  const first = dayNo(y, m, 1);
  const last = dayNo(y, m + 1, 1) - 1;
  const lead = (mod(first + 4, 7) + 6) % 7;
  const start = first - lead;
  const weeks = Math.ceil((last - start + 1) / 7);
  const cells = [];
  for (let i = 0; i < weeks * 7; i++) {
    const n = start + i;
    cells.push({ n, inMonth: n >= first && n <= last });
  }
  return cells;
}
