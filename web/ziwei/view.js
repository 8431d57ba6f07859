// Views of the Zi Wei chart as HTML strings: the twelve palace buttons, the
// centre block and the transformation lists. The page and the AI tool draw the
// same board from here. Names inserted are table texts, never user input.

import { SIHUA, relatedPalaces } from './ziwei.js';

const cell = (row, col) => Object.freeze({ row, col });
export const POSITIONS = Object.freeze([
  cell(4, 3), cell(4, 2), cell(4, 1), cell(3, 1), cell(2, 1), cell(1, 1),
  cell(1, 2), cell(1, 3), cell(1, 4), cell(2, 4), cell(3, 4), cell(4, 4),
]);

export const NOBLE_STARS = Object.freeze(['左辅', '右弼', '文昌', '文曲', '天魁', '天钺', '三台', '八座', '恩光', '天贵', '台辅', '封诰', '天官', '天福']);
const NOBLE = new Set(NOBLE_STARS);
// Stars some palace stem can transform: only they get a marks column.
const TRANSFORMABLE = new Set(SIHUA.flat());
const NBSP = '\u00a0';
const pad2 = (v) => String(v).padStart(2, '0');

export function starNameMarkup(name) {
  return `<span class="${NOBLE.has(name) ? 'noble-name' : ''}">${name}</span>`;
}

export function fullPalaceName(name) {
  return name.endsWith('宫') ? name : `${name}宫`;
}

export function shortPalace(name) {
  return name === '交友' ? '友' : name[0];
}

export function huaMarkup(kind, flying = false) {
  if (!kind) return '';
  return `<span class="hua ${flying ? 'hua--flying' : 'hua--natal'}">${kind}</span>`;
}

const LAYERS = [
  ['decade', '大限', '限', 'decade'],
  ['year', '流年', '年', 'annual'],
  ['month', '流月', '月', 'monthly'],
];

/** The chosen timing layers, and the layer-name list with the minor limit after the year. */
export function timingLayers(timing) {
  if (!timing) return { layers: [], fortuneMarks: [] };
  const layers = [];
  for (const [key, label, mark, field] of LAYERS) {
    if (timing[field]) layers.push({ key, label, mark, layer: timing[field] });
  }
  const fortuneMarks = [];
  for (const l of layers) {
    fortuneMarks.push(l);
    if (l.key === 'year') fortuneMarks.push({ key: 'minor', label: '小限', mark: '小', layer: l.layer.minor });
  }
  return { layers, fortuneMarks };
}

function starHtml(star, major, ctx) {
  const { palace, hasNatal, flights, layers, selectedStem } = ctx;
  const name = `<span class="star-name${NOBLE.has(star.name) ? ' noble-name' : ''}">${star.name}</span>`;
  const grade = `<span class="star-brightness">${star.brightness || NBSP}</span>`;
  let marks = '';
  if (TRANSFORMABLE.has(star.name)) {
    let natal = huaMarkup(star.hua);
    if (!natal && hasNatal) natal = '<span class="hua hua--natal hua--placeholder" aria-hidden="true">禄</span>';
    const f = flights.find((x) => x.star === star.name && x.to === palace.index);
    const badge = f
      ? `<span class="flight-badge" title="${selectedStem}干${f.star}化${f.hua}${f.self ? '，离心自化' : ''}">${f.self ? '自' : '飞'}${f.hua}</span>`
      : '<span class="flight-badge flight-badge--placeholder" aria-hidden="true">飞禄</span>';
    const slots = [];
    for (const l of layers) {
      const t = l.layer.transformations.find((x) => x.star === star.name);
      if (t) slots.push(`<span class="timing-hua star-fortune" title="${l.label}化${t.hua}">${l.mark}${t.hua}</span>`);
    }
    while (slots.length < 3) slots.push('<span class="timing-hua star-fortune hua--placeholder" aria-hidden="true">限禄</span>');
    marks = `<span class="star-marks">${natal}${badge}${slots.join('')}</span>`;
  }
  return `<span class="${major ? 'star star--major' : 'star'}">${name}${grade}${marks}</span>`;
}

function sideHtml(palace, layers) {
  const flow = layers.map((l) => {
    const stars = l.layer.stars.filter((s) => s.palace === palace.index)
      .map((s) => `<span class="palace-flow-star" title="${l.label}流曜 · ${s.name}">${s.name}</span>`).join('');
    return `<span class="palace-flow-layer palace-flow-layer--${l.key}">${stars}</span>`;
  }).join('');
  const { outward, inward } = palace.selfHua;
  let self = '';
  if (outward.length || inward.length) {
    const items = [
      ...outward.map((h) => `<span class="palace-self-item" title="${h.star}离心自化化${h.hua}">${h.star}↑${h.hua}</span>`),
      ...inward.map((h) => `<span class="palace-self-item" title="${h.star}向心自化化${h.hua}">${h.star}↓${h.hua}</span>`),
    ].join('');
    self = `<span class="palace-self" aria-label="自化">${items}</span>`;
  }
  return `<span class="palace-side"><span class="palace-flow" aria-label="运限流曜">${flow}</span>${self}</span>`;
}

function cyclesHtml(palace, annual) {
  const c = palace.cycles;
  const y = annual ? annual.cycles[palace.index] : null;
  const yearly = (name, own, title) => (y
    ? `<span class="cycle-year" title="流年${title}">${name}</span>`
    : `<span title="生年${title}">${own}</span>`);
  return `<span class="cycle-stars"><span title="长生十二神">${c.changsheng}</span><span title="博士十二神">${c.boshi}</span>`
    + `${yearly(y?.suiqian, c.suiqian, '岁前十二神')}${yearly(y?.jiangqian, c.jiangqian, '将前十二神')}</span>`;
}

