// HTML strings of the six-line chart: heading, board rows, the reading of one
// line, the useful god and the hexagram text. Shared by the page and the tool;
// never touches the page.

import { ZHI } from '../shared/ganzhi.js';
import { LINE_NAMES } from './liuyao.js';

export const POS = Object.freeze(['初爻', '二爻', '三爻', '四爻', '五爻', '上爻']);

export const HINTS = Object.freeze({
  兄弟: '同辈、竞争、合伙等，常取兄弟爻。',
  子孙: '子女、技艺、解忧等，常取子孙爻。',
  妻财: '财物、经营、求财等，常取妻财爻。',
  官鬼: '功名、职务、病患、忧虑等，常取官鬼爻。',
  父母: '父母、文书、学业、房屋等，常取父母爻。',
});

export const WX = Object.freeze({ 木: 'mu', 火: 'huo', 土: 'tu', 金: 'jin', 水: 'shui' });

export const LEGEND = '上爻在上 · ○ 老阳、× 老阴 · 朱色标动爻与世应 · 变卦六亲随本宫';

export const LABELS = '<div class="board-labels"><span>六神</span><span>伏神</span><span>本卦纳甲</span>'
  + '<span>卦画</span><span>世应</span><span>动变</span><span>变卦纳甲</span></div>';

