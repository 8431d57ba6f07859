// The Four Pillars tools for AI assistants: a chart from a birth or typed
// pillars, and the pinned-character day and hour search. Built from the link
// reader and the page's views, so the chart a model describes is the chart its
// link opens. Facts only, no readings. No page loads this module; the service
// collects TOOLS.

import { GAN, ZHI, GAN_YY, jiaziIndex } from '../shared/ganzhi.js';
import { civilAt, civilDayNo, civilOfClock, farNotes } from '../shared/calendar.js';
import {
  ToolInputError, clockDate, clockOf, formatClock, formatDate, parseDate, parseLang, parseTz,
} from '../shared/chart-link.js';
import { YEAR_MIN, YEAR_MAX, PILLARS, paipan, pillarsOf, relationsOf, shishen } from './bazi.js';
import { dayun, dayunOrder, stepOfYear, liunian } from './dayun.js';
import { search, impossible } from './search.js';
import { between, XC_OPTS, HE_SIDE } from './xingchong.js';
import { tzSay } from './tz.js';
import { normalizeInput, linkQuery } from './link.js';
import { benZi, gridHtml, flowOf, nameOf } from './view.js';
import { esc } from '../shared/html.js';

const absent = (v) => v === undefined || v === null || v === '';
const sexGiven = (sex) => sex === 0 || sex === 1;
const gz = (p) => p.gan + p.zhi;
const pad2 = (n) => String(n).padStart(2, '0');

const SEX_WORDS = { 1: '乾造（男）', 0: '坤造（女）' };
const sexWords = (sex) => SEX_WORDS[sex] ?? '性别未提供';
const SEX_SHORT = { 1: '乾造', 0: '坤造' };

/** "子时（23–1 点）", "丑时（1–3 点）"; the search's own wording of 子 differs. */
export function shichenWords(i, { ziOfDay = false } = {}) {
  if (i === 0) return ziOfDay ? '子时（前一日 23 点至 1 点）' : '子时（23–1 点）';
  return `${ZHI[i]}时（${2 * i - 1}–${2 * i + 1} 点）`;
}

// ---------------------------------------------------------------- bazi_paipan

function pillarData(p) {
  return {
    zhu: p.label,
    ganzhi: gz(p),
    gan: { zi: p.gan, wuxing: p.ganWx, shishen: p.zhu },
    zhi: {
      zi: p.zhi,
      wuxing: p.zhiWx,
      canggan: p.cang.map((c) => ({ gan: c.gan, wuxing: c.wx, shishen: c.shishen })),
    },
    xingyun: p.xingyun,
    zizuo: p.zizuo,
    nayin: p.nayin,
    kongwang: [...p.kong],
    shensha: [...p.shensha],
  };
}

// Relations with the pillars taking part named; `labelOf` maps a column index.
function relItems(list, labelOf, withSide) {
  return list.map((r) => {
    const item = { kind: r.kind, text: r.text };
    if (withSide) item.side = HE_SIDE[r.kind] ? '合会' : '刑冲';
    item.at = r.at.map(labelOf);
    return item;
  });
}

const relLine = (list) => (list.length ? list.map((r) => `${r.text}（${r.at.join('、')}）`).join('；') : '无');

// Births of typed pillars among living people's years, on Beijing time.
function birthsOf(jiazi, sex) {
  const pins = {};
  jiazi.forEach((j, i) => {
    pins[`${i}g`] = GAN[j % 10];
    pins[`${i}z`] = ZHI[j % 12];
  });
  const found = search(pins, { from: clockDate({ year: 1900, month: 1, day: 1 }), years: 201, limit: 12, tz: 480, sex });
  return found.results.map((hit) => {
    const face = clockOf(hit.when);
    const b = {
      date: formatDate(face),
      shichen: shichenWords(hit.shiIndex),
      time: formatClock({ ...face, minute: 0 }),
    };
    if (sexGiven(sex)) {
      const { years, months } = dayun(hit.when, 480, sex).start;
      b.qiyun = `${years} 年 ${months} 个月起运`;
    }
    return b;
  });
}

