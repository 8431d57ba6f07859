// The plum-blossom AI tool `meihua_qigua`. No page loads this module; the
// service collects TOOLS.

import { clockDate, formatClock } from '../shared/chart-link.js';
import { hexOf } from '../shared/zhouyi.js';
import { paipan, paipanShi } from './meihua.js';
import { normalizeInput, linkQuery } from './link.js';
import { hexHtml } from './view.js';

/** The chart of a deep-link input; a date before 1582-10-15 reads as Julian. */
export function chartOf(input) {
  const when = clockDate(input.clock);
  return input.method === 'shi' ? paipanShi(when) : paipan(input.upper, input.lower, when);
}

const triSay = (t) => `${t.name}${t.nature}（${t.wuxing}）`;
const hexSay = (h) => ({ n: h.num, name: h.name, upper: triSay(h.upper), lower: triSay(h.lower), guaci: h.guaci });

function qishuOf(chart) {
  const q = chart.qi;
  if (q) {
    const l = q.lunar;
    return `农历${q.yearName}年（${q.yearZhi}数${q.year}）${l.monthName}（${q.month}）${l.dayName}（${q.day}）`
      + `${q.shichen.label}（${q.shi}）：上卦 ${q.base}÷8 余 ${q.up}，下卦 ${q.total}÷8 余 ${q.low}，动爻 ${q.total}÷6 余 ${q.moving}`;
  }
  const f = chart.formula;
  return `上卦${chart.ben.upper.name}${f.up} + 下卦${chart.ben.lower.name}${f.low} + 时辰${f.shi} = ${f.sum}，÷6 余 ${f.moving}`;
}

function run(args = {}) {
  const input = normalizeInput(args ?? {});
  const chart = chartOf(input);
  const yaoci = hexOf(chart.ben.num).yao[chart.moving0][0];
  const data = {
    method: input.method === 'shi' ? '年月日时起卦' : '象意起卦',
    time: formatClock(input.clock),
    qishu: qishuOf(chart),
    ben: hexSay(chart.ben),
    hu: hexSay(chart.hu),
    bian: hexSay(chart.bian),
    moving: { yao: chart.yaoName, index: chart.moving, yaoci },
    ti: chart.tiPos + triSay(chart.ti),
    yong: chart.yongPos + triSay(chart.yong),
    readings: chart.readings.map((r) => ({ label: r.label, text: r.text })),
    overall: { label: chart.overall.label, note: chart.overall.note },
  };
  const summary = [
    `${data.method}，${data.time}`,
    data.qishu,
    `本卦：${chart.ben.name}（${chart.ben.guaci}）`,
    `动爻：${chart.yaoName}，${yaoci}`,
    `互卦：${chart.hu.name}；变卦：${chart.bian.name}`,
    `体卦：${data.ti}；用卦：${data.yong}`,
    ...data.readings.map((r) => `${r.label}\u3000${r.text}`),
    `总断：${data.overall.label}，${data.overall.note}`,
  ].join('\n');
  return {
    data,
    summary,
    html: `<section class="plate plate--embed"><div class="hex">${hexHtml(chart)}</div></section>`,
    link: { art: 'meihua', query: linkQuery(input) },
  };
}

export const TOOLS = [
  {
    name: 'meihua_qigua',
    title: '梅花易数起卦',
    now: { key: 'time', kind: 'clock' },
    description: '梅花易数（梅花心易、康节起卦、Plum Blossom numerology / Meihua Yishu）。'
      + '用于「用梅花易数起一卦」「按此刻时间起卦」「看见某物、听见某声想起卦（外应、象意）」「体用生克、互卦变卦怎么看」之类问题；占事多以此刻起卦。'
      + '依邵康节先天起卦之法：年月日时起卦（method=shi，全由时刻推得），或象意起卦（method=xiang，上下卦由人据所见之象定，动爻依时辰推）。'
      + '返回本卦、互卦、变卦、动爻及其爻辞，体用之分与三段生克（现况、中途、终局）及总断。'
      + '年依农历（春节换年）、闰月按本月数、子时自 23 点起算次日，与本站页面同一算法。'
      + 'time 为起卦地钟表上的时刻，不折时区。'
      + '不给 time 即按 tz 取用户所在地此刻；tz 未给时按北京时间。',
    inputSchema: {
      type: 'object',
      properties: {
        method: { type: 'string', enum: ['shi', 'xiang'], description: 'shi 年月日时起卦；xiang 象意起卦（须给 gua）。不给则有 gua 即 xiang' },
        time: { type: 'string', description: '起卦时刻，YYYY-MM-DDTHH:mm，起卦地钟表上的时间。不给即取用户所在地此刻（按 tz）' },
        tz: { type: ['integer', 'string'], description: '用户所在地时区，相对 UTC 的分钟数（东为正），如北京 480、柏林冬令 60；也可写 +01:00。默认 480；只在不给 time、取此刻时用' },
        gua: { type: 'string', description: '象意起卦的上下卦，两字，先上后下，卦名或卦象皆可：「乾巽」「天风」' },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体',
        },
      },
      required: [],
      additionalProperties: false,
    },
    run,
  },
];