const REFS = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
export const escape = (v) => String(v ?? '').replace(/[&<>"']/g, (c) => REFS[c]);

export function glyph(yang, moving) {
  const cls = `yao${yang ? '' : ' yao--yin'}${moving ? ' yao--moving' : ''}`;
  return `<span class="${cls}" aria-label="${yang ? '阳爻' : '阴爻'}"><i></i><i></i></span>`;
}

export function figureHtml(bits, moving = []) {
  let out = '';
  for (let i = 5; i >= 0; i--) {
    const cls = `gua-fig__yao${bits[i] ? ' gua-fig__yao--yang' : ''}${moving.includes(i) ? ' gua-fig__yao--moving' : ''}`;
    out += `<div class="${cls}">${bits[i] ? '<span></span>' : '<span></span><span></span>'}</div>`;
  }
  return `<div class="gua-fig" aria-hidden="true">${out}</div>`;
}

export const najiaText = (r) => `${r.kin}${r.gan}${ZHI[r.zhi]}${r.wx}`;
const najiaHtml = (r) => `${escape(r.kin)}<span class="wx wx--${WX[r.wx]}">${escape(r.gan + ZHI[r.zhi] + r.wx)}</span>`;

const mainBits = (chart) => chart.rows.map((r) => r.yang);

export function headOf(chart) {
  const moving = chart.moving.length > 0;
  const p = chart.palace;
  const cp = chart.changedPalace;
  const withPattern = (t, pattern) => (pattern ? `${t} · ${pattern}` : t);
  return {
    baseFigure: figureHtml(mainBits(chart), chart.moving),
    changedFigure: moving ? figureHtml(chart.rows.map((r) => r.to.yang), []) : '',
    baseName: chart.hex.sym,
    basePalace: withPattern(`${p.name}宫 · ${p.wx} · ${p.type}`, chart.pattern),
    changedName: moving ? chart.changed.sym : '静卦',
    changedPalace: moving ? withPattern(`${cp.name}宫 · ${cp.type}`, chart.changedPattern) : '六爻安静，无变卦',
    changeArrow: moving ? '之' : '·',
    textLabel: moving ? `${chart.moving.length} 爻动` : '静卦',
  };
}

export function linesHtml(chart, selected = null, use = '') {
  const anyMoving = chart.moving.length > 0;
  let out = '';
  for (let i = 5; i >= 0; i--) {
    const r = chart.rows[i];
    const cls = ['chart-row'];
    if (selected === i) cls.push('is-selected');
    if (r.moving) cls.push('is-moving');
    if (use && use === r.kin) cls.push('is-use');
    const label = `${POS[i]} ${najiaText(r)} ${r.moving ? '动爻' : '静爻'} ${r.role}`.trim();
    const facts = [r.season, ...r.marks].join(' · ');
    const move = r.value === 9 ? '○ →' : r.value === 6 ? '× →' : '—';
    let to = '—';
    if (anyMoving) {
      to = najiaHtml(r.to);
      if (r.moving && r.changeMarks.length) to += `<small>${escape(r.changeMarks.join(' · '))}</small>`;
    }
    out += `<button type="button" class="${cls.join(' ')}" data-line="${i}" aria-pressed="${selected === i}" aria-label="${escape(label)}">`
      + `<span class="spirit">${escape(r.spirit)}<small>${POS[i]}</small></span>`
      + `<span class="hidden-spirit">${r.hidden ? najiaHtml(r.hidden) : '—'}</span>`
      + `<span class="najia">${najiaHtml(r)}<small>${escape(facts)}</small></span>`
      + glyph(r.yang, r.moving)
      + `<span class="role">${escape(r.role)}</span>`
      + `<span class="move">${move}</span>`
      + `<span class="najia transformed">${to}</span>`
      + '</button>';
  }
  return out;
}

export function useText(chart, use) {
  if (!use) return '按占事选择用神；点盘中任一爻查看细节。';
  const shown = chart.rows.filter((r) => r.kin === use).map((r) => POS[r.i]);
  const hidden = chart.rows.filter((r) => r.hidden && r.hidden.kin === use).map((r) => POS[r.i]);
  let where = '本卦未现';
  if (shown.length) where = shown.join('、');
  else if (hidden.length) where = `伏于${hidden.join('、')}之下`;
  return `${use}：${where}。${HINTS[use] ?? ''}`;
}

const fact = (dt, dd) => `<div><dt>${escape(dt)}</dt><dd>${escape(dd)}</dd></div>`;

export function readingHtml(chart, selected) {
  if (selected === null || selected === undefined || !chart.rows[selected]) {
    return { title: '爻解', state: '', html: '<div class="line-facts__empty">点盘中任一爻，看其六神、纳甲、旺衰与动变。</div>' };
  }
  const r = chart.rows[selected];
  const p = chart.palace;
  let html = fact('六神', r.spirit)
    + fact('纳甲', najiaText(r))
    + fact('月令', `${r.wx}在${ZHI[chart.monthZhi]}月为${r.season}`)
    + fact('日月', r.marks.length ? r.marks.join('、') : '未见临日、临月、日冲、日合、旬空、月破')
    + fact('伏神', r.hidden ? najiaText(r.hidden) : '此爻下无缺亲伏神');
  if (r.moving) {
    html += fact('动变', najiaText(r.to) + (r.changeMarks.length ? ` · ${r.changeMarks.join('、')}` : ''));
  }
  let role = `世在${POS[p.shi]}，应在${POS[p.ying]}。`;
  if (r.role === '世') role = '世爻，代表自身与所处之位。';
  else if (r.role === '应') role = '应爻，代表对方或对应之事。';
  html += fact('世应', role);
  const state = LINE_NAMES[r.value] + (r.role === '世' ? ' · 世爻' : r.role === '应' ? ' · 应爻' : '');
  return { title: `${POS[selected]} · ${chart.hex.titles[selected]}`, state, html };
}

export function hexTextHtml(chart) {
  const h = chart.hex;
  let out = `<p><strong>${escape(h.sym)}</strong>\u3000<span data-classical>${escape(h.gua)}</span></p>`
    + `<p class="small">${escape(h.bh)}</p>`;
  for (const i of chart.moving) {
    const [text, , vernacular] = h.yao[i];
    out += `<div class="moving-text"><strong>${escape(h.titles[i])}</strong>`
      + `<p data-classical>${escape(text)}</p><p class="small">${escape(vernacular)}</p></div>`;
  }
  return out;
}

/** The board as the tool embeds it: heading, rows and legend, nothing to read or choose. */
export function boardHtml(chart) {
  const head = headOf(chart);
  return '<div class="plate"><section class="board" aria-label="六爻纳甲排盘"><div class="hex-heading">'
    + `<div class="hex-block"><span class="hex-label">本卦</span><div class="hex-figure">${head.baseFigure}</div>`
    + `<h3>${escape(head.baseName)}</h3><p>${escape(head.basePalace)}</p></div>`
    + `<span class="change-arrow">${head.changeArrow}</span>`
    + `<div class="hex-block"><span class="hex-label">变卦</span><div class="hex-figure"${head.changedFigure ? '' : ' hidden'}>${head.changedFigure}</div>`
    + `<h3>${escape(head.changedName)}</h3><p>${escape(head.changedPalace)}</p></div>`
    + '</div><div class="board-scroll"><div class="board-table">'
    + `${LABELS}<div>${linesHtml(chart, null, '')}</div></div></div>`
    + `<p class="small board-legend">${LEGEND}</p></section></div>`;
}
