// The Zi Wei AI tool: one declaration, ziwei_paipan, that reads its arguments
// the way the deep link does and draws the board with the page's own views.
// No page loads this module; the service collects TOOLS. There is no "now":
// a birth time is never filled in with the present.

import { ToolInputError, formatClock, parseClock, parseSex, sexKey, clockDate } from '../shared/chart-link.js';
import { farNotesOfClock } from '../shared/calendar.js';
import { paipan, decadePeriods, fortune, PALACE_NAMES } from './ziwei.js';
import { normalizeInput, linkQuery, recordOf } from './link.js';
import { palacesHtml, centerHtml } from './view.js';

const NAME_P = '<p class="center-name" id="centerName"></p>';

const absent = (v) => v === undefined || v === null || v === '';
const mod12 = (n) => ((n % 12) + 12) % 12;

export function chartOf(input) {
  return paipan(recordOf(input));
}

function pending(args) {
  const provided = {};
  if (!absent(args.time)) provided.time = formatClock(parseClock(args.time));
  if (!absent(args.sex)) provided.sex = sexKey(parseSex(args.sex));
  if (args.pillars !== undefined && args.pillars !== null) {
    if (typeof args.pillars !== 'string') throw new ToolInputError('四柱资料 pillars 须是文字');
    provided.pillars = args.pillars.trim();
  }
  const missingFields = ['time', 'sex'].filter((k) => !(k in provided));
  if (!missingFields.length) return null;
  let message = '所要排的是紫微斗数盘。';
  if (!provided.time) {
    message += provided.pillars
      ? `已收到四柱资料「${provided.pillars}」。四柱可能对应不同年份与日期，不能据此唯一确定紫微斗数的出生年月日时。`
      : '尚未提供出生年月日时。';
  } else {
    message += `已收到出生时间 ${provided.time}。`;
  }
  const want = { time: '公历出生年月日时（YYYY-MM-DDTHH:mm）', sex: '性别（男／女）' };
  message += `待补资料：${missingFields.map((k) => want[k]).join('、')}。资料补齐后可排紫微斗数盘；本次尚未生成命盘。`;
  return {
    data: { art: 'ziwei', status: 'needs_input', provided, missingFields, message },
    summary: message,
    link: { art: 'ziwei', query: '' },
  };
}

const starText = (s) => `${s.name}${s.brightness ? `·${s.brightness}` : ''}${s.hua ? `·化${s.hua}` : ''}`;

function palaceData(chart) {
  const names = chart.palaces;
  return PALACE_NAMES.map((_, k) => {
    const p = chart.palaces[mod12(chart.life - k)];
    return {
      name: p.name + (p.isBody ? '（身宫）' : ''),
      ganzhi: p.stem + p.branch,
      major: p.major.map(starText),
      minor: p.minor.map(starText),
      extra: p.extra.map((s) => s.name),
      decade: `${p.decade[0]}–${p.decade[1]} 岁`,
      changsheng: p.cycles.changsheng,
      boshi: p.cycles.boshi,
      flying: p.flying.map((f) => `${f.star}化${f.hua}入${names[f.to].name}${f.self ? '（自化）' : ''}`),
    };
  });
}

