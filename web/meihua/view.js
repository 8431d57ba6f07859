// The three stacked hexagrams of a cast as HTML: the page's plate and the
// tool's embedded chart draw with the same function, so both look alike.
// Pure; every text comes from the engine's tables.

import { relPhrase, yaoName } from './meihua.js';
import { esc } from '../shared/html.js';

/** A small drawing of three or six line values (bottom up), top line first. */
export function guaMarkup(lines, size = 'sm') {
  let html = `<div class="gua gua--${esc(size)}">`;
  for (let i = lines.length - 1; i >= 0; i--) {
    html += lines[i] ? '<div class="yao yao--yang"><span></span></div>' : '<div class="yao"><span></span><span></span></div>';
  }
  return `${html}</div>`;
}

// The moving line's mark is written in Traditional in both scripts.
const MOVES = '<span translate="no">動</span>';

const tiMark = (role) => esc(role).replace('体', '<b class="ti">体</b>');

function lineRow(lines, i, moving) {
  const yang = lines[i] === 1;
  const move = i === moving;
  const cls = `line${yang ? ' line--yang' : ''}${move ? ' line--move' : ''}`;
  return `<div class="${cls}" style="--i:${5 - i}"><span class="line__no">${yaoName(i, lines[i])}</span>`
    + `<span class="line__yao">${yang ? '<span></span>' : '<span></span><span></span>'}</span>`
    + `<span class="line__mark">${move ? MOVES : ''}</span></div>`;
}

function triHtml(hex, half, role, isTi, moving) {
  const tri = half === 'upper' ? hex.upper : hex.lower;
  const from = half === 'upper' ? 5 : 2;
  let rows = '';
  for (let i = from; i > from - 3; i--) rows += lineRow(hex.lines, i, moving);
  return `<div class="tri${isTi ? ' tri--ti' : ''}"><div class="tri__lines">${rows}</div>`
    + '<div class="tri__tag"><span class="tri__brace"></span>'
    + `<span class="tri__id"><span class="tri__gua">${esc(tri.name)}</span><span class="tri__wx">${esc(tri.wuxing)}</span></span>`
    + `<span class="tri__rel${isTi ? ' tri__rel--ti' : ''}">${tiMark(role)}</span></div></div>`;
}

function rowHtml(chart, kind, link) {
  const hex = chart[kind];
  const tiWx = chart.ti.wuxing;
  const ben = kind === 'ben';
  const label = { ben: '本 卦', hu: '互 卦', bian: '变 卦' }[kind];
  const sub = ben ? `${chart.yaoName}${MOVES}` : kind === 'hu' ? '事之中' : '事之终';
  const moving = ben ? chart.moving0 : -1;
  const tiUpper = ben && chart.tiPos === '上卦';
  const tiLower = ben && chart.tiPos === '下卦';
  const upRole = tiUpper ? '体卦' : relPhrase(tiWx, hex.upper.wuxing);
  const lowRole = tiLower ? '体卦' : relPhrase(tiWx, hex.lower.wuxing);
  const body = `<div class="hexrow__meta"><span class="hexrow__label">${label}</span>`
    + `<p class="hexrow__name">${esc(hex.name)}</p><span class="hexrow__sub">第 ${hex.num} 卦 · ${sub}</span></div>`
    + `<div class="six">${triHtml(hex, 'upper', upRole, tiUpper, moving)}${triHtml(hex, 'lower', lowRole, tiLower, moving)}</div>`;
  if (!link) return `<div class="hexrow">${body}</div>`;
  const aria = ben
    ? `本卦 ${hex.name}，${chart.yaoName}动，查看周易经文`
    : `${kind === 'hu' ? '互卦' : '变卦'} ${hex.name}，查看周易经文`;
  const href = link(hex.num, ben ? chart.moving0 : null);
  return `<a class="hexrow hexrow--study" data-hex="${hex.num}"${ben ? ` data-yao="${chart.moving0}"` : ''}`
    + ` href="${esc(href)}" aria-label="${esc(aria)}">${body}</a>`;
}

/** The chart head and the three hexagrams; rows link to the reader when `link` is given. */
export function hexHtml(chart, link = null) {
  return `<div class="hex__head"><h2 class="hex__name">${esc(chart.ben.name)}</h2>`
    + `<div class="hex__no"><b>${chart.yaoName}${MOVES}</b></div></div>`
    + `<div class="stack">${['ben', 'hu', 'bian'].map((k) => rowHtml(chart, k, link)).join('')}</div>`;
}
