// Views of a Da Liu Ren lesson: HTML strings for the heaven-and-earth board,
// the four lessons, the three transmissions, the facts, the reading of one
// palace, the reasons and a saved-lesson row. Shared by the page and the AI
// tool's embedded chart. Everything that is not fixed vocabulary is escaped.

import { GAN, ZHI, GAN_WX, ZHI_WX, SHENG, KE } from '../shared/ganzhi.js';
import { esc } from '../shared/html.js';
import { GENERALS, GENERAL_SAY, JIANG } from './liuren.js';

export const LEGEND = '上南下北 &middot; 上为天将、中为天盘、下为地盘 &middot; <em>初中末</em>标三传 &middot; 空为旬空、马为日马';

// [row, column] of each earth branch on the 4 × 4 board, south at the top.
export const POSITIONS = Object.freeze([
  [4, 2], [4, 1], [3, 1], [2, 1], [1, 1], [1, 2], [1, 3], [1, 4], [2, 4], [3, 4], [4, 4], [4, 3],
].map((p) => Object.freeze(p)));

const CHUAN = ['初', '中', '末'];

const wxOf = (ch) => {
  const g = GAN.indexOf(ch);
  if (g >= 0) return GAN_WX[g];
  const z = ZHI.indexOf(ch);
  return z >= 0 ? ZHI_WX[z] : null;
};

/** A stem or branch (or a text holding some) coloured by element, in a span of class `cls`. */
export function colored(text, cls = '') {
  const t = String(text);
  const c = cls ? ` class="${cls}"` : '';
  const one = t.length === 1 ? wxOf(t) : null;
  if (one) return `<span${c} data-wx="${one}">${esc(t)}</span>`;
  const inner = [...t].map((ch) => {
    const wx = wxOf(ch);
    return wx ? `<span data-wx="${wx}">${esc(ch)}</span>` : esc(ch);
  }).join('');
  return `<span${c}>${inner}</span>`;
}

const row = (dt, dd) => `<div><dt>${esc(dt)}</dt><dd>${esc(dd)}</dd></div>`;

/** The marks 初, 中, 末 of the transmissions standing on heaven branch `zhi`. */
function marksOf(chart, zhi) {
  return chart.transmissions.map((t, i) => (t.zhi === zhi ? CHUAN[i] : '')).join('');
}

/** Twelve palace buttons in branch order, then the centre. */
export function earthHtml(chart, selected, clock) {
  const cells = chart.palaces.map((p, earth) => {
    const marks = marksOf(chart, p.zhi);
    const [r, c] = POSITIONS[earth];
    const general = GENERALS[p.general];
    const sel = selected === earth;
    let label = `地盘${ZHI[earth]}，天盘${p.name}${p.wx}，${general}`;
    if (p.empty) label += '，旬空';
    if (marks) label += `，${marks}传`;
    const flags = [p.empty ? '空' : '', p.zhi === chart.horse ? '马' : ''].filter(Boolean).join('·');
    return `<button type="button" class="palace${sel ? ' is-selected' : ''}" data-base="${earth}" `
      + `style="grid-row:${r};grid-column:${c}" aria-pressed="${sel}" aria-label="${esc(label)}">`
      + `<span class="palace__marks">${marks}</span>`
      + `<span class="palace__general">${esc(general)}</span>`
      + colored(p.name, 'palace__sky')
      + colored(`地${ZHI[earth]}`, 'palace__earth')
      + `<span class="palace__empty">${flags}</span></button>`;
  }).join('');
  const noble = `${chart.daytime ? '昼贵' : '夜贵'}${ZHI[chart.noble]} · 天将${chart.forward ? '顺布' : '逆布'}`;
  return `${cells}<div class="earth__center">`
    + `<p class="center__date">${esc(clock)}</p>`
    + `<p class="center__pillar">${colored(`${chart.dayName}日 ${ZHI[chart.hour]}时`)}</p>`
    + `<h2>${esc(chart.type)}</h2>`
    + `<p>${ZHI[chart.month]}将 · ${JIANG[chart.month]}</p>`
    + `<p class="center__date">${noble}</p></div>`;
}

/** The four lessons, one button each. */
export function lessonsHtml(chart, selected) {
  return chart.lessons.map((l, i) => {
    const upper = ZHI[l.upper];
    return `<button type="button" class="lesson${selected === l.base ? ' is-selected' : ''}" data-base="${l.base}" data-i="${i}" `
      + `aria-label="第${i + 1}课，${l.lower}上${upper}，${l.relation}">`
      + `<span>${GENERALS[l.general]}</span>${colored(upper, 'lesson__upper')}${colored(l.lower, 'lesson__lower')}`
      + `<span>${l.relation}</span></button>`;
  }).join('');
}