function run(args = {}) {
  args = args ?? {};
  const wait = pending(args);
  if (wait) return wait;
  const input = normalizeInput(args);
  const chart = chartOf(input);
  const P = chart.palaces;
  const sihua = (list) => list.map((t) => `${t.star}化${t.hua}在${P[t.palace].name}`);
  const s = chart.solar;
  const notes = farNotesOfClock(clockDate(s), { lunar: true });
  const periods = decadePeriods(chart);
  const data = {
    art: 'ziwei',
    time: formatClock(s),
    sex: chart.gender,
    lunar: `农历${chart.yearGanzhi}年${chart.lunar.monthName}${chart.lunar.dayName} ${chart.time}`,
    yinYang: chart.yinYang + chart.gender,
    bureau: chart.bureau.name,
    ming: P[chart.life].stem + P[chart.life].branch,
    shen: `${P[chart.body].name}（${P[chart.body].branch}）`,
    mingZhu: chart.lifeMaster,
    shenZhu: chart.bodyMaster,
    laiYin: P[chart.laiyin].name,
    siHua: sihua(chart.transformations),
    palaces: palaceData(chart),
    daXian: periods.map((d) => `${d.ages[0]}–${d.ages[1]}岁 ${d.name}（${d.years[0]}–${d.years[1]}）`),
  };
  if (notes.length) data.note = notes.join('；');

  let timing = null;
  if (!absent(args.year)) {
    const year = args.year;
    if (!Number.isInteger(year)) throw new ToolInputError('year 须是整数公历年');
    const d = periods.find((x) => year >= x.years[0] && year <= x.years[1]);
    if (!d) throw new ToolInputError(`${year} 年不在大限之内（大限自 ${periods[0].years[0]} 年起）`);
    timing = fortune(chart, d.index, year);
    const a = timing.annual;
    data.liuNian = {
      year,
      ganzhi: a.ganzhi,
      age: `虚岁 ${a.age}`,
      daXian: `${d.name}大限（${d.ages[0]}–${d.ages[1]}岁），大限四化：${sihua(timing.decade.transformations).join('、')}`,
      ming: `流年命宫在本命${P[a.life].name}（${P[a.life].branch}）`,
      siHua: sihua(a.transformations),
      liuYao: a.stars.map((x) => `${x.name}在${P[x.palace].name}`),
      xiaoXian: `小限命宫在本命${P[a.minor.life].name}`,
    };
  }

  const lines = [
    `${data.time} ${data.sex}命 · ${data.lunar}`,
    `${data.yinYang}，${data.bureau}；命宫${data.ming}，身宫在${data.shen}；命主${data.mingZhu}，身主${data.shenZhu}；来因宫${data.laiYin}`,
    `生年四化：${data.siHua.join('、')}`,
    ...data.palaces.map((p) => `${p.name} ${p.ganzhi}（${p.decade}）：${p.major.length ? p.major.join(' ') : '无主星'}${p.minor.length ? `｜${p.minor.join(' ')}` : ''}`),
    `大限：${data.daXian.join('；')}`,
  ];
  if (notes.length) lines.push(`远年：${notes.join('；')}`);
  if (data.liuNian) {
    const l = data.liuNian;
    lines.push(`${l.year} ${l.ganzhi}流年（${l.age}）：${l.ming}；流年四化 ${l.siHua.join('、')}；${l.daXian}；${l.xiaoXian}`);
  }

  const html = '<section class="chart-section"><div class="chart-scroll"><div class="chart">'
    + '<div class="chart-center">'
    + `<div class="center-content">${centerHtml(chart, { timing }).replace(NAME_P, '')}</div>`
    + `<div class="center-bureau">${chart.bureau.name}</div>`
    + `<div class="center-palaces"><span>命宫 · ${P[chart.life].branch}</span><span>身宫 · ${P[chart.body].branch}</span></div>`
    + `<div class="center-palaces center-masters"><span>命主 · ${chart.lifeMaster}</span><span>身主 · ${chart.bodyMaster}</span></div>`
    + '</div>'
    + palacesHtml(chart, { timing })
    + '</div></div></section>';

  return { data, summary: lines.join('\n'), html, link: { art: 'ziwei', query: linkQuery(input) } };
}

export const TOOLS = [
  {
    name: 'ziwei_paipan',
    title: '紫微斗数排盘',
    description:
      '紫微斗数（紫微命盘、紫薇斗数、斗数排盘、Zi Wei Dou Shu / Purple Star Astrology）。'
      + '用于「排紫微斗数命盘」「甲申丙子戊寅己未起个紫微斗数盘」「给四柱排紫微」「命宫身宫在哪、坐什么主星」「生年四化、飞化」「十二宫各有什么星」「大限、今年流年、小限」之类问题。'
      + '紫微斗数排本命盘：按出生时间与性别，给命宫身宫、五行局、命主身主、十二宫干支与主星辅星杂曜（含庙旺利陷）、生年四化、各宫宫干飞化与自化、长生博士岁前将前诸神、大限。'
      + '四柱是出生资料的表达形式，不等于要排八字盘；目标为紫微斗数时可直接接收 pillars。仅有四柱不能唯一确定公历出生日期，资料不足会返回待补项，不生成八字盘或擅选某个日期排紫微。'
      + '给 year（公历年）则另叠该年流年：流年命宫、流年四化、流曜、小限。'
      + '时间填出生地钟表上的时间，不需时区；农历按中国历法换算，闰月与子时的取法可选。',
    inputSchema: {
      type: 'object',
      properties: {
        time: { type: 'string', description: '出生地钟面时间 YYYY-MM-DDTHH:mm，可排公元 1–3000 年；1582-10-15 以前按儒略历写（史书年表的公历日期即此）' },
        pillars: { type: 'string', description: '所给的四柱资料，如甲申丙子戊寅己未；要排的仍是紫微斗数。未给 time 时返回待补出生日期，不先出八字盘，也不猜出生年份' },
        sex: { type: 'string', enum: ['m', 'f'], description: '男 m、女 f；大限顺逆随之' },
        leap: { type: 'string', enum: ['split', 'same'], description: '闰月：split 十五日前作本月、后作下月（默认）；same 全作本月' },
        zi: { type: 'string', enum: ['next', 'same'], description: '子时：next 子初（23 点）即换日（默认）；same 子正（0 点）换日' },
        year: { type: 'integer', description: '看哪一年的流年（公历年），不给则只排本命' },
        lang: { type: 'string', enum: ['hans', 'hant'], description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体' },
      },
      required: [],
      additionalProperties: false,
    },
    run,
  },
];