function flowYearOf(year, dm, luck, sex, isBirth, natal) {
  const jiazi = liunian(year);
  let dy;
  let stepJ = null;
  if (!sexGiven(sex)) dy = { status: '性别未提供，该年所在大运待补' };
  else if (!isBirth) dy = { status: '未给生辰，无法确定该年所在大运' };
  else {
    const idx = stepOfYear(luck, year);
    const step = idx >= 0 ? luck.steps[idx] : null;
    if (!step) dy = { status: year < luck.birthYear ? '尚未出生' : '超出所排十步大运范围' };
    else if (step.jiazi === null) dy = { status: '童限（尚未起运）', from: step.from, to: step.to };
    else {
      stepJ = step.jiazi;
      dy = { status: '大运', ganzhi: nameOf(step.jiazi), from: step.from, to: step.to };
    }
  }
  const ln = { gan: GAN[jiazi % 10], zhi: ZHI[jiazi % 12] };
  const rel = between(natal, [ln], XC_OPTS).cross;
  return {
    liuNian: {
      year,
      ganzhi: nameOf(jiazi),
      shishen: shishen(dm, jiazi % 10),
      dayun: dy,
      relations: relItems(rel, (k) => (k < 4 ? PILLARS[k] : '流年'), false),
    },
    jiazi,
    stepJ,
  };
}

function chartOf(input) {
  const { sex } = input;
  if (input.type === 'birth') {
    const when = clockDate(input.clock);
    const chart = paipan(when, sex, input.tz);
    const luck = sexGiven(sex) ? dayun(when, input.tz, sex) : null;
    const at = civilAt(chart.nextJie.ms, input.tz);
    const jieling = {
      jie: chart.jie.name,
      next: chart.nextJie.name,
      nextAt: formatClock({ year: at.y, month: at.m, day: at.d, hour: at.h, minute: at.mi }),
    };
    const { year, month, day } = input.clock;
    const notes = farNotes(year, civilDayNo(year, month, day));
    return { pillars: chart.pillars, ganRel: chart.ganRel, zhiRel: chart.zhiRel, luck, jieling, notes };
  }
  const jiazi = input.pillars.map((t) => jiaziIndex(GAN.indexOf(t[0]), ZHI.indexOf(t[1])));
  const pillars = pillarsOf(jiazi, sex);
  const { ganRel, zhiRel } = relationsOf(pillars);
  const luck = sexGiven(sex) ? dayunOrder(jiazi[0], jiazi[1], sex) : null;
  return { pillars, ganRel, zhiRel, luck, births: birthsOf(jiazi, sex), notes: [] };
}

function xingChongOf(natal, extras) {
  const rel = between(natal, extras, XC_OPTS);
  const out = { benMing: relItems(rel.a, (k) => PILLARS[k], true) };
  if (extras.length) {
    out.yunSui = extras.map((c) => c.label + gz(c));
    out.benMingYunSui = relItems(rel.cross, (k) => (k < 4 ? PILLARS[k] : extras[k - 4].label), true);
    out.yunSuiZhiNei = relItems(rel.b, (k) => extras[k].label, true);
  }
  return out;
}

function dayunData(luck) {
  if (!luck) return { status: '性别未提供，大运顺逆与起运待补', steps: [] };
  const out = { direction: luck.forward ? '顺排' : '逆排' };
  if (luck.start) {
    const { years, months, days, date } = luck.start;
    out.qiyun = `出生后 ${years} 年 ${months} 个月 ${days} 天起运`;
    out.qiyunYear = civilOfClock(date).y;
  }
  out.steps = luck.steps
    .filter((s) => s.jiazi !== null)
    .map((s) => (s.from !== null ? { ganzhi: nameOf(s.jiazi), from: s.from, to: s.to } : { ganzhi: nameOf(s.jiazi) }));
  return out;
}

