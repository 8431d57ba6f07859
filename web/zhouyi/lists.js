// The reader's two lists as HTML text: the deck of 64 in its two views and
// the results of a search. Pure; the controllers set the strings.

import { esc } from '../shared/html.js';
import { HEXES, TRIGRAMS, MATRIX, snippet, placeLabel, hexOf } from './zhouyi.js';
import { bars, cnNum } from './view.js';

function cell(h, extra = '') {
  return `<button type="button" class="cell${extra}" data-n="${h.n}" title="${h.n} ${esc(h.sym)}">`
    + `${bars(h.lines)}<b>${esc(h.name)}</b></button>`;
}

const axis = (t) => `<span class="axis"><em>${t.glyph}${t.nature}</em></span>`;

/** The deck: 'xu' the received order, 'zhen' the 8 × 8 square (columns upper, rows lower). */
export function deckHtml(view) {
  if (view === 'xu') return HEXES.map((h) => cell(h)).join('');
  let out = '<span class="axis axis--corner"><em>上</em><i>下</i></span>';
  out += TRIGRAMS.map(axis).join('');
  TRIGRAMS.forEach((t, r) => {
    out += axis(t) + MATRIX[r].map((h) => cell(h, ' cell--m')).join('');
  });
  return out;
}

function chip(h) {
  return `<button type="button" class="hit hit--chip" data-n="${h.n}">${bars(h.lines, { size: 'xs' })}<b>${esc(h.name)}</b></button>`;
}

function guaHit(h) {
  return `<button type="button" class="hit hit--gua" data-n="${h.n}">${bars(h.lines)}`
    + `<span class="hit__name"><b>${esc(h.name)}</b><small>${esc(h.sym)} &middot; 第${cnNum(h.n)}卦</small></span></button>`;
}

function lineList(lines, words) {
  const len = words[0]?.length ?? 0;
  const items = lines.map((hit) => {
    const h = hexOf(hit.n);
    const where = [h.name, placeLabel(h, hit.i), hit.label].filter((s) => s).join(' · ');
    const s = snippet(hit.text, hit.at, len);
    return `<li><button type="button" class="hit hit--line" data-n="${hit.n}" data-i="${hit.i}">`
      + `<span class="hit__where">${esc(where)}</span>`
      + `<span class="hit__text">${esc(s.pre)}<mark>${esc(s.hit)}</mark>${esc(s.post)}</span></button></li>`;
  });
  return `<ol class="hits__lines">${items.join('')}</ol>`;
}

/**
 * The results of `r` = search(text): {brief, hidden, html}. `words` are the
 * words marked on the leaf; `decided` the hexagram the text decided.
 */
export function hitsHtml(r, text, words) {
  const total = r.total ?? 0;
  if (r.exact) {
    const others = r.hexes.filter((h) => h !== r.exact);
    let html = '';
    if (others.length) html += `<div class="hits__alt"><span>亦可是</span>${others.map(chip).join('')}</div>`;
    if (r.lines.length) {
      html += `<details class="hits__more"><summary>经传白话里另有 ${total} 处</summary>${lineList(r.lines, words)}</details>`;
    }
    return { brief: true, hidden: html === '', html };
  }
  let html = '';
  if (r.hexes.length) {
    html += `<div class="hits__cap"><span>卦</span><em>${r.hexes.length}</em></div>`
      + `<div class="hits__gua">${r.hexes.map(guaHit).join('')}</div>`;
  }
  if (r.lines.length) {
    const count = total > r.lines.length ? `${r.lines.length} / ${total}` : String(total);
    html += `<div class="hits__cap"><span>经传白话</span><em>${count}</em></div>${lineList(r.lines, words)}`;
  }
  if (!html) {
    html = `<p class="hits__none">未见「${esc(text)}」<span>可试卦名、卦序、上下卦（如 天风）、拼音，或经文里的字句</span></p>`;
  }
  return { brief: false, hidden: false, html };
}
