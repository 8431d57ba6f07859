// Flying-star views: pure functions from a chart to HTML and SVG strings, shared
// by the page and the AI tool so that both draw the same board. The layers of
// a chart, the nine-palace board, the 24-mountain compass, the star list and
// the two side panels.

import {
  GONG, LAYOUT, YUAN, SHAN, NUM, STAR, STAR_SAY, JU,
  starState, jiOf, jiNian, yunOfYear, yunSpan, yuanOf, yearStar, fly, chart,
} from './xuankong.js';

/** Per chart kind, the layers in display order: key, label and where its numeral sits. */
export const LAYER = Object.freeze({
  shi: Object.freeze([
    Object.freeze({ key: 'yun', label: '运星', pip: 'tl-ring' }),
    Object.freeze({ key: 'nian', label: '流年', pip: 'mid' }),
  ]),
  zhai: Object.freeze([
    Object.freeze({ key: 'shan', label: '山星', pip: 'tl' }),
    Object.freeze({ key: 'xiang', label: '向星', pip: 'tr' }),
    Object.freeze({ key: 'yun', label: '运星', pip: 'mid-ring' }),
    Object.freeze({ key: 'nian', label: '流年', pip: 'br' }),
  ]),
});

export const LENS_DEFAULT = Object.freeze({
  shi: Object.freeze(['yun', 'nian']),
  zhai: Object.freeze(['shan', 'xiang', 'yun']),
});

export const LAYER_CAP = Object.freeze({ shan: '山', xiang: '向', yun: '运', nian: '年' });

export const LEGEND = Object.freeze({
  shi: '上南下北 · 中为流年、左上运星 · <em>朱</em>书者为当运旺星',
  zhai: '上南下北 · 左上山星、右上向星、中为运星、右下流年 · <em>朱</em>书者为宅运旺星',
});

/** Centre of the compass drawing in its 320 × 320 view box. */
export const C = 160;

const ALL = [1, 2, 3, 4, 5, 6, 7, 8, 9];
const pick = (c, key) => Object.fromEntries(ALL.map((k) => [k, c.gongs[k][key]]));
const way = (forward) => (forward ? '顺' : '逆');
const starFull = (s) => `${STAR[s].name}${STAR[s].alias}`;

/**
 * The layers of a chart: `yun` the period that judges the stars, `stars` layer
 * key → palace → star, and for a house chart `c` the house chart. A null year
 * leaves out the annual layer.
 */
export function layersOf(kind, year, house) {
  const nian = year === null || year === undefined ? null : fly(yearStar(year));
  if (kind === 'shi') {
    const yun = yunOfYear(year);
    return { yun, stars: { yun: fly(yun), nian } };
  }
  const c = chart(house.yun, house.zuo);
  const stars = { shan: pick(c, 'shan'), xiang: pick(c, 'xiang'), yun: pick(c, 'yun') };
  if (nian) stars.nian = nian;
  return { yun: house.yun, stars, c };
}

// ---- compass ---------------------------------------------------------------

const RAD = Math.PI / 180;
const f2 = (n) => (Math.abs(n) < 0.005 ? 0 : n).toFixed(2);
// South at the top, east on the left: north (0°) points down.
const at = (deg, r) => [C - r * Math.sin(deg * RAD), C + r * Math.cos(deg * RAD)];
const xy = (deg, r) => at(deg, r).map(f2);

const GUA_RING = [[1, 0], [8, 45], [3, 90], [4, 135], [9, 180], [2, 225], [7, 270], [6, 315]];

function wedge(deg) {
  const [ax, ay] = xy(deg - 7.5, 152);
  const [bx, by] = xy(deg + 7.5, 152);
  const [cx, cy] = xy(deg + 7.5, 112);
  const [dx, dy] = xy(deg - 7.5, 112);
  return `M${ax} ${ay}A152 152 0 0 1 ${bx} ${by}L${cx} ${cy}A112 112 0 0 0 ${dx} ${dy}Z`;
}

// The aria label of a mountain on the compass.
const shanLabel = (s) => `${s.name}山，${GONG[s.gong].gua}宫${YUAN[s.yuan]}${s.yang ? '阳' : '阴'}`;