function paipanSummary(data, input, c) {
  const lines = [];
  const P = data.pillars;
  lines.push(`八字：${data.bazi} · ${data.input.sex}`);
  lines.push(`日主：${data.riZhu.gan}${data.riZhu.wuxing}（${data.riZhu.yinyang}）；年柱纳音 ${P[0].nayin}`);
  P.forEach((p, i) => {
    let line = `${p.zhu} ${p.ganzhi}：${i === 2 ? '日主' : `天干${p.gan.shishen}`}，藏干 `;
    line += p.zhi.canggan.map((h) => h.gan + h.shishen).join('、');
    line += `，${p.xingyun}，${p.nayin}`;
    if (p.shensha.length) line += `，${p.shensha.join('、')}`;
    lines.push(line);
  });
  lines.push(`天干：${data.ganRelations.join('、') || '无'}；地支：${data.zhiRelations.join('、') || '无'}`);
  const xc = data.xingChong;
  lines.push(`刑冲速查 · 本命之内：${relLine(xc.benMing)}`);
  if (xc.yunSui) {
    const labels = xc.yunSui.map((t) => t.slice(0, 2));
    lines.push(`刑冲速查 · 本命与运岁（${labels.join('、')}）：${relLine(xc.benMingYunSui)}；运岁之内：${relLine(xc.yunSuiZhiNei)}`);
  }
  if (data.jieling) {
    const j = data.jieling;
    lines.push(`节令：生于${j.jie}后，下一节${j.next}在 ${j.nextAt}`);
  }
  if (c.luck) {
    const d = data.dayun;
    const steps = d.steps.map((s) => (s.from !== undefined ? `${s.ganzhi}(${s.from})` : s.ganzhi)).join(' ');
    lines.push(`大运（${d.direction}${d.qiyun ? `，${d.qiyun}` : ''}）：${steps}`);
  }
  if (data.liuNian) {
    const n = data.liuNian;
    let line = `${n.year} ${n.ganzhi}流年（天干对日主为${n.shishen}）：${n.dayun.status}`;
    if (n.dayun.ganzhi) line += ` ${n.dayun.ganzhi}`;
    if (n.dayun.from !== undefined) line += `（${n.dayun.from}–${n.dayun.to}）`;
    line += `；与原局：${n.relations.length ? relLine(n.relations) : '无刑冲合害关系'}`;
    lines.push(line);
  }
  if (input.type === 'pillars') {
    if (data.births.length) {
      const list = data.births.map((b) => `${b.date} ${b.shichen}${b.qiyun ? `，${b.qiyun}` : ''}`).join('；');
      const tail = sexGiven(input.sex) ? '大运何年交，看是其中哪一个。' : '性别未提供，起运岁数待补。';
      lines.push(`未给生辰。1900–2100 年合此八字的生辰（北京时间）：${list}。${tail}`);
    } else {
      lines.push(`未给生辰，1900–2100 年间无合此八字之日；${sexGiven(input.sex) ? '大运只知次第' : '性别未提供，大运待补'}。`);
    }
  }
  if (c.notes.length) lines.push(`远年：${c.notes.join('；')}`);
  if (!sexGiven(input.sex)) {
    lines.push('性别尚未提供；四柱已排出，乾坤、大运顺逆与起运、勾绞煞与元辰待补充性别后重排。');
  }
  return lines.join('\n');
}

// Flow columns of the embedded chart: only the luck pillar and the flow year,
// the two the service can know without the viewer's clock.
function flowCols(input, c, flow, nowMs) {
  if (!c.luck) return flow ? [{ label: '流年', jiazi: flow.jiazi, sub: String(input.year) }] : [];
  if (!flow) {
    const f = flowOf(c.luck, null, input.sex, nowMs, input.type === 'birth' ? input.tz : 480);
    return f.cols.slice(0, 2);
  }
  const idx = stepOfYear(c.luck, input.year);
  const step = idx >= 0 ? c.luck.steps[idx] : null;
  const luckCol = !step
    ? { label: '大运', jiazi: null, sub: '' }
    : { label: '大运', jiazi: step.jiazi, sub: step.jiazi === null ? '童限' : String(step.from) };
  return [luckCol, { label: '流年', jiazi: flow.jiazi, sub: String(input.year) }];
}

function paipanHtml(input, c, flow, nowMs) {
  const birth = input.type === 'birth'
    ? `${formatClock(input.clock).replace('T', ' ')} · ${tzSay(input.tz)}`
    : '径输八字';
  const line = `${birth} · ${SEX_SHORT[input.sex] ?? '性别未提供'}`;
  const cols = flowCols(input, c, flow, nowMs);
  const full = pillarsOf(c.pillars.map((p) => p.jiazi), input.sex, cols.map((x) => ({ label: x.label, jiazi: x.jiazi ?? 0 })));
  cols.forEach((x, i) => {
    full[4 + i].sub = x.sub;
    if (x.jiazi === null) full[4 + i].empty = true;
  });
  return `<div class="rule"><h2>本命</h2><span>${esc(line)}</span></div>`
    + `<div class="grid grid--flow" style="--cols:${full.length}">${gridHtml(full, benZi)}</div>`;
}