/** The three transmissions, one button each. */
export function transmissionsHtml(chart, selected) {
  return chart.transmissions.map((t, i) => {
    const general = GENERALS[t.general];
    let label = `${CHUAN[i]}传${t.name}，${t.kin}，${general}`;
    if (t.empty) label += '，旬空';
    const dun = t.empty ? '<span class="transmission__dun">旬空</span>' : colored(`遁${t.dun}`, 'transmission__dun');
    return `<button type="button" class="transmission${selected === t.base ? ' is-selected' : ''}" data-base="${t.base}" data-i="${i}" `
      + `aria-label="${label}">`
      + `<span class="transmission__label">${CHUAN[i]}传</span><span>${t.kin}</span>${colored(t.name, 'transmission__zhi')}`
      + `<span>${general}</span>${dun}</button>`;
  }).join('');
}

const two = (n) => String(n).padStart(2, '0');

/** "UTC+08:00", "UTC−03:30" (a true minus sign) of an offset in minutes east. */
export function zoneText(min) {
  const a = Math.abs(min);
  return `UTC${min < 0 ? '\u2212' : '+'}${two(Math.floor(a / 60))}:${two(a % 60)}`;
}

/** The void, the post horse, the month general and the zone, as four rows. */
export function factsHtml(chart) {
  const month = `${ZHI[chart.month]}将${JIANG[chart.month]} · ${chart.manualMonth ? '手择' : `${chart.general.term.name}换将`}`;
  return row('旬空', chart.empty.map((s) => ZHI[s]).join('、'))
    + row('日马', ZHI[chart.horse])
    + row('月将', month)
    + row('时区', zoneText(chart.tzMin));
}

function relationOf(e, h) {
  if (KE[e] === h) return '地克天';
  if (KE[h] === e) return '天克地';
  if (SHENG[e] === h) return '地生天';
  if (SHENG[h] === e) return '天生地';
  return '天地比和';
}

/** The reading of the palace over earth branch `selected`: {selection, html}. */
export function readingHtml(chart, selected) {
  const p = chart.palaces[selected];
  const heaven = p.name;
  const earth = ZHI[selected];
  const E = ZHI_WX[selected];
  const H = p.wx;
  const tags = [];
  chart.lessons.forEach((l, i) => {
    if (l.upper === p.zhi) tags.push(`第${i + 1}课`);
  });
  chart.transmissions.forEach((t, i) => {
    if (t.zhi === p.zhi) tags.push(`${CHUAN[i]}传`);
  });
  if (p.empty) tags.push('旬空');
  if (p.zhi === chart.horse) tags.push('日马');
  const html = row('天地', `天盘${heaven}${H}，临地盘${earth}${E}；${relationOf(E, H)}。`)
    + row('天将', `${GENERALS[p.general]}：${GENERAL_SAY[p.general]}`)
    + row('六亲', `${p.kin}，以日干${GAN[chart.gan]}为我。`)
    + row('遁干', p.empty ? '旬空，无本旬遁干。' : `${chart.dayName}所在旬，${heaven}遁${p.dun}。`)
    + row('课传', tags.length ? tags.join(' · ') : '未入四课三传。');
  return { selection: `${heaven}临${earth}`, html };
}

/** One item per reason sentence of the transmission choice. */
export function reasonHtml(chart) {
  return chart.steps.map((s) => `<li>${esc(s)}</li>`).join('');
}

export function ruleName(chart) {
  return chart.shehai === 'meng' ? '涉害取孟仲' : '涉害取深浅';
}

export const UNTITLED = '未题占事';

/** "{year}-{MM}-{DD} {HH}:{mm}" of a civil clock [y, m, d, h, mi], the year unpadded. */
export function clockText([y, m, d, h, mi]) {
  return `${y}-${two(m)}-${two(d)} ${two(h)}:${two(mi)}`;
}

/**
 * One saved lesson of the list. `chart` is the lesson cast again, or null
 * when it cannot be cast (then `failure` says why); `deleting` asks for the
 * confirmation buttons.
 */
export function recordHtml(record, chart, deleting = false, failure = '') {
  const when = clockText(record.clock);
  const title = record.question || UNTITLED;
  const line = chart
    ? `${when} · ${chart.dayName}日 · ${chart.type} · ${chart.transmissions.map((t) => t.name).join('')}`
    : `${when} · ${failure}`;
  const strong = record.question
    ? `<strong translate="no">${esc(record.question)}</strong>`
    : `<strong>${UNTITLED}</strong>`;
  const note = record.note ? `<p translate="no">${esc(record.note)}</p>` : '';
  const acts = deleting ? [['confirm', '确认删除'], ['cancel', '取消']] : [['open', '复盘'], ['delete', '删除']];
  const buttons = acts.map(([action, text]) => `<button type="button" class="ghost" data-action="${action}" `
    + `data-id="${esc(record.id)}" aria-label="${esc(`${text} ${title} ${when}`)}">${text}</button>`).join('');
  return `<li class="record"><div class="record__info">${strong}<p>${esc(line)}</p>${note}</div>`
    + `<div class="record__actions">${buttons}</div></li>`;
}