/** Inner markup of the compass SVG, marked for a sitting mountain index when one is given. */
export function luopanSvg(zuo) {
  const given = Number.isInteger(zuo) && zuo >= 0 && zuo < 24;
  const out = [];
  for (const r of [152, 112, 74]) out.push(`<circle class="lp__rim" cx="${f2(C)}" cy="${f2(C)}" r="${r}"/>`);
  for (const [g, deg] of GUA_RING) {
    const [x, y] = xy(deg, 93);
    const [x1, y1] = xy(deg + 22.5, 74);
    const [x2, y2] = xy(deg + 22.5, 152);
    out.push(`<text class="lp__gua" x="${x}" y="${y}">${GONG[g].gua}</text>`);
    out.push(`<line class="lp__rim" x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"/>`);
  }
  for (const s of SHAN) {
    const sitting = given && s.i === zuo;
    const facing = given && s.i === (zuo + 12) % 24;
    const cls = `lp__shan${sitting ? ' is-zuo' : ''}${facing ? ' is-xiang' : ''}`;
    const [x, y] = xy(s.deg, 132);
    out.push(
      `<g class="${cls}" data-i="${s.i}" role="radio" aria-checked="${sitting}" tabindex="-1" aria-label="${shanLabel(s)}">` +
        `<path d="${wedge(s.deg)}"/><text x="${x}" y="${y}">${s.name}</text></g>`,
    );
  }
  const turn = given ? ` transform="rotate(${SHAN[zuo].deg} ${C} ${C})"` : '';
  out.push(
    `<g class="lp__needle" id="needle" aria-hidden="true"${turn}>` +
      `<line x1="${f2(C)}" y1="${f2(C + 64)}" x2="${f2(C)}" y2="${f2(C - 64)}"/>` +
      `<circle cx="${f2(C)}" cy="${f2(C + 64)}" r="3.4"/></g>`,
  );
  return out.join('');
}

// ---- board -----------------------------------------------------------------

const dash = (n) => (n ? NUM[n] : '');

function cell(k, cls, tip, inner) {
  const g = GONG[k];
  const label = `${g.gua}宫 ${g.dir}。${tip.replace(/\n/g, '，')}`;
  const mid = k === 5 ? ' gong--mid' : '';
  return `<div class="gong${mid}${cls}" title="${tip}" aria-label="${label}">${inner}</div>`;
}

const foot = (k, extra = '') => `<span class="gong__foot"><span class="gong__name">${GONG[k].gua} · ${GONG[k].dir}</span>${extra}</span>`;

function shiCell(k, layers) {
  const y = layers.stars.yun[k];
  const n = layers.stars.nian?.[k];
  const tip = n
    ? `流年${starFull(n)} · ${jiNian(n, layers.yun)}\n运星${STAR[y].name}`
    : `运星${STAR[y].name}`;
  const wang = n === layers.yun ? ' is-wang' : '';
  return cell(k, '', tip,
    `<span class="gong__yun">${NUM[y]}</span><b class="gong__nian${wang}">${dash(n)}</b>${foot(k)}`);
}

function zhaiCell(k, layers) {
  const { c, yun } = layers;
  const { shan, xiang } = c.gongs[k];
  const y = c.gongs[k].yun;
  const n = layers.stars.nian?.[k];
  const line = (cap, s) => `${cap}${starFull(s)}（${STAR[s].wx}） · ${starState(s, yun)}`;
  const tip = [line('山星', shan), line('向星', xiang), `运星${STAR[y].name}`, ...(n ? [`流年${STAR[n].name}`] : [])].join('\n');
  const zuo = k === c.zuo.gong;
  const xiangSide = k === c.xiang.gong;
  const wang = (s) => (s === yun ? ' is-wang' : '');
  let inner = '';
  if (zuo) inner += '<i class="gong__tag">坐</i>';
  if (xiangSide) inner += '<i class="gong__tag gong__tag--xiang">向</i>';
  inner += `<span class="gong__stars"><b class="gong__shan${wang(shan)}">${NUM[shan]}</b><b class="gong__xiang${wang(xiang)}">${NUM[xiang]}</b></span>`;
  inner += `<span class="gong__yun">${NUM[y]}</span>`;
  if (k === 5) {
    inner += `<span class="gong__flow">山${NUM[c.shanIn.star]}${way(c.shanIn.forward)} · 向${NUM[c.xiangIn.star]}${way(c.xiangIn.forward)}</span>`;
  }
  inner += foot(k, `<span class="gong__nian" aria-hidden="true">${dash(n)}</span>`);
  const cls = `${zuo ? ' is-zuo' : ''}${xiangSide ? ' is-xiang' : ''}`;
  return cell(k, cls, tip, inner);
}

/** The nine cells of the board in LAYOUT order. */
export function panHtml(kind, layers) {
  return LAYOUT.map((k) => (kind === 'shi' ? shiCell(k, layers) : zhaiCell(k, layers))).join('');
}

// ---- star list -------------------------------------------------------------