function runPaipan(args, nowMs = Date.now()) {
  const input = normalizeInput(args ?? {});
  parseLang(args?.lang);
  const c = chartOf(input);
  const natal = c.pillars;
  const dm = natal[2].ganIdx;
  const flow = input.year !== undefined ? flowYearOf(input.year, dm, c.luck, input.sex, input.type === 'birth', natal) : null;

  const extras = [];
  if (flow) {
    if (flow.stepJ !== null) extras.push({ label: '大运', gan: GAN[flow.stepJ % 10], zhi: ZHI[flow.stepJ % 12] });
    extras.push({ label: '流年', gan: GAN[flow.jiazi % 10], zhi: ZHI[flow.jiazi % 12] });
  }

  const data = { art: 'bazi' };
  if (!sexGiven(input.sex)) {
    data.missingFields = ['sex'];
    data.pending = ['乾坤', '大运顺逆与起运', '勾绞煞与元辰'];
  }
  data.input = input.type === 'birth'
    ? { time: formatClock(input.clock), tz: input.tz, tzName: tzSay(input.tz), sex: sexWords(input.sex) }
    : { pillars: input.pillars.join(' '), sex: sexWords(input.sex) };
  if (flow) data.liuNian = flow.liuNian;
  data.bazi = natal.map(gz).join(' ');
  data.riZhu = { gan: GAN[dm], wuxing: natal[2].ganWx, yinyang: GAN_YY[dm] === 1 ? '阳' : '阴' };
  data.pillars = natal.map(pillarData);
  data.ganRelations = [...c.ganRel];
  data.zhiRelations = [...c.zhiRel];
  data.xingChong = xingChongOf(natal, extras);
  if (c.jieling) data.jieling = c.jieling;
  if (c.births) data.births = c.births;
  if (c.notes.length) data.note = c.notes.join('；');
  data.dayun = dayunData(c.luck);

  return {
    data,
    summary: paipanSummary(data, input, c),
    html: paipanHtml(input, c, flow, nowMs),
    link: { art: 'bazi', query: linkQuery(input) },
  };
}

// ---------------------------------------------------------------- bazi_dingzi

const PIN_KEYS = ['nian', 'yue', 'ri', 'shi'];

function pinsOf(args) {
  const pins = {};
  PIN_KEYS.forEach((key, p) => {
    const v = args[key];
    if (absent(v) || String(v).trim() === '') return;
    const chars = [...String(v)];
    const stems = chars.filter((ch) => GAN.includes(ch));
    const branches = chars.filter((ch) => ZHI.includes(ch));
    if ((!stems.length && !branches.length) || stems.length > 1 || branches.length > 1) {
      throw new ToolInputError(`${PILLARS[p]}「${v}」认不出：写一个干支如「甲子」，或单一个天干「甲」、单一个地支「子」`);
    }
    if (stems.length) pins[`${p}g`] = stems[0];
    if (branches.length) pins[`${p}z`] = branches[0];
  });
  if (!Object.keys(pins).length) throw new ToolInputError('nian、yue、ri、shi 至少钉一柱的干或支');
  const conflict = impossible(pins);
  if (conflict) throw new ToolInputError(conflict);
  return pins;
}

/** 年柱甲辰、日干丁、时支午: the pins in pillar order. */
export function pinWords(pins) {
  const out = [];
  for (let p = 0; p < 4; p++) {
    const g = pins[`${p}g`];
    const z = pins[`${p}z`];
    if (g && z) out.push(`${PILLARS[p]}${g}${z}`);
    else if (g) out.push(`${PILLARS[p][0]}干${g}`);
    else if (z) out.push(`${PILLARS[p][0]}支${z}`);
  }
  return out.join('、');
}

const dayNoOf = (c) => civilDayNo(c.year, c.month, c.day);
const shortShichen = (w) => w.replace(/（[^）]*）$/, '');

