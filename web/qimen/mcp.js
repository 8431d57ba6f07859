// The Qi Men AI tool: its declaration and `run`, built from the link reader
// and the views, so that the chart an assistant describes is the chart its
// deep link opens. No page loads this module; the service collects TOOLS.

import { clockDate, formatClock, tzLabel } from '../shared/chart-link.js';
import { GONG, STAR, MEN, YUAN, LAYOUT, paipan } from './qimen.js';
import { SHI, wen, gongReading } from './duan.js';
import { normalizeInput, linkQuery } from './link.js';
import { panHtml, LEGEND, starLabel } from './view.js';

/** The plate of a normalised input, on the clock of its place. */
export function chartOf(input) {
  return paipan(clockDate(input.clock), input.tz, { jia: input.jia, ding: input.ding, pan: input.pan });
}

const gongName = (g) => `${GONG[g].gua}${g}宫`;
const branchAt = ({ zhi, gong }) => `${zhi}（${GONG[gong].gua}宫）`;

function styleOf(plate) {
  return `${plate.jia}家${plate.jia === '时' ? `·${plate.ding}` : ''}·${plate.pan}盘`;
}

/** One palace's record for the tool's data. */
export function gongData(plate, g) {
  const { dir, wx } = GONG[g];
  const out = { gong: g, name: gongName(g), dir, wx, diPan: plate.di[g] };
  if (!plate.tian[g]) return out;
  const r = gongReading(plate, g);
  out.tianPan = plate.tian[g].gan.join('');
  out.star = starLabel(plate, g);
  out.starState = r.star.state;
  out.men = r.men.name;
  out.menState = r.men.state;
  out.menGong = r.men.gong.name;
  out.shen = r.shen.name;
  if (r.kong) out.kong = true;
  if (r.ma) out.ma = true;
  if (r.marks.length) out.ge = r.marks.map((m) => `${m.name}（${m.ji}）`);
  out.keying = r.keying.map((k) => `${k.tian}加${k.di}：${k.name}（${k.ji}）`);
  return out;
}

function dataOf(input, plate, reading) {
  const data = {
    time: formatClock(input.clock),
    tz: tzLabel(input.tz),
    style: styleOf(plate),
    ju: `${plate.yang ? '阳遁' : '阴遁'}${plate.ju}局`,
    jieqi: plate.term.name,
    yuan: YUAN[plate.yuan],
  };
  if (plate.run) data.zhirun = '闰局';
  data.day = plate.dayName;
  data.hour = plate.hourName;
  if (plate.jia !== '时') data.pillar = plate.pillarName;
  data.xunShou = `${plate.xunName}（遁${plate.xunYi}）`;
  data.zhiFu = STAR[plate.zhiFu].name;
  data.zhiShi = MEN[plate.zhiShi].name;
  data.kong = plate.kong.map(branchAt);
  data.ma = branchAt(plate.ma);
  data.whole = plate.marks.whole.map((m) => `${m.name}：${m.say}`);
  data.gongs = LAYOUT.map((g) => gongData(plate, g));
  if (reading) {
    data.wen = {
      shi: reading.shi.key,
      verdict: reading.verdict,
      yong: reading.yong.map((u) => ({
        name: u.name,
        why: u.why,
        gong: gongName(u.gong),
        verdict: u.verdict,
        factors: u.factors.map((f) => f.say),
      })),
      extra: reading.extra.map((f) => f.say),
    };
  }
  return data;
}

function summaryOf(data) {
  const lines = [
    `${data.time}（${data.tz}），${data.style}：${data.ju}，${data.jieqi}${data.yuan}${data.zhirun ? '（闰）' : ''}；${data.day}日 ${data.hour}时`,
    `旬首${data.xunShou}，值符${data.zhiFu}，值使${data.zhiShi}；空亡${data.kong.join('、')}，驿马${data.ma}`,
  ];
  for (const p of data.gongs) {
    if (!p.star) {
      lines.push(`${p.name}：地${p.diPan}`);
      continue;
    }
    let line = `${p.name}（${p.dir}）：${p.shen}　${p.star}${p.starState}　${p.men}${p.menState}·${p.menGong}　天${p.tianPan}/地${p.diPan}`;
    if (p.kong) line += '　空';
    if (p.ma) line += '　马';
    if (p.ge) line += `　${p.ge.join('、')}`;
    lines.push(line);
  }
  lines.push(...data.whole);
  if (data.wen) {
    lines.push(`问${data.wen.shi}：总断${data.wen.verdict}`);
    for (const u of data.wen.yong) lines.push(`用神${u.name}（${u.why}）落${u.gong}，${u.verdict}：${u.factors.join('；')}`);
    lines.push(...data.wen.extra);
  }
  return lines.join('\n');
}

/** The chart an AI host embeds: the board as the page draws it, read for the subject or 谋事. */
export function viewOf(input, plate = chartOf(input)) {
  const reading = wen(plate, input.shi ?? '谋事');
  return `<section class="pan"><div class="pan__grid">${panHtml(plate, reading, reading.yong[0].gong)}</div>`
    + `<p class="pan__legend">${LEGEND}</p></section>`;
}

function run(args) {
  const input = normalizeInput(args ?? {});
  const plate = chartOf(input);
  const data = dataOf(input, plate, input.shi ? wen(plate, input.shi) : null);
  return {
    data,
    summary: summaryOf(data),
    html: viewOf(input, plate),
    link: { art: 'qimen', query: linkQuery(input) },
  };
}

export const TOOLS = [
  {
    name: 'qimen_paipan',
    title: '奇门遁甲排盘',
    description: [
      '奇门遁甲（奇门排盘、时家奇门、Qi Men Dun Jia）。',
      '用于「排一个奇门盘」「用奇门看某事：求财、工作、考试、官司、感情、疾病、出行、找东西」「九宫的八门九星八神」「值符值使、格局吉凶」「哪个方位好」之类问题；问事多以提问此刻起局。',
      '奇门遁甲排盘：时家（默认）、日家、月家、年家；拆补（默认）或置闰定局；转盘（默认）或飞盘。',
      '返回阴阳遁几局、节气与元、值符值使、旬首旬空驿马，九宫各宫的天盘地盘干、九星、八门、八神及其旺衰、门迫、十干克应、格局（伏吟反吟、三遁、击刑入墓等）。',
      '给 shi（问事：谋事、求财、事业、考试、官司、婚恋、疾病、出行、寻物）则另取用神、逐一评宫、给一句总断。',
      '按起局地当地钟表时间起盘（不折北京时间）；tz 为该地相对 UTC 的分钟数，默认 480，节气交接要用它。',
      '不给 time 即按 tz 取用户所在地此刻；tz 未给时按北京时间。',
    ].join(''),
    inputSchema: {
      type: 'object',
      properties: {
        time: { type: 'string', description: '起局时刻 YYYY-MM-DDTHH:mm，起局地钟表上的时间。不给即取用户所在地此刻（按 tz）' },
        tz: {
          type: ['integer', 'string'],
          description: '起局地（多即用户所在地）时区，相对 UTC 的分钟数（东为正），如北京 480、柏林冬令 60；也可写 +01:00。默认 480',
        },
        jia: { type: 'string', enum: ['时', '日', '月', '年'], description: '时家、日家、月家、年家，默认时家' },
        ding: { type: 'string', enum: ['拆补', '置闰'], description: '时家定局法，默认拆补' },
        pan: { type: 'string', enum: ['转', '飞'], description: '转盘或飞盘，默认转盘' },
        shi: { type: 'string', enum: SHI.map((s) => s.key), description: '所问何事；不给则只排盘' },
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