const placeOf = (stars, s) => ALL.find((k) => stars[k] === s);

/** The nine stars with where each shown layer puts them: {sub, html}. */
export function starsHtml(layers, shown) {
  const { yun } = layers;
  const house = Boolean(layers.c);
  const keys = shown.filter((key) => layers.stars[key]);
  const sub = `各星所落 · ${keys.map((key) => LAYER_CAP[key]).join('')} · 旺衰以${NUM[yun]}运论`;
  const rows = [];
  for (let s = 1; s <= 9; s++) {
    const tone = house ? jiOf(s, yun) : jiNian(s, yun);
    const cls = tone === '大凶' ? ' is-dax' : tone.includes('吉') ? ' is-ji' : '';
    const places = keys.map((key) => {
      const k = placeOf(layers.stars[key], s);
      const where = k === 5 ? '中宫' : `${GONG[k].gua}宫（${GONG[k].dir}）`;
      return `<span title="${LAYER_CAP[key]}星落${where}"><small>${LAYER_CAP[key]}</small>${k === 5 ? '中' : GONG[k].gua}</span>`;
    });
    const say = STAR_SAY[s];
    rows.push(
      `<li class="xing${cls}"><b class="xing__num">${NUM[s]}</b><div class="xing__body">` +
        `<p class="xing__head"><span class="xing__name">${starFull(s)}</span><i class="xing__ji">${tone}</i>` +
        `<span class="xing__state">${starState(s, yun)}</span><span class="xing__key">${say.key} · ${STAR[s].wx}</span>` +
        `<span class="xing__at">${places.join('')}</span></p>` +
        `<p class="xing__say">${say.say}${say.yi}</p></div></li>`,
    );
  }
  return { sub, html: rows.join('') };
}

// ---- side panels -----------------------------------------------------------

const TONES = ['大凶', '凶', '平', '吉', '大吉'];
const yunName = (n) => `${yuanOf(n)}${NUM[n]}运`;

/** The time chart's side: the year's period line and its palaces by tone. */
export function shiHtml(layers, year) {
  const { yun } = layers;
  const span = yunSpan(yun, year);
  const line = `${year} 年属<em>${yunName(yun)}</em>（${span.from}—${span.to}） · ${STAR[yearStar(year)].name}入中`;
  const nian = layers.stars.nian;
  const html = TONES.map((tone) => {
    const places = LAYOUT.filter((k) => jiNian(nian[k], yun) === tone).map((k) => {
      const s = nian[k];
      return `${k === 5 ? '中宫' : GONG[k].dir}（${STAR[s].name}${STAR_SAY[s].key.split(' · ')[0]}）`;
    });
    return places.length ? `<p class="ju__mark"><em>${tone}</em>${places.join('、')}</p>` : '';
  }).join('');
  return { line, html };
}

/** The house chart's side: period line, the stars at sitting and facing, and the patterns. */
export function zhaiHtml(layers, house, year) {
  const { c, yun } = layers;
  const near = house.build ?? year ?? 2024;
  const span = yunSpan(yun, near);
  let line = `${house.build ? `${house.build} 年建成，` : ''}<em>${yunName(yun)}宅</em>（${span.from}—${span.to}）`;
  if (year !== null && year !== undefined) {
    const now = yunOfYear(year);
    const note = now === yun
      ? `${year} 年亦属${NUM[now]}运，本宅正当令。`
      : `${year} 年已属${NUM[now]}运：当令旺星为${NUM[now]}，本宅旺星${NUM[yun]}已${starState(yun, now)}。`;
    line += `<br><span>${note}</span>`;
  }
  const zg = c.gongs[c.zuo.gong];
  const xg = c.gongs[c.xiang.gong];
  const sub = `坐宫 山${NUM[zg.shan]}向${NUM[zg.xiang]} · 向宫 山${NUM[xg.shan]}向${NUM[xg.xiang]}`;
  let html = '';
  if (c.ju) html += `<p class="ju__name">${c.ju}</p><p class="ju__say">${JU[c.ju]}</p>`;
  for (const [name, text] of c.marks) html += `<p class="ju__mark"><em>${name}</em>${text}</p>`;
  html += `<p class="ju__mark"><em>立极</em>${c.zuo.name}属${GONG[c.zuo.gong].gua}宫${YUAN[c.zuo.yuan]}；` +
    `山星${NUM[c.shanIn.star]}入中${way(c.shanIn.forward)}飞，向星${NUM[c.xiangIn.star]}入中${way(c.xiangIn.forward)}飞。</p>`;
  return { line, sub, html };
}
