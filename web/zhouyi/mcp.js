// The reader's AI tool `zhouyi_cha`: a hexagram looked up by name, number,
// trigram pair or pinyin, or a cast of six numbers read into the main and the
// changed hexagram. No page loads this module; the service collects TOOLS.

import { ToolInputError } from '../shared/chart-link.js';
import { hexByLines, hexOf, placeLabel, relatives } from './zhouyi.js';
import { normalizeInput, linkOf } from './link.js';
import { embedLeaf } from './view.js';

const MSG_CAST = 'lines 须是六位，自下而上：6 老阴、7 少阳、8 少阴、9 老阳（或 0 阴 1 阳）';

const trigram = (t) => `${t.name}（${t.nature}）`;
const brief = (h) => ({ n: h.n, name: h.name, sym: h.sym });

function placesOf(h) {
  return h.yong ? [0, 1, 2, 3, 4, 5, 6] : [0, 1, 2, 3, 4, 5];
}

function yaoData(h, i) {
  const [ci, xiaoXiang, baihua] = i === 6 ? h.yong : h.yao[i];
  return { index: i + 1, title: placeLabel(h, i), ci, xiaoXiang, baihua };
}

function hexData(h) {
  const rel = relatives(h);
  return {
    n: h.n,
    name: h.name,
    sym: h.sym,
    pinyin: h.py,
    jing: h.jing,
    upper: trigram(h.upper),
    lower: trigram(h.lower),
    guaci: h.gua,
    guaciBaihua: h.bh,
    guayi: h.yi,
    tuan: h.tuan,
    tuanBaihua: h.tb,
    daXiang: h.xiang,
    daXiangBaihua: h.xb,
    yao: placesOf(h).map((i) => yaoData(h, i)),
    cuo: brief(rel.cuo),
    zong: brief(rel.zong),
    hu: brief(rel.hu),
  };
}

/** Six numbers bottom first → {ben, moving places, bian (null when none moves)}. */
function castFrom(text) {
  const digits = String(text).replace(/[\s,，]/g, '');
  if (!/^(?:[01]{6}|[6-9]{6})$/.test(digits)) throw new ToolInputError(MSG_CAST);
  const values = [...digits].map(Number);
  const lines = values.map((v) => (v === 1 || v === 7 || v === 9 ? 1 : 0));
  const moving = values.map((v, i) => (v === 6 || v === 9 ? i : -1)).filter((i) => i >= 0);
  const ben = hexByLines(lines);
  const bian = moving.length ? hexByLines(lines.map((v, i) => (moving.includes(i) ? 1 - v : v))) : null;
  return { ben, moving, bian };
}

function runCast(text) {
  const { ben, moving, bian } = castFrom(text);
  const movingData = moving.map((i) => yaoData(ben, i));
  const data = { ben: hexData(ben), moving: movingData };
  if (bian) data.bian = hexData(bian);
  const summary = [`本卦：${ben.sym}（第${ben.n}卦）`, `卦辞：${ben.gua}（${ben.bh}）`];
  if (bian) {
    summary.push(`动爻：${movingData.map((y) => y.title).join('、')}`);
    for (const y of movingData) summary.push(`${y.title}：${y.ci}（${y.baihua}）`);
    summary.push(`变卦：${bian.sym}（第${bian.n}卦）`, `变卦卦辞：${bian.gua}（${bian.bh}）`);
  } else {
    summary.push('六爻皆静，无变卦。');
  }
  summary.push(`大象：${ben.xiang}`);
  const input = { n: ben.n, yao: moving.length === 1 ? moving[0] : null };
  return {
    data,
    summary: summary.join('\n'),
    html: embedLeaf(ben, { marks: moving }),
    link: { art: 'zhouyi', ...linkOf(input) },
  };
}

function runLookup(args) {
  const input = normalizeInput(args);
  const hex = hexOf(input.n);
  const h = hexData(hex);
  const data = { ...h };
  const summary = [
    `${h.sym}（第${h.n}卦，${h.jing}；上${h.upper}下${h.lower}）`,
    `卦辞：${h.guaci}`,
    `白话：${h.guaciBaihua}`,
    `卦义：${h.guayi}`,
    `彖曰：${h.tuan}`,
    `象曰：${h.daXiang}`,
  ];
  if (input.yao !== null) {
    const y = h.yao[input.yao];
    data.focus = y;
    summary.push(`${y.title}：${y.ci}`, `小象：${y.xiaoXiang}`, `白话：${y.baihua}`);
  } else {
    for (const y of h.yao) summary.push(`${y.title}：${y.ci}`);
  }
  summary.push(`错卦${h.cuo.name}、综卦${h.zong.name}、互卦${h.hu.name}`);
  return {
    data,
    summary: summary.join('\n'),
    html: embedLeaf(hex, { marks: input.yao === null ? [] : [input.yao] }),
    link: { art: 'zhouyi', ...linkOf(input) },
  };
}

const present = (v) => v !== undefined && v !== null && String(v).trim() !== '';

export const TOOLS = [
  {
    name: 'zhouyi_cha',
    title: '周易查卦',
    description: '《周易》（易经、I Ching / Yijing / Book of Changes）六十四卦查询。'
      + '用于「某卦是什么意思」「乾卦九三爻辞」「天风姤怎么解」「第几卦」「我摇到 789667 是什么卦、变什么卦」「某卦的错卦综卦互卦」之类问题，给通行本原文。'
      + '查《周易》六十四卦的通行本原文与白话：卦辞、彖传、大象、六爻爻辞与小象，以及错综互卦。'
      + '可按卦名、全称（天风姤）、卦号、上下卦（乾巽）或拼音查；可指定一爻。'
      + '自己摇了卦的，给 lines（六个数自下而上，6/7/8/9），会算出本卦、动爻与变卦。'
      + '经文据通行本（《周易正义》《周易本义》所同者）。',
    inputSchema: {
      type: 'object',
      properties: {
        gua: { type: 'string', description: '卦：卦名、全称、卦号 1–64、上下卦或拼音。与 lines 二选一' },
        yao: { type: ['string', 'integer'], description: '只看哪一爻：1–6 自下而上，或爻题如「九三」，乾坤可写用九、用六' },
        lines: { type: 'string', description: '摇卦所得六个数，自下而上，如「789667」：6 老阴、7 少阳、8 少阴、9 老阳' },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体',
        },
      },
      required: [],
      additionalProperties: false,
    },
    run(args = {}) {
      return present(args?.lines) ? runCast(args.lines) : runLookup(args ?? {});
    },
  },
];
