// The year and solar-term families, from the calendar the almanac uses.
import { jiaziName } from '../../web/shared/ganzhi.js';
import { TERMS, fullTermTable, lichunOf } from '../../web/shared/solar.js';
import {
  bjDay, dayStartMs, lunarOf, suiOf, monthName, dayName,
} from '../../web/shared/lunar.js';
import { WEEK, SHENGXIAO, dayInfo, dayNo, ymdOf } from '../../web/ganzhili/almanac.js';
import { nayin } from '../../web/bazi/data.js';
import {
  a, p, h2, dl, table, note, sideGroup,
} from './template.mjs';

export const FIRST_YEAR = 1920;
export const LAST_YEAR = 2060;
export const TERM_SLUGS = [
  'lichun', 'yushui', 'jingzhe', 'chunfen', 'qingming', 'guyu', 'lixia', 'xiaoman', 'mangzhong', 'xiazhi', 'xiaoshu', 'dashu',
  'liqiu', 'chushu', 'bailu', 'qiufen', 'hanlu', 'shuangjiang', 'lidong', 'xiaoxue', 'daxue', 'dongzhi', 'xiaohan', 'dahan',
];
const TOOL = { name: '干支历法', page: 'ganzhili.html', href: '../../ganzhili.html' };
const NOTICE = '节气按太阳视黄经真算，农历按真朔定闰；时刻为北京时间，1929 年前为北京地方平时';
const APP = { href: '../../ganzhili.html', text: '在干支历法里逐月逐日查 →' };
const SEASONS = ['春', '夏', '秋', '冬'];
const JIE_BRANCH = ['寅', '卯', '辰', '巳', '午', '未', '申', '酉', '戌', '亥', '子', '丑'];
const QI_MONTH = ['正月', '二月', '三月', '四月', '五月', '六月', '七月', '八月', '九月', '十月', '十一月', '十二月'];
const mod = (n, m) => ((n % m) + m) % m;
const pad = (n) => String(n).padStart(2, '0');

/** A civil day as "2月4日"; `week` adds the weekday, `year` the year first. */
export function dateOf(n, { week = false, year = false } = {}) {
  const { y, m, d } = ymdOf(n);
  return `${year ? `${y}年` : ''}${m}月${d}日${week ? ` 星期${WEEK[mod(n + 4, 7)]}` : ''}`;
}

/** The China-clock day and "hh:mm" of an instant, seconds cut off. */
export function clockOf(ms) {
  const n = bjDay(ms);
  const minutes = Math.floor((ms - dayStartMs(n)) / 60000);
  return { n, time: `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}` };
}

const lunarText = (n) => {
  const l = lunarOf(n);
  return l.monthName + dayName(l.day);
};

/** Every term whose day falls in civil year y, in order of time: {name, k, n, time}. */
export function termsInYear(y) {
  return [...fullTermTable(y - 1), ...fullTermTable(y)]
    .map((t) => ({ name: t.name, k: TERMS.indexOf(t.name) + 1, ms: t.ms, ...clockOf(t.ms) }))
    .filter((t) => ymdOf(t.n).y === y);
}

/** The months of the lunar year whose first month begins in civil year y. */
export function lunarYear(y) {
  const seen = new Set();
  return [...suiOf(y), ...suiOf(y + 1)]
    .filter((m) => m.year === y && !seen.has(m.k) && seen.add(m.k));
}

const yearPillar = (y) => mod(y - 1984, 60);
const toYear = (y, up = '..') => `${up}/nian/${y}.html`;
const YEARS = Array.from({ length: LAST_YEAR - FIRST_YEAR + 1 }, (_, i) => FIRST_YEAR + i);

// ---- Years ----