function fortuneNamesHtml(palace, marks) {
  if (!marks.length) {
    return '<span class="palace-fortune" aria-label="运限宫位"><span class="palace-fortune-name palace-fortune-name--placeholder" aria-hidden="true"><span>限命</span></span></span>';
  }
  const items = marks.map((m) => {
    const name = m.layer.names[palace.index];
    const life = m.layer.life === palace.index ? ' is-life' : '';
    return `<span class="palace-fortune-name palace-fortune-name--${m.key}${life}" title="${m.label}${name}"><span>${m.mark}${shortPalace(name)}</span></span>`;
  }).join('');
  return `<span class="palace-fortune" aria-label="运限宫位">${items}</span>`;
}

/** The twelve palaces' markup, one string a palace in the chart's order. */
export function palaceHtmlList(chart, { selected = null, markedPalace = null, timing = null } = {}) {
  const related = selected === null ? [] : relatedPalaces(selected).slice(1);
  const { layers, fortuneMarks } = timingLayers(timing);
  const annual = timing?.annual ?? null;
  const sel = selected === null ? null : chart.palaces[selected];
  const flights = sel ? sel.flying : [];
  return chart.palaces.map((p) => {
    const cls = ['palace'];
    if (p.index === selected) cls.push('is-selected');
    if (related.includes(p.index)) cls.push('is-related');
    if (p.index === markedPalace) cls.push('is-taiji-mark');
    const { row, col } = POSITIONS[p.index];
    const majors = p.major.map((s) => s.name);
    const label = `${p.stem}${p.branch} ${p.name}${p.isBody ? ' 身宫' : ''}，${majors.length ? majors.join('、') : '空宫'}，大限 ${p.decade[0]}至${p.decade[1]} 岁`;
    const ctx = {
      palace: p,
      hasNatal: [...p.major, ...p.minor].some((s) => s.hua),
      flights,
      layers,
      selectedStem: sel?.stem ?? '',
    };
    const stars = [...p.major.map((s) => starHtml(s, true, ctx)), ...p.minor.map((s) => starHtml(s, false, ctx))].join('');
    const extra = p.extra.length
      ? p.extra.map((s) => `<span class="extra-star${NOBLE.has(s.name) ? ' noble-name' : ''}">${s.name}</span>`).join('')
      : NBSP;
    const marks = (p.isBody ? '<span class="body-mark">身</span>' : '')
      + (p.index === chart.laiyin ? '<span class="laiyin-mark" title="来因宫：生年天干所在之宫">来因</span>' : '');
    return `<button type="button" class="${cls.join(' ')}" style="grid-row:${row};grid-column:${col}" data-palace="${p.index}" aria-pressed="${p.index === selected}" aria-label="${label}">`
      + sideHtml(p, layers)
      + `<span class="star-field">${stars}</span>`
      + `<span class="extra-stars">${extra}</span>`
      + cyclesHtml(p, annual)
      + fortuneNamesHtml(p, fortuneMarks)
      + `<span class="palace-bottom"><strong>${p.name}</strong>${marks}<small>${p.stem}${p.branch} · ${p.decade[0]}–${p.decade[1]}</small></span>`
      + '</button>';
  });
}

export function palacesHtml(chart, options = {}) {
  return palaceHtmlList(chart, options).join('');
}

// The era count has no year 0: the lunar year before 1 is 前1年.
const lunarYearText = (y) => (y < 1 ? `前${1 - y}` : `${y}`);

const beforeReform = ({ year, month, day }) => year < 1582 || (year === 1582 && (month < 10 || (month === 10 && day < 15)));

function kicker(timing, mode) {
  if (timing?.monthly) return `${timing.annual.year}年${timing.monthly.name} · 流月对照`;
  if (timing?.annual) return `${timing.annual.year}年 · 流年对照`;
  if (timing) return '大限对照';
  return mode === 'shi' ? '时盘' : '本命盘';
}

/** The centre's data lines (shared by the page and the tool). */
export function centerDataHtml(chart) {
  const s = chart.solar;
  const l = chart.lunar;
  return `<p class="center-data">公历${beforeReform(s) ? '（儒略）' : ''} ${s.year}年${s.month}月${s.day}日<br>`
    + `${pad2(s.hour)}:${pad2(s.minute)} · ${chart.time}<br>`
    + `农历${s.year < 1645 ? '（官历）' : ''} ${lunarYearText(l.year)}年${l.monthName}${l.dayName}<br>`
    + `${chart.yearGanzhi}年 · ${chart.yinYang}${chart.gender}</p>`;
}

export function centerHtml(chart, { timing = null, mode = 'pan' } = {}) {
  return `<p class="center-kicker">${kicker(timing, mode)}</p><h2>紫微斗数</h2>`
    + '<p class="center-name" id="centerName"></p>'
    + centerDataHtml(chart);
}

export function huaListHtml(chart) {
  return chart.transformations.map((t) => {
    const p = chart.palaces[t.palace];
    return `<div class="hua-row"><span>${huaMarkup(t.hua)}${starNameMarkup(t.star)}</span><small>${p.name} · ${p.branch}</small></div>`;
  }).join('');
}

export function fortuneHuaHtml(chart, layers) {
  return layers.map((l) => {
    const rows = l.layer.transformations.map((t) => {
      const p = chart.palaces[t.palace];
      return `<div class="hua-row"><span><span class="timing-hua">${l.mark}${t.hua}</span>${starNameMarkup(t.star)}</span><small>${p.name} · ${p.branch}</small></div>`;
    }).join('');
    return `<h3 class="timing-subtitle">${l.label} · ${l.layer.ganzhi}</h3>${rows}`;
  }).join('');
}
