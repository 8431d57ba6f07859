// The hexagram and line families, from the reader's text of the classic.
import { HEXES, hexOf, hexByLines, relatives, placeLabel } from '../../web/shared/zhouyi.js';
import { cnNum } from '../../web/zhouyi/view.js';
import { guaSlug } from '../zhouyi-about.mjs';
import { a, p, h2, h3, esc } from './template.mjs';
import { ONE_MOVING_LINE } from './texts.mjs';

const CLASSICAL = { 'data-classical': true };
const ORDINAL = ['一', '二', '三', '四', '五', '六'];
const PLACE = ['初', '二', '三', '四', '五', '上'];
const LINE_PY = { 初: 'chu', 上: 'shang', 九: 'jiu', 六: 'liu', 二: 'er', 三: 'san', 四: 'si', 五: 'wu', 用: 'yong' };

const num2 = (n) => String(n).padStart(2, '0');
export const guaPath = (h) => `zhouyi/gua/${num2(h.n)}-${guaSlug(h)}.html`;
export const lineSlug = (title) => [...title].map((c) => LINE_PY[c]).join('');
export const yaoPath = (h, i) => `zhouyi/yao/${num2(h.n)}-${guaSlug(h)}-${lineSlug(placeLabel(h, i))}.html`;
const toGua = (h) => `../gua/${num2(h.n)}-${guaSlug(h)}.html`;
const toYao = (h, i) => `../yao/${yaoPath(h, i).slice('zhouyi/yao/'.length)}`;
const prev = (h) => hexOf(h.n === 1 ? 64 : h.n - 1);
const next = (h) => hexOf(h.n === 64 ? 1 : h.n + 1);

/** The lines of a hexagram: six from the bottom, then 用九 or 用六 where there is one. */
const linesOf = (h) => [...h.yao.map((y, i) => ({ i, y })), ...(h.yong ? [{ i: 6, y: h.yong }] : [])];

/** A line text's first clause, cut to 13 characters and "…" when longer than 14. */
export function shortForm(text) {
  const m = /[。；？]/.exec(text);
  const clause = [...(m ? text.slice(0, m.index) : text)];
  return clause.length > 14 ? `${clause.slice(0, 13).join('')}…` : clause.join('');
}

function figure(h) {
  let out = '<div class="gx" aria-hidden="true">';
  for (let i = 5; i >= 0; i--) {
    const yang = h.lines[i] === 1;
    out += `<span class="gx__y${yang ? ' gx__y--yang' : ''}">${yang ? '<i></i>' : '<i></i><i></i>'}</span>`;
  }
  return `${out}</div>`;
}

const tri = (t) => t.name + t.nature;
const TOOL = { name: '周易速查', page: 'zhouyi.html' };

function hexPage(h) {
  const X = h.name;
  const cn = cnNum(h.n);
  const { cuo, zong, hu } = relatives(h);
  const row = (label, t) => `<p><span>${label}</span>${a(t.n === h.n ? null : toGua(t), `${t.name}卦 · ${t.sym}`)}</p>`;
  const sections = linesOf(h).map(({ i, y }) => `<section class="gy">${h3(placeLabel(h, i))}${p(esc(y[0]), { class: 'gy__ci', ...CLASSICAL })}${p(`《象》曰：${esc(y[1])}`, { class: 'gy__xiao', ...CLASSICAL })}${p(esc(y[2]), { class: 'gy__bai' })}</section>`);
  return {
    path: guaPath(h),
    seal: '周易速查',
    tool: { ...TOOL, href: `../../zhouyi.html#${h.n}` },
    crumbItem: `${X}卦`,
    crumbs: [`${X}卦`],
    title: `${X}卦（${h.sym}）原文与白话 · 周易第${cn}卦 · Vesmire`,
    headline: `${X}卦（${h.sym}）原文与白话`,
    description: `周易第${cn}卦${X}卦（${h.sym}），${h.upper.name}上${h.lower.name}下。卦辞：${h.gua}${h.bh}本页列卦辞、彖传、象传、六爻爻辞与小象原文，并附白话译文。`,
    keywords: [`${X}卦`, h.sym, `${X}卦原文`, `${X}卦白话`, `${X}卦爻辞`, `周易第${cn}卦`, `第${h.n}卦`, '周易', '易经', '六十四卦'],
    h1: `${X}卦 · ${h.sym}`,
    sub: [`周易第${cn}卦`, h.jing, `上${tri(h.upper)}下${tri(h.lower)}`],
    sheet: '../gua.css',
    classes: { main: 'gua', crumb: 'gcrumb', side: 'grel', sideLabel: '相关之卦', app: 'grel__app', foot: 'gfoot' },
    article: [
      `<div class="ghead">${figure(h)}<div>${p(`<span>卦辞</span>${esc(h.gua)}`, { class: 'ghead__ci', ...CLASSICAL })}${p(esc(h.bh), { class: 'ghead__bai' })}</div></div>`,
      p(esc(h.yi), { class: 'gyi' }),
      h2('彖传'),
      p(`《彖》曰：${esc(h.tuan)}`, { class: 'gy__ci', ...CLASSICAL }),
      p(esc(h.tb), { class: 'gy__bai' }),
      h2('大象'),
      p(`《象》曰：${esc(h.xiang)}`, { class: 'gy__ci', ...CLASSICAL }),
      p(esc(h.xb), { class: 'gy__bai' }),
      h2('六爻爻辞'),
      ...sections,
    ],
    side: [row('错卦', cuo), row('综卦', zong), row('互卦', hu), row('上一卦', prev(h)), row('下一卦', next(h))],
    app: { href: `../../zhouyi.html#${h.n}`, text: '在周易速查中检索、对照、换读法 →' },
    foot: '白话为意译，取其大旨',
  };
}

