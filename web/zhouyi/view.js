// A hexagram drawn as HTML text: the reader's leaf and the small leaf that
// goes with a tool result into an assistant's conversation. Pure, so both
// places show the same drawing. Texts are stored Simplified; classical
// passages carry data-classical so the Traditional painter keeps their forms.

import { esc } from '../shared/html.js';
import { placeLabel } from './zhouyi.js';

export { esc };

export const CN = ['', '一', '二', '三', '四', '五', '六', '七', '八', '九'];

/** 1–64 → Chinese numeral as hexagram numbers are written: 十, 十六, 二十, 四十四. */
export function cnNum(n) {
  if (n < 10) return CN[n];
  const tens = Math.floor(n / 10);
  return (tens > 1 ? CN[tens] : '') + '十' + CN[n % 10];
}

const lineMarks = (yang) => (yang ? '<i></i>' : '<i></i><i></i>');

/** Small figure: six line values bottom first, drawn top line first. */
export function bars(lines, { hi = -1, size = 'sm' } = {}) {
  let out = `<span class="hx hx--${size}" aria-hidden="true">`;
  for (let i = 5; i >= 0; i--) {
    const yang = lines[i] === 1;
    out += `<span class="hx__y${yang ? ' hx__y--yang' : ''}${i === hi ? ' is-hi' : ''}">${lineMarks(yang)}</span>`;
  }
  return `${out}</span>`;
}

export const READS = [['dui', '对照'], ['yuan', '原文'], ['bai', '白话']];