function runDingzi(args = {}) {
  args = args ?? {};
  parseLang(args.lang);
  if (absent(args.from) || String(args.from).trim() === '') throw new ToolInputError('须给 from 起始日期 YYYY-MM-DD');
  const pins = pinsOf(args);
  const tz = parseTz(args.tz);
  const from = parseDate(args.from);
  const to = absent(args.to) ? { year: 2100, month: 12, day: 31 } : parseDate(args.to);
  let limit = 30;
  if (Object.hasOwn(args, 'limit') && args.limit !== undefined) {
    limit = args.limit;
    if (typeof limit !== 'number' || !Number.isInteger(limit) || limit < 1 || limit > 200) {
      throw new ToolInputError('limit 须是 1–200 的整数（列几日）');
    }
  }

  const toNo = dayNoOf(to);
  const dir = toNo >= dayNoOf(from) ? 1 : -1;
  const start = clockDate({ ...from, hour: dir > 0 ? 0 : 22, minute: 0 });
  const { results } = search(pins, {
    from: start, dir, tz, sex: null,
    years: Math.abs(to.year - from.year) + 1,
    limit: (limit + 1) * 12,
  });

  const groups = [];
  let first = null;
  for (const hit of results) {
    const face = clockOf(hit.when);
    const n = dayNoOf(face);
    if (dir > 0 ? n > toNo : n < toNo) break;
    const [Y, M, D, H] = hit.chart.pillars;
    const date = formatDate(face);
    const time = `${date}T${pad2(face.hour)}:00`;
    first ??= { hit, time };
    let g = groups[groups.length - 1];
    if (!g || g.date !== date || g.nian !== gz(Y) || g.yue !== gz(M) || g.ri !== gz(D)) {
      g = { date, nian: gz(Y), yue: gz(M), ri: gz(D), shi: [] };
      groups.push(g);
    }
    g.shi.push({ ganzhi: gz(H), shichen: shichenWords(hit.shiIndex, { ziOfDay: true }), time, i: hit.shiIndex });
  }
  const more = groups.length > limit;
  const matches = groups.slice(0, limit).map((g) => ({
    ...g,
    shi: [...g.shi].sort((a, b) => a.i - b.i).map(({ ganzhi, shichen, time }) => ({ ganzhi, shichen, time })),
  }));

  const pinText = pinWords(pins);
  const data = {
    art: 'bazi',
    pins: pinText,
    range: { from: formatDate(from), to: formatDate(to), direction: dir > 0 ? '往后' : '往前', tz, tzName: tzSay(tz) },
    days: matches.length,
    matches,
    more,
  };
  if (more) data.nextFrom = groups[limit].date;

  const lines = [
    `定字寻时：${pinText}；${data.range.from} ${dir > 0 ? '起往后' : '起往前'}至 ${data.range.to}（${tzSay(tz)}）`,
  ];
  if (matches.length) {
    lines.push(`合者 ${matches.length} 日${more ? `（只列前 ${matches.length} 日，其后还有，下一处在 ${data.nextFrom}）` : '，期间已尽'}：`);
    for (const g of matches) {
      const all = g.shi.length === 12 ? '十二时辰皆合，' : '';
      const hours = g.shi.map((s) => `${s.ganzhi}（${shortShichen(s.shichen)}）`).join(' ');
      lines.push(`${g.date} ${g.nian}年 ${g.yue}月 ${g.ri}日：${all}${hours}`);
    }
  } else {
    lines.push('所给期间无合者。');
  }

  let html;
  let query = '';
  if (!first) {
    html = `<div class="rule"><h2>定字</h2><span>${esc(`${pinText} · 所给期间无合者`)}</span></div>`;
  } else {
    const lit = (pil, i, part) => {
      const cell = benZi(pil, i, part);
      return pins[`${i}${part}`] ? cell.replace('class="zi zi--still"', 'class="zi zi--still is-lit"') : cell;
    };
    const head = `${pinText} · 首个合者 ${first.time.replace('T', ' ')} · ${tzSay(tz)}`;
    html = `<div class="rule"><h2>定字</h2><span>${esc(head)}</span></div>`
      + `<div class="grid" style="--cols:4">${gridHtml(pillarsOf(first.hit.chart.pillars.map((p) => p.jiazi), null), lit)}</div>`;
    query = linkQuery(normalizeInput({ time: first.time, tz }));
  }

  return { data, summary: lines.join('\n'), html, link: { art: 'bazi', query } };
}

// ---------------------------------------------------------------- declarations

const TZ_PROP = {
  type: ['integer', 'string'],
  description: '出生地时区，相对 UTC 的分钟数（东为正），如 480；也可写 +08:00。默认 480',
};

