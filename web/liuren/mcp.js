// The Da Liu Ren AI tool: its declaration and `run`, built from the link
// reader and the views, so that the lesson an assistant describes is the one
// its deep link opens. No page loads this module; the service collects TOOLS.

import { ToolInputError, clockDate, formatClock, tzLabel } from '../shared/chart-link.js';
import { ZHI } from '../shared/ganzhi.js';
import { paipan, GENERALS, JIANG } from './liuren.js';
import { FIRST_DAYS, beforeFirstDay } from './flow.js';
import { normalizeInput, linkQuery } from './link.js';
import { LEGEND, earthHtml, lessonsHtml, transmissionsHtml, factsHtml } from './view.js';

const CHUAN = ['初传', '中传', '末传'];
const KE_NAMES = ['第一课', '第二课', '第三课', '第四课'];

/** The lesson of a normalised input at its zone; month general and hour from the clock. */
export function chartOf(input) {
  const date = clockDate(input.clock);
  if (beforeFirstDay(date)) throw new ToolInputError(FIRST_DAYS, 'year-range');
  return paipan(date, { tzMin: input.tz, gui: input.gui, shehai: input.shehai });
}

function dataOf(input, chart) {
  return {
    time: formatClock(input.clock),
    tz: tzLabel(input.tz),
    day: chart.dayName,
    yueJiang: `${ZHI[chart.month]}将${JIANG[chart.month]}（${chart.general.term.name}换将）`,
    zhanShi: `${ZHI[chart.hour]}时`,
    tianDiPan: chart.sky.map((s, e) => `${ZHI[e]}上${ZHI[s]}`).join(' '),
    siKe: chart.lessons.map((l, i) => ({
      ke: KE_NAMES[i], lower: l.lower, upper: ZHI[l.upper], relation: l.relation, general: GENERALS[l.general],
    })),
    sanChuan: chart.transmissions.map((t, i) => {
      const out = { chuan: CHUAN[i], zhi: `${t.name}${t.wx}`, kin: t.kin, general: GENERALS[t.general] };
      if (t.dun) out.dun = t.dun;
      if (t.empty) out.kong = true;
      return out;
    }),
    keTi: `${chart.method} · ${chart.type}`,
    steps: [...chart.steps],
    xunKong: chart.empty.map((s) => ZHI[s]).join(''),
    riMa: ZHI[chart.horse],
    guiRen: `${chart.daytime ? '昼贵' : '夜贵'}${ZHI[chart.noble]}，临${ZHI[chart.nobleAt]}，${chart.forward ? '顺布' : '逆布'}`,
  };
}

function summaryOf(d) {
  return [
    `${d.time}（${d.tz}）：${d.day}日，${d.yueJiang}，加${d.zhanShi}`,
    `课体：${d.keTi}`,
    `四课：${d.siKe.map((k) => `${k.upper}/${k.lower}（${k.relation}，${k.general}）`).join('\u3000')}`,
    `三传：${d.sanChuan.map((c) => `${c.chuan}${c.dun ?? ''}${c.zhi}${c.kin}${c.general}${c.kong ? '（空）' : ''}`).join('\u3000')}`,
    `旬空${d.xunKong}，日马${d.riMa}，${d.guiRen}`,
    `天地盘：${d.tianDiPan}`,
    ...d.steps,
  ].join('\n');
}

/** The embedded chart: the page's upper row, the initial transmission's palace selected. */
export function viewOf(input, chart = chartOf(input)) {
  const sel = chart.transmissions[0].base;
  const clock = formatClock(input.clock).replace('T', ' ');
  return '<div class="stage--lr"><section class="earth">'
    + `<div class="earth__grid">${earthHtml(chart, sel, clock)}</div>`
    + `<p class="earth__legend">${LEGEND}</p></section>`
    + '<aside class="course">'
    + '<div class="rule"><h2>四课</h2><span>干阳 · 干阴 · 支阳 · 支阴</span></div>'
    + `<div class="lessons">${lessonsHtml(chart, sel)}</div>`
    + `<div class="rule"><h2>三传</h2><span>${chart.method}</span></div>`
    + `<div class="transmissions">${transmissionsHtml(chart, sel)}</div>`
    + `<dl class="facts">${factsHtml(chart)}</dl></aside></div>`;
}

function run(args) {
  const input = normalizeInput(args ?? {});
  const chart = chartOf(input);
  const data = dataOf(input, chart);
  return {
    data,
    summary: summaryOf(data),
    html: viewOf(input, chart),
    link: { art: 'liuren', query: linkQuery(input) },
  };
}

export const TOOLS = [
  {
    name: 'liuren_paike',
    title: '大六壬起课',
    description: [
      '大六壬（六壬神课、六壬起课、Da Liu Ren divination）。',
      '用于「起一课六壬」「用六壬看某事」「排四课三传」「月将加时」「看课体与天将」之类问题；问事多以提问此刻起课。',
      '大六壬起课：月将（按中气实算换将）加占时布天地盘，排四课，依九宗门（贼克、比用、涉害、遥克、昴星、别责、八专、伏吟、反吟）取三传，布十二天将。',
      '返回日辰、月将、占时、天地盘、四课（上下神、生克、天将）、三传（六亲、天将、遁干、旬空）、课体与取传推演步骤、旬空、日马、贵人昼夜顺逆。',
      'time 填起课地钟表上的时刻；tz 为该地相对 UTC 的分钟数，默认 480，月将交换要用它。',
      '不给 time 即按 tz 取用户所在地此刻；tz 未给时按北京时间。',
    ].join(''),
    inputSchema: {
      type: 'object',
      properties: {
        time: { type: 'string', description: '起课时刻 YYYY-MM-DDTHH:mm，起课地钟表上的时间。不给即取用户所在地此刻（按 tz）' },
        tz: {
          type: ['integer', 'string'],
          description: '起课地（多即用户所在地）时区，相对 UTC 的分钟数（东为正），如北京 480、柏林冬令 60；也可写 +08:00。默认 480',
        },
        gui: { type: 'string', enum: ['auto', 'day', 'night'], description: '贵人取昼取夜：auto 依占时（卯至申为昼），默认 auto' },
        shehai: { type: 'string', enum: ['depth', 'meng'], description: '涉害取法：depth 取深浅（默认），meng 取孟仲' },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体',
        },
      },
      required: [],
      additionalProperties: false,
    },
    now: { key: 'time', kind: 'clock' },
    run,
  },
];