function place(h, i) {
  const X = h.name;
  const T = placeLabel(h, i);
  if (i === 6) {
    return `${T}是${X}卦六爻皆${h.n === 1 ? '九（老阳）' : '六（老阴）'}时的占辞，六十四卦只有乾坤有此一条：筮得六爻全变，以此为占。`;
  }
  const yang = h.lines[i] === 1;
  const kind = yang ? '阳爻' : '阴爻';
  const seat = i % 2 === 0 ? '阳位' : '阴位';
  const right = yang === (i % 2 === 0);
  let out = `${T}是${X}卦自下而上第${ORDINAL[i]}爻，${kind}，居${PLACE[i]}位（${seat}），在${i < 3 ? '下卦' : '上卦'}${(i < 3 ? h.lower : h.upper).name}。${kind}居${seat}，为${right ? '当位（得正）' : '不当位（失正）'}。`;
  if (i === 1 || i === 4) out += `居${i === 1 ? '下' : '上'}卦之中，为得中${right ? '；既中且正，谓之中正' : ''}。`;
  const j = i < 3 ? i + 3 : i - 3;
  out += h.lines[j] === h.lines[i] ? `与${h.titles[j]}同为${kind}，为无应（敌应）。` : `与${h.titles[j]}阴阳相反，为有应。`;
  return out;
}

function linePage(h, i, y) {
  const X = h.name;
  const T = placeLabel(h, i);
  const [ci, xx, b] = y;
  const s = shortForm(ci);
  const all = linesOf(h);
  const change = [];
  if (i < 6) {
    const Y = hexByLines(h.lines.map((v, k) => (k === i ? 1 - v : v)));
    change.push(
      h2(`此爻一变：${X}卦之${Y.name}卦`),
      p(`${T}${h.lines[i] === 1 ? '由阳变阴' : '由阴变阳'}，${X}卦（${h.sym}）变为${a(toGua(Y), `${Y.name}卦（${Y.sym}）`)}。${ONE_MOVING_LINE}；之卦同位的${Y.titles[i]}爻辞为：`),
      p(a(toYao(Y, i), esc(Y.yao[i][0])), CLASSICAL),
    );
  }
  const sideTitle = h.n === 1 ? '乾卦六爻与用九' : h.n === 2 ? '坤卦六爻与用六' : `${X}卦六爻`;
  const lis = all.map(({ i: k, y: yy }) => {
    const text = `${placeLabel(h, k)} · ${shortForm(yy[0])}`;
    return k === i ? `<li aria-current="page">${text}</li>` : `<li>${a(toYao(h, k), text)}</li>`;
  }).join('');
  return {
    path: yaoPath(h, i),
    seal: '周易速查',
    tool: { ...TOOL, href: '../../zhouyi.html' },
    crumbItem: T,
    crumbs: [a(toGua(h), `${X}卦`), T],
    title: `${X}卦${T}「${s}」原文与白话 · 周易 · Vesmire`,
    headline: `${X}卦${T}：${s}`,
    description: `周易${X}卦${T}爻辞：${ci}《象》曰：${xx}白话：${b}`,
    keywords: [`${X}卦${T}`, s, `${X}卦${T}爻辞`, `${X}卦${T}白话`, h.sym + T, ...(i < 6 ? [`${X}卦${ORDINAL[i]}爻`] : []), '周易', '爻辞'],
    h1: `${X}卦${T} · ${s}`,
    sub: [`周易第${h.n}卦`, h.sym, `${h.upper.name}上${h.lower.name}下`],
    article: [
      p(`${T}：${esc(ci)}`, { class: 'tp-lead', ...CLASSICAL }),
      p(`《象》曰：${esc(xx)}`, CLASSICAL),
      h2('白话'),
      p(esc(b)),
      h2('爻位'),
      p(place(h, i)),
      h2(`所在之卦：${X}卦（${h.sym}）`),
      p(`周易第${h.n}卦，${h.jing}，上${tri(h.upper)}下${tri(h.lower)}。`),
      p(`卦辞：${esc(h.gua)}`, CLASSICAL),
      p(esc(h.bh)),
      p(a(toGua(h), `${X}卦全文：卦辞、彖传、象传与六爻 →`)),
      ...change,
    ],
    side: [
      `<h2>${sideTitle}</h2><ol>${lis}</ol>`,
      `<h2>前后之卦</h2><ol><li>${a(toGua(prev(h)), `上一卦 ${prev(h).name}卦`)}</li><li>${a(toGua(next(h)), `下一卦 ${next(h).name}卦`)}</li></ol>`,
    ],
    app: { href: `../../zhouyi.html#${h.n}`, text: '在周易速查中检索、对照 →' },
    foot: '经文据通行本，白话为意译，取其大旨',
  };
}

export function zhouyiPages() {
  return [
    ...HEXES.map(hexPage),
    ...HEXES.flatMap((h) => linesOf(h).map(({ i, y }) => linePage(h, i, y))),
  ];
}
