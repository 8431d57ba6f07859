// The six-line AI tool `liuyao_paigua`. Without lines it tosses the coins
// itself from a cryptographic source and says so. No page loads this module;
// the service collects TOOLS.

import { clockDate, formatClock, tzLabel } from '../shared/chart-link.js';
import { ZHI } from '../shared/ganzhi.js';
import { paipan, LINE_NAMES } from './liuyao.js';
import { normalizeInput, linkQuery } from './link.js';
import { POS, boardHtml } from './view.js';

const METHOD = '服务端代掷（三枚铜钱六回，密码学随机源）';

export function chartOf(input) {
  return paipan(input.values, clockDate(input.clock), input.tz);
}

function cryptoByte() {
  const b = new Uint8Array(1);
  globalThis.crypto.getRandomValues(b);
  return b[0];
}

const na = (r) => `${r.gan}${ZHI[r.zhi]}${r.wx}`;
const absent = (v) => v === undefined || v === null || v === '';

function run(args = {}, options = {}) {
  const random = options.random ?? cryptoByte;
  const a = args ?? {};
  const tossed = absent(a.lines);
  let lines = a.lines;
  if (tossed) {
    lines = '';
    for (let i = 0; i < 6; i++) {
      const b = random();
      lines += String(6 + (b & 1) + ((b >> 1) & 1) + ((b >> 2) & 1));
    }
  }
  const input = normalizeInput({ ...a, lines });
  const chart = chartOf(input);
  const moving = chart.moving.length > 0;
  const p = chart.palace;
  const cp = chart.changedPalace;

  const data = { lines };
  if (tossed) data.method = METHOD;
  data.time = formatClock(input.clock);
  data.tz = input.tz;
  data.tzName = tzLabel(input.tz);
  data.siZhu = { year: chart.year, month: chart.month, day: chart.day, hour: chart.hour };
  data.xunKong = chart.empty.map((z) => ZHI[z]).join('');
  data.ben = { name: chart.hex.sym, palace: `${p.name}宫（${p.wx}）${p.type}` };
  if (chart.pattern) data.ben.pattern = chart.pattern;
  if (moving) {
    data.bian = { name: chart.changed.sym, palace: `${cp.name}宫${cp.type}` };
    if (chart.changedPattern) data.bian.pattern = chart.changedPattern;
  }
  data.moving = chart.moving.map((i) => POS[i]);
  data.rows = chart.rows.map((r) => {
    const row = { yao: POS[r.i], value: `${r.value} ${LINE_NAMES[r.value]}` };
    if (r.role) row.role = r.role;
    Object.assign(row, { spirit: r.spirit, kin: r.kin, najia: na(r), season: r.season, marks: [...r.marks] });
    if (r.moving) row.bian = { kin: r.to.kin, najia: na(r.to), marks: [...r.changeMarks] };
    if (r.hidden) row.fushen = { kin: r.hidden.kin, najia: na(r.hidden) };
    return row;
  });

  const summary = [];
  if (tossed) summary.push(`${METHOD}；自初爻至上爻：${lines}。`);
  summary.push(`${data.time}（${data.tzName}）：${chart.month}月 ${chart.day}日 ${chart.hour}时，旬空${data.xunKong}`);
  summary.push(`本卦：${data.ben.name}，${data.ben.palace}${chart.pattern ? `，${chart.pattern}` : ''}`
    + (moving ? `；之卦：${chart.changed.sym}` : '；静卦'));
  for (let i = 5; i >= 0; i--) {
    const r = chart.rows[i];
    let line = `${POS[i]} ${r.spirit} ${r.kin}${na(r)}${r.role ? ` ${r.role}` : ''}${r.moving ? ' 动' : ''}`
      + `（${r.season}${r.marks.length ? `，${r.marks.join('、')}` : ''}）`;
    if (r.moving) line += ` → ${r.to.kin}${na(r.to)}${r.changeMarks.length ? `（${r.changeMarks.join('、')}）` : ''}`;
    if (r.hidden) line += ` 伏${r.hidden.kin}${na(r.hidden)}`;
    summary.push(line);
  }

  return {
    data,
    summary: summary.join('\n'),
    html: boardHtml(chart),
    link: { art: 'liuyao', query: linkQuery(input) },
  };
}

export const TOOLS = [
  {
    name: 'liuyao_paigua',
    title: '六爻纳甲装卦',
    now: { key: 'time', kind: 'clock' },
    annotations: { idempotentHint: false },
    description: '六爻（纳甲筮法、文王卦、火珠林、铜钱卦、摇卦、I Ching coin divination with Najia）。'
      + '用于「我摇了一卦帮我看看」「六爻排盘、装卦」「看世应、用神、六亲六神、动爻变爻」「这一卦月建日辰旺不旺」之类问题；不给 lines 即由服务端以密码学随机源代掷三枚铜钱六回，结果注明代掷。'
      + '六爻（纳甲筮法）装卦：给自初爻至上爻的六个数（6 老阴、7 少阳、8 少阴、9 老阳，铜钱三枚一背记 3 一字记 2 相加即得）与起卦时刻。'
      + '返回本卦变卦、所属八宫与世应、每爻纳甲干支五行、六亲、六神、动爻变出之爻（回头生克、化进退等）、伏神、旬空、月建日辰与月令旺衰、六冲六合。'
      + '只装卦，不断吉凶。time 填起卦地钟表上的时刻，tz 为该地相对 UTC 的分钟数（默认 480）。'
      + '不给 time 即按 tz 取用户所在地此刻；tz 未给时按北京时间。',
    inputSchema: {
      type: 'object',
      properties: {
        lines: { type: 'string', description: '六个数，自初爻（最下）至上爻，如「789667」。不给即由服务端以密码学随机源代掷三枚铜钱六回（结果里注明是代掷）' },
        time: { type: 'string', description: '起卦（摇卦）时刻 YYYY-MM-DDTHH:mm，起卦地钟表上的时间。不给即取用户所在地此刻（按 tz）' },
        tz: { type: ['integer', 'string'], description: '起卦地（多即用户所在地）时区，相对 UTC 的分钟数（东为正），如北京 480、柏林冬令 60；也可写 +08:00。默认 480' },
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