const regexSafe = (w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// All words are marked in one pass, longest first, so a word never lands
// inside the markup of another and an overlap goes to the longer word.
function hl(text, words) {
  const list = [...new Set((words ?? []).filter((w) => typeof w === 'string' && w !== ''))]
    .sort((a, b) => b.length - a.length);
  if (!list.length) return esc(text);
  const pattern = new RegExp(list.map(regexSafe).join('|'), 'g');
  let out = '';
  let last = 0;
  for (const m of String(text).matchAll(pattern)) {
    out += `${esc(text.slice(last, m.index))}<mark>${esc(m[0])}</mark>`;
    last = m.index + m[0].length;
  }
  return out + esc(text.slice(last));
}

function places(h) {
  const list = h.yao.map((t, i) => [i, t]);
  if (h.yong) list.push([6, h.yong]);
  return list;
}

// The large figure: upper trigram above the lower, top line first. On the
// reader each line is a button; on a tool result a plain span.
function figure(h, isSel, tag) {
  const line = (i) => {
    const yang = h.lines[i] === 1;
    const sel = isSel(i);
    const cls = `line${yang ? ' line--yang' : ''}${sel ? ' line--sel' : ''}`;
    const attrs = tag === 'button'
      ? ` type="button" data-yao="${i}" aria-pressed="${sel}" aria-label="${esc(h.titles[i])}"`
      : '';
    return `<${tag} class="${cls}" style="--i:${5 - i}"${attrs}><span class="line__no">${esc(h.titles[i])}</span>`
      + `<span class="line__yao">${lineMarks(yang)}</span></${tag}>`;
  };
  const tri = (from) => `<div class="six__tri">${[from, from - 1, from - 2].map(line).join('')}</div>`;
  return `<div class="six" aria-label="卦画">${tri(5)}${tri(2)}</div>`;
}

function identity(h) {
  return `<div class="leaf__id"><div class="leaf__meta">`
    + `<p class="leaf__no">第${cnNum(h.n)}卦<span>${esc(h.jing)}</span></p>`
    + `<p class="leaf__py">${esc(h.py)}</p></div>`
    + `<h2 class="leaf__name">${esc(h.name)}</h2>`
    + `<p class="leaf__sym">${esc(h.sym)}<span>${esc(h.upper.name)}上${esc(h.lower.name)}下</span></p></div>`;
}

/** The content of the vertical label: the selected line's title and text. */
export function qianHtml(h, sel, words) {
  const ci = h.yao[sel][0];
  const size = ci.length > 26 ? ' qian--long' : ci.length > 16 ? ' qian--mid' : '';
  return `<span class="qian__ti">${esc(h.titles[sel])}</span>`
    + `<p class="qian__ci${size}" data-classical>${hl(ci, words)}</p>`;
}

function readSwitch(read) {
  const buttons = READS.map(([key, label]) =>
    `<button type="button" class="read__btn" data-read="${key}" aria-pressed="${key === read}">${label}</button>`);
  return `<div class="read" role="group" aria-label="读法">${buttons.join('')}</div>`;
}

// The encyclopedia names its entries with 卦: the bare name mostly leads to
// an unrelated entry of the same name.
const BAIKE = 'https://baike.baidu.com/item/';

/** The reader's leaf of hexagram `h`. */
export function leafHtml(h, { sel = 0, words = [], read = 'dui' } = {}) {
  const m = (text) => hl(text, words);
  const row = ([i, [ci, xx, bh]]) => {
    const extra = i === 6;
    const fig = extra ? bars(h.n === 1 ? [1, 1, 1, 1, 1, 1] : [0, 0, 0, 0, 0, 0], { size: 'md' })
      : bars(h.lines, { hi: i, size: 'md' });
    return `<li class="yao${extra ? ' yao--yong' : ''}${i === sel ? ' is-sel' : ''}" id="y${i}">`
      + `<span class="yao__fig">${fig}</span><div class="yao__body">`
      + `<h3 class="yao__title">${esc(placeLabel(h, i))}</h3>`
      + `<p class="jing" data-classical>${m(ci)}</p>`
      + `<p class="zhuan" data-classical><b>象曰</b>${m(xx)}</p>`
      + `<p class="bh">${m(bh)}</p></div></li>`;
  };
  return `<header class="leaf__head">${figure(h, (i) => i === sel, 'button')}${identity(h)}`
    + `<div class="qian" id="qian" aria-live="polite">${qianHtml(h, sel, words)}</div></header>`
    + `<section class="sec"><div class="rule rule--gua"><h2>卦辞</h2><span>文王所系</span>${readSwitch(read)}</div>`
    + `<p class="jing jing--gua" data-classical>${m(h.gua)}</p><p class="bh">${m(h.bh)}</p></section>`
    + `<section class="sec"><div class="rule"><h2>彖传</h2><span>释卦名卦辞 &middot; 孔门十翼</span></div>`
    + `<p class="jing jing--chuan" data-classical>${m(h.tuan)}</p><p class="bh">${m(h.tb)}</p></section>`
    + `<section class="sec"><div class="rule"><h2>象传</h2><span>大象 &middot; 取上下二象以明君子之行</span></div>`
    + `<p class="jing jing--chuan" data-classical>${m(h.xiang)}</p><p class="bh">${m(h.xb)}</p></section>`
    + `<section class="sec"><div class="rule"><h2>爻辞</h2><span>自初而上 &middot; 象曰为小象传</span></div>`
    + `<ol class="yaos">${places(h).map(row).join('')}</ol></section>`
    + `<a class="baike" href="${BAIKE}${encodeURIComponent(`${h.name}卦`)}" target="_blank" rel="noopener noreferrer">`
    + `跳转至百度百科<span aria-hidden="true">&nearr;</span></a>`;
}

/** The leaf of a tool result: classical text only, the `marks` places in red. */
export function embedLeaf(h, { marks = [] } = {}) {
  const marked = new Set(marks);
  const pair = (dt, text) => `<dt>${dt}</dt><dd data-classical>${esc(text)}</dd>`;
  const rows = places(h).map(([i, t]) => `<li${marked.has(i) ? ' class="is-sel"' : ''}>`
    + `<b>${esc(placeLabel(h, i))}</b><span data-classical>${esc(t[0])}</span></li>`);
  return `<article class="leaf zm"><header class="leaf__head">${figure(h, (i) => marked.has(i), 'span')}${identity(h)}</header>`
    + `<div class="zm__body"><dl class="zm__dl">${pair('卦辞', h.gua)}${pair('彖曰', h.tuan)}${pair('象曰', h.xiang)}</dl>`
    + `<ol class="zm__yaos">${rows.join('')}</ol></div></article>`;
}
