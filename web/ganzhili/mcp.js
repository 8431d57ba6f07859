// The almanac's AI tool: one declaration, ganzhili_ri, that reads its date the
// way the deep link does and draws its month with the page's own view. No page
// loads this module; the service collects TOOLS.

import { ToolInputError } from '../shared/chart-link.js';
import { YEAR_MAX } from '../shared/solar.js';
import { WEEK, dayInfo, nextTerm, dayNo, ymdOf } from './almanac.js';
import { bjDay } from './lunar.js';
import { normalizeInput, linkQuery } from './link.js';
import { chinaClockAt, clockName, dayNotes, monthHtml } from './view.js';

const MAX_DAYS = 62;
const pad = (v, w = 2) => String(v).padStart(w, '0');
const ymdText = ({ y, m, d }) => `${pad(y, 4)}-${pad(m)}-${pad(d)}`;

/** "YYYY-MM-DD HH:mm" of an instant on the China clock (the clock its day is counted on). */
export function timeText(ms) {
  const c = chinaClockAt(ms);
  return `${ymdText(c)} ${pad(c.h)}:${pad(c.mi)}`;
}

// The time with the name of its clock: Beijing local mean time before 1929.
const clockText = (ms) => `${timeText(ms)} ${clockName(ms)}`;

/** The facts of day n, in the tool's field order. */
export function dayData(n) {
  const info = dayInfo(n);
  const lu = info.lunar;
  const data = {
    date: ymdText(info),
    week: `星期${WEEK[info.week]}`,
    lunar: lu ? `${lu.yearName}年${lu.monthName}${lu.dayName}` : null,
    lunarYear: lu ? { ganzhi: lu.yearName, shengxiao: lu.shengxiao, note: '农历年与生肖以正月初一换' } : null,
    lunarMonthDays: lu ? lu.days : null,
    ganzhi: { ...info.gz, note: '干支年以立春换，干支月以十二节换，交节当日即归新月' },
  };
  if (info.term) {
    data.jieqi = { name: info.term.name, at: clockText(info.term.ms) };
  } else {
    const next = nextTerm(n);
    if (next) {
      data.nextJieqi = { name: next.name, date: ymdText(ymdOf(next.day)), at: clockText(next.ms), daysLater: next.day - n };
    }
  }
  data.festivals = info.festivals;
  data.jianchu = `${info.jianchu}日`;
  data.chongSha = `冲${info.chong.animal}（${info.chong.zhi}），煞${info.chong.sha}`;
  if (info.phase) data.moon = `${info.phase.kind}，${clockText(info.phase.ms)}`;
  const notes = dayNotes(n);
  if (notes.length) data.note = notes.join('；');
  return data;
}

/** One line of the summary for a day's data. */
export function dayLine(d) {
  let line = `${d.date} ${d.week}｜农历${d.lunar ?? '—'}｜${d.ganzhi.year}年 ${d.ganzhi.month}月 ${d.ganzhi.day}日｜${d.jianchu}｜${d.chongSha}`;
  // Today's Beijing time goes without saying in a line; local mean time is named.
  if (d.jieqi) line += `｜${d.jieqi.name} ${d.jieqi.at.replace(/ 北京时间$/, '')}交`;
  if (d.festivals.length) line += `｜${d.festivals.join('、')}`;
  if (d.moon) line += `｜${d.moon}`;
  if (d.note) line += `｜${d.note}`;
  return line;
}

function run(given, { now = Date.now() } = {}) {
  const args = given ?? {};
  const input = normalizeInput(args);
  const days = args.days ?? 1;
  if (!Number.isInteger(days) || days < 1 || days > MAX_DAYS) {
    throw new ToolInputError(`days 须是 1–${MAX_DAYS} 的整数`);
  }
  const first = dayNo(input.date.year, input.date.month, input.date.day);
  if (ymdOf(first + days - 1).y > YEAR_MAX) throw new ToolInputError(`连查不能越过 ${YEAR_MAX} 年末`);
  const list = [];
  for (let i = 0; i < days; i++) list.push(dayData(first + i));

  let data;
  let summary;
  if (days === 1) {
    const d = list[0];
    data = d;
    const lines = [dayLine(d)];
    if (d.nextJieqi) lines.push(`下一节气：${d.nextJieqi.name}，${d.nextJieqi.at}（${d.nextJieqi.daysLater} 日后）`);
    lines.push('农历年（生肖）以正月初一换，干支年以立春换。');
    summary = lines.join('\n');
  } else {
    data = { from: list[0].date, to: list[list.length - 1].date, days: list };
    summary = list.map(dayLine).join('\n');
  }
  return {
    data,
    summary,
    html: monthHtml(first, bjDay(now)),
    link: { art: 'ganzhili', query: linkQuery(input) },
  };
}

export const TOOLS = [
  {
    name: 'ganzhili_ri',
    title: '干支历法查日',
    description:
      '干支历法与农历查日（万年历、老黄历、节气表、Chinese lunar calendar / Ganzhi calendar）。' +
      '用于「今天农历几号」「某天是什么干支日」「哪天立春、冬至、交什么节气」「某年春节是哪天」「这年有没有闰月」「某天冲什么生肖、建除值什么」「生日对应的农历」「某天出生属什么生肖」之类问题；生于春节与立春之间的，农历年与干支年属相各说各的。' +
      '查某一公历日的农历（真算朔望与闰月）、干支年月日、节气交接时刻、节日、建除十二值、冲煞、朔望。' +
      '干支年以立春换、干支月以十二节换，与农历年以春节换不同，春节与立春之间的日子两者各说各的。' +
      '可一次连查多日（days，最多 62 日），用于找节气、看一段日子的干支。日期按中国历法之钟（北京时间）论。' +
      '不给 date 即按 tz 取用户所在地今日；tz 未给时按北京时间。',
    inputSchema: {
      type: 'object',
      properties: {
        date: {
          type: 'string',
          description: '公历日期 YYYY-MM-DD，可查公元 1–3000 年；1582-10-15 以前按儒略历写。不给即用户所在地今日（按 tz）',
        },
        tz: {
          type: ['integer', 'string'],
          description: '用户所在地时区，相对 UTC 的分钟数（东为正），如北京 480、柏林冬令 60；也可写 +01:00。默认 480；只在不给 date、取今日时用',
        },
        days: { type: 'integer', minimum: 1, maximum: MAX_DAYS, description: '自 date 起连查几日，默认 1' },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体',
        },
      },
      required: [],
      additionalProperties: false,
    },
    now: { key: 'date', kind: 'date' },
    run,
  },
];