function yearPage(Y, termsOf) {
  const j = yearPillar(Y);
  const GZ = jiaziName(j);
  const A = SHENGXIAO[j % 12];
  const N = nayin(j);
  const PB = jiaziName(yearPillar(Y - 1));
  const B = SHENGXIAO[yearPillar(Y - 1) % 12];
  const months = lunarYear(Y);
  const first = months.find((m) => m.num === 1 && !m.leap);
  const spring = first.start;
  const eve = spring - 1;
  const leapMonth = months.find((m) => m.leap);
  const leap = leapMonth ? monthName(leapMonth.num, true) : '无闰月';
  const days = months.reduce((s, m) => s + m.days, 0);
  const lichun = clockOf(lichunOf(Y));
  const d = (n) => dateOf(n);

  let birth;
  if (lichun.n < spring) {
    birth = `${Y}年1月1日起至${d(lichun.n - 1)}出生者，两说都还是${PB}${B}年、属${B}。${d(lichun.n)}立春至${d(eve)}除夕之间出生的人，八字年柱已是${GZ}、属${A}；以春节换年的民俗说法仍算上一年，属${B}。${d(spring)}以后出生者，两说都属${A}。`;
  } else if (spring < lichun.n) {
    birth = `${Y}年1月1日起至${d(eve)}出生者，两说都还是${PB}${B}年、属${B}。${d(spring)}春节至${d(lichun.n)}立春交节之前出生的人，以春节换年的民俗说法已属${A}；八字年柱仍是上一年的${PB}，属${B}。${d(lichun.n)}以后出生者，两说都属${A}。`;
  } else {
    birth = `${Y}年1月1日起至${d(spring - 1)}出生者，两说都还是${PB}${B}年、属${B}。这一年立春与春节同在${d(spring)}，两说只在当日立春交节时刻前后有别。${d(spring)}以后出生者，两说都属${A}。`;
  }

  const terms = termsOf(Y).map((t) => [{ html: a(`../jieqi/${TERM_SLUGS[t.k - 1]}.html`, t.name), th: true }, dateOf(t.n, { week: true }), t.time, lunarText(t.n)]);
  const fests = [];
  for (let n = dayNo(Y, 1, 1); n < dayNo(Y + 1, 1, 1); n++) {
    const info = dayInfo(n);
    for (const f of info.festivals) {
      if (f !== '元旦') fests.push([{ html: f, th: true }, dateOf(n, { week: true }), info.lunar.monthName + info.lunar.dayName]);
    }
  }
  const monthRows = months.map((m) => [
    { html: monthName(m.num, m.leap), th: true },
    dateOf(m.start, { week: true, year: ymdOf(m.start).y !== Y }),
    m.days === 30 ? '大（30天）' : '小（29天）',
  ]);
  const sameAnimal = YEARS.filter((y) => y !== Y && mod(y - Y, 12) === 0).map((y) => a(toYear(y), String(y)));
  const sameGz = YEARS.filter((y) => y !== Y && mod(y - Y, 60) === 0).map((y) => a(toYear(y), `${y}年`));
  const near = YEARS.filter((y) => y >= Y - 6 && y <= Y + 6)
    .map((y) => ({ href: toYear(y), text: `${y} ${jiaziName(yearPillar(y))}`, on: y === Y }));
  const decades = YEARS.filter((y) => y % 10 === 0).map((y) => ({ href: toYear(y), text: `${y}年代`, on: y === Y }));
  const title = `${Y}年是什么年：${GZ}${A}年，春节${d(spring)}，二十四节气时间表 · 干支历法 · Vesmire`;

  return {
    path: `ganzhili/nian/${Y}.html`,
    seal: '干支历法',
    tool: TOOL,
    crumbItem: `${Y}年`,
    crumbs: ['逐年', `${Y}年`],
    title,
    headline: `${Y}年${GZ}${A}年：春节、立春与二十四节气`,
    description: `${Y}年农历${GZ}${A}年，生肖属${A}，纳音${N}。春节${d(spring)}，除夕${d(eve)}，立春${d(lichun.n)} ${lichun.time}，${leap}。本页列立春春节两说生肖、二十四节气交节时刻、传统节日与月大小。`,
    keywords: [`${Y}年`, `${Y}年是什么年`, `${Y}年属什么`, `${Y}年${A}年`, `${Y}年春节`, `${Y}年除夕`, `${Y}年立春`, `${Y}年二十四节气`, `${Y}年农历`, `${GZ}年`],
    h1: `${Y}年 · ${GZ}${A}年`,
    sub: [`春节${d(spring)}`, `立春${d(lichun.n)} ${lichun.time}`, leap],
    article: [
      p(`${Y}年农历为${GZ}${A}年，生肖属${A}，纳音${N}。春节（正月初一）在${d(spring)}（星期${WEEK[mod(spring + 4, 7)]}），除夕在${d(eve)}；立春在${d(lichun.n)} ${lichun.time}。农历${Y}年${leap}，全年${days}天。`, { class: 'tp-lead' }),
      dl([['干支纪年', GZ], ['生肖', A], ['纳音', N], ['闰月', leap]]),
      h2(`${Y}年出生属什么：立春与春节两说`),
      p(`干支纪年以立春交节那一刻换年（八字用此），民俗论生肖多以正月初一换年。${birth}`),
      h2(`${Y}年二十四节气时间表`),
      table({ head: ['节气', '日期', '交节时刻', '农历'], rows: terms }),
      h2(`${Y}年的传统节日`),
      table({ head: ['节日', '公历', '农历'], rows: fests }),
      note(`上表按公历${Y}年之内列出，故年初的腊八、小年、除夕属农历上一年。`),
      h2(`农历${Y}年月大小`),
      p('农历以真朔所在之日为初一，三十天为大月、二十九天为小月；两个冬至之间若有十三个月，第一个不含中气之月为闰月。'),
      table({ head: ['月', '初一（公历）', '大小'], rows: monthRows }),
      h2(`同属${A}的年份`),
      p(`生肖十二年一轮：${sameAnimal.join('、')}。干支则六十年一轮，与${Y}年同为${GZ}的是${sameGz.join('、')}。`),
    ],
    side: [sideGroup('前后年份', near), sideGroup('年代', decades)],
    app: APP,
    foot: NOTICE,
  };
}