export const TOOLS = [
  {
    name: 'bazi_paipan',
    title: '八字排盘 · 生辰起盘与四柱反查',
    description: [
      '八字排盘（四柱命理、Four Pillars / BaZi）：按公历生辰排四柱命盘，或由已知的八字直接列盘。',
      '用于「排八字」「五行缺什么」「日主强弱」「十神格局」「几岁起运、哪年交运」「这个八字是哪天生的」「今年的大运流年」之类问题。',
      '生辰写作 time，如「2000年1月1日1点」即 2000-01-01T01:00；sex 可不给，此时先排四柱，乾坤、大运顺逆与起运、勾绞煞与元辰待补。',
      '返回四柱干支、天干十神、地支藏干及其十神、星运与自坐（十二长生）、纳音、空亡、神煞、天干与地支关系、节令与大运。',
      '刑冲速查列伏吟、天克地冲、天合地合、干合干冲、三会三合、四库、三刑、六合半合拱合、冲刑害，分合会、刑冲两边，注明所涉之柱；给 year 时另列本命与大运流年之间、运岁之内者。',
      '年柱月柱以立春与各节换，节气时刻按天文算法求得，精确到秒。',
      '径给八字时另列 1900–2100 年（北京时间）合此八字的生辰及其起运岁数。',
      'time 为出生地钟表上的时间，不必折成北京时间；tz 为出生地相对 UTC 的分钟数，默认 480。',
      '给 year 则加排该年流年：干支、天干对日主的十神、所在大运及与原局的刑冲合害；径给八字而无生辰时，定不了何年交运。',
      '只排盘，不下断语。',
    ].join(''),
    inputSchema: {
      type: 'object',
      properties: {
        time: {
          type: 'string',
          description: '出生地钟面时间，YYYY-MM-DDTHH:mm，如「2000年1月1日1点」写为 2000-01-01T01:00。可排公元 1–3000 年；1582-10-15 以前按儒略历写（史书年表的公历日期即此）。与 pillars 二选一',
        },
        tz: TZ_PROP,
        sex: {
          type: 'string',
          enum: ['m', 'f'],
          description: '可选：乾造 m（男）、坤造 f（女）。未提供也可先排四柱，性别相关信息待补；补齐后重调可得完整大运与神煞',
        },
        pillars: {
          type: 'string',
          description: '已知八字、不知生辰时径给八字，如「庚午 辛巳 庚辰 庚辰」或「庚午辛巳庚辰庚辰」；结果另列 1900–2100 年合此八字的生辰',
        },
        year: {
          type: 'integer',
          minimum: YEAR_MIN,
          maximum: YEAR_MAX,
          description: '所看流年的公历年（以立春换年），如 2026；不给则只排本命与大运',
        },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体',
        },
      },
      required: [],
      additionalProperties: false,
    },
    run: runPaipan,
  },
  {
    name: 'bazi_dingzi',
    title: '八字定字寻时 · 按干支找日子时辰',
    description: [
      '八字定字寻时：钉住四柱中任意的天干或地支，按真实节气逐日、逐时辰推算，列出一段日期内所有合者的日子与时辰及其完整四柱。',
      '用于「哪些日子是甲子日」「下一个庚申日在哪天」「月柱日柱同为某某的日期」「只记得八字里几个字，反推生日」之类问题。',
      '钉法：一柱写干支如「甲子」，或只写天干「甲」、只写地支「子」；不钉的柱留空。年柱月柱以立春与各节换，交节之日逐时辰重算。',
      'from、to 写 YYYY-MM-DD，公元 1–3000 年，1582-10-15 以前按儒略历；to 早于 from 则往前找；from 缺省为用户所在地今日，to 缺省至 2100 年底。',
      '结果按日列出：日期，年、月、日柱，与合者的时辰（时柱、时辰名、代表时刻）；子时是该日 00:00 所在的时辰，自前一晚 23 点起即属该日。',
      '最多列 limit 日（默认 30），其后还有时注明，并给出下一处的日期。',
      'tz 只决定交节落在哪个时辰（默认 480）。只找日子，不下断语。',
    ].join(''),
    inputSchema: {
      type: 'object',
      properties: {
        nian: { type: 'string', description: '年柱所钉：干支「甲辰」，或单干「甲」、单支「辰」；不钉则不填' },
        yue: { type: 'string', description: '月柱所钉，写法同上' },
        ri: { type: 'string', description: '日柱所钉，写法同上，如「甲子」' },
        shi: { type: 'string', description: '时柱所钉，写法同上，如「午」' },
        from: { type: 'string', description: '起始日期 YYYY-MM-DD；缺省为用户所在地今日' },
        to: { type: 'string', description: '截止日期 YYYY-MM-DD；早于 from 则往前找；缺省至 2100-12-31' },
        limit: { type: 'integer', minimum: 1, maximum: 200, description: '最多列几日，默认 30' },
        tz: {
          type: ['integer', 'string'],
          description: '所在地时区，相对 UTC 的分钟数（东为正），如 480；也可写 +08:00。默认 480',
        },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant',
        },
      },
      required: [],
      additionalProperties: false,
    },
    now: { key: 'from', kind: 'date' },
    run: runDingzi,
  },
];