// ---- Solar terms ----

function termPage(k, termsOf) {
  const T = TERMS[k - 1];
  const lon = (315 + 15 * (k - 1)) % 360;
  const season = SEASONS[Math.floor((k - 1) / 6)];
  const m = ((k - 1) % 6) + 1;
  const jie = k % 2 === 1;
  const branch = JIE_BRANCH[(k - 1) / 2];
  const month = QI_MONTH[k / 2 - 1];
  const kind = jie ? `为${branch}月之始` : `为农历${month}中气`;

  const rows = YEARS.map((y) => ({ y, t: termsOf(y).find((t) => t.name === T) }));
  const md = (n) => { const c = ymdOf(n); return c.m * 100 + c.d; };
  const counts = new Map();
  for (const { t } of rows) counts.set(md(t.n), (counts.get(md(t.n)) ?? 0) + 1);
  const dates = [...counts.keys()].sort((x, z) => x - z);
  const label = (v) => `${Math.floor(v / 100)}月${v % 100}日`;
  const early = dates[0];
  const late = dates[dates.length - 1];
  const firstYear = rows.find(({ t }) => md(t.n) === early).y;
  const lastYear = rows.findLast(({ t }) => md(t.n) === late).y;
  const common = dates.reduce((best, v) => (counts.get(v) > counts.get(best) ? v : best), dates[0]);
  const [E, L, C] = [label(early), label(late), label(common)];

  const section = jie
    ? `${T}是十二「节」之一，为${branch}月之始：八字月柱、干支历的月份在${T}交节那一刻换作${branch}月${T === '立春' ? '，年柱也在此刻换年' : ''}。`
    : `${T}是十二「中气」之一，为农历${month}的中气：农历以月中所含中气定月名，一月不含中气即为闰月。`;
  const toTerm = (i) => `${TERM_SLUGS[mod(i, 24)]}.html`;

  return {
    path: `ganzhili/jieqi/${TERM_SLUGS[k - 1]}.html`,
    seal: '干支历法',
    tool: TOOL,
    crumbItem: T,
    crumbs: ['二十四节气', T],
    title: `${T}是几月几号：历年${T}交节时间表（1920–2060） · 干支历法 · Vesmire`,
    headline: `${T}：历年交节日期与时刻`,
    description: `${T}为二十四节气第${k}个，太阳到达黄经${lon}°时交节，${kind}。1920–2060年间最早${E}、最晚${L}，多在${C}。本页逐年列${T}的公历日期、交节时刻与农历。`,
    keywords: [T, `${T}是几月几号`, `${T}时间`, `${T}几点`, `${T}交节时间`, `历年${T}`, `${T}日期`, '二十四节气', '节气时间表'],
    h1: `${T} · 二十四节气第${k}`,
    sub: [`黄经${lon}°`, ...(jie ? ['节', `${branch}月之始`] : ['中气', month]), `多在${C}`],
    article: [
      p(`${T}是二十四节气的第${k}个，${season}季第${m}气，太阳到达视黄经 ${lon}° 之时交节。1920–2060 年间，${T}最早在${E}（如${firstYear}年），最晚在${L}（如${lastYear}年），以${C}最多见（${counts.get(common)}年）。`, { class: 'tp-lead' }),
      dl([['黄经', `${lon}°`], ['类别', jie ? `节 · ${branch}月之始` : `中气 · ${month}中气`], ['日期', dates.map(label).join('、')]]),
      h2('节与中气'),
      p(section),
      p('节气按太阳在黄道上的位置定，不按月亮，故在公历上大致固定、在农历上逐年游移。'),
      h2(`历年${T}交节时间表（1920–2060）`),
      table({
        head: ['年', '日期', '交节时刻', '农历'],
        rows: rows.map(({ y, t }) => [{ html: a(toYear(y), String(y)), th: true }, dateOf(t.n, { week: true }), t.time, lunarText(t.n)]),
      }),
      note('时刻为北京时间，1929 年前为北京地方平时；节气按太阳视黄经真算，误差在一分钟以内。'),
    ],
    side: [
      sideGroup('二十四节气', TERMS.map((name, i) => ({ href: toTerm(i), text: name, on: i === k - 1 }))),
      `<h2>前后</h2><ol><li>${a(toTerm(k - 2), `上一气 ${TERMS[mod(k - 2, 24)]}`)}</li><li>${a(toTerm(k), `下一气 ${TERMS[mod(k, 24)]}`)}</li></ol>`,
    ],
    app: APP,
    foot: NOTICE,
  };
}

export function ganzhiliPages() {
  const cache = new Map();
  const termsOf = (y) => {
    if (!cache.has(y)) cache.set(y, termsInYear(y));
    return cache.get(y);
  };
  return [
    ...YEARS.map((y) => yearPage(y, termsOf)),
    ...TERMS.map((_, i) => termPage(i + 1, termsOf)),
  ];
}
