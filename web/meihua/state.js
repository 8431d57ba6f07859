// The plum-blossom page's plain state, its fixed tables, the header and
// number-panel texts, and the snapshot a deep link stands for. Nothing here
// touches the page.

import { clockDate as civilClockDate } from '../shared/chart-link.js';
import { esc } from '../shared/html.js';
import { ZHI } from '../shared/ganzhi.js';
import { TRIGRAMS, ORDER, shichenOf, ganzhiOf, paipanShi } from './meihua.js';
import { guaMarkup } from './view.js';
import { clockOf } from './chart-state.js';

const NUMS = ['一', '二', '三', '四', '五', '六', '七', '八', '九', '十', '十一', '十二'];

export const OPTIONS = Object.freeze([
  Object.freeze({ value: 'auto', name: '自动', span: '依此刻时辰', num: '', hour: null }),
  ...ZHI.map((z, k) => Object.freeze({
    value: String(k + 1),
    name: `${z}时`,
    span: `${String((k * 2 + 23) % 24).padStart(2, '0')}–${String((k * 2 + 1) % 24).padStart(2, '0')}`,
    num: NUMS[k],
    hour: (k * 2 + 23) % 24,
  })),
]);

export const VOID_TEXT = Object.freeze({
  xiang: '择定上下二卦，卦即自成 —— 上卦为外、下卦为内。<br>时辰依起卦当下自取，不必手填。',
  shi: '年月日时皆已在左，起卦即成。<br>默认此时此刻，亦可改作往时。',
  li: '左侧点选一条卦例，盘即现于此。',
  liEmpty: '尚无卦例。<br>起卦后点「保存卦例」，便存于此。',
});

export const CAST_MS = 620;

/**
 * A fresh state at the clock date `now`: `mode` the open tab; `picked` the two
 * trigrams and `input` the typed pair (tiles and input); `shi` the hour choice
 * and `picker` its list; `when` the time panel's moment; `currentChart` the
 * cast on the plate (trigram ids and stored clock), `busy` and `castSeq` the
 * cast under way; `journal` the case journal as last read, the case on the
 * plate, the one waiting for its deletion and the one in the form.
 */
export function createState(now) {
  return {
    mode: 'xiang',
    picked: { upper: null, lower: null },
    input: '',
    shi: { value: 'auto' },
    picker: { open: false, active: 0 },
    when: { follow: true, at: now },
    currentChart: null,
    busy: false,
    castSeq: 0,
    journal: { cases: [], selected: null, deleting: null, editing: null },
  };
}

const p2 = (n) => String(n).padStart(2, '0');

/** The three header texts of a moment. */
export function headerOf(now) {
  const s = shichenOf(now);
  const g = ganzhiOf(now);
  return {
    date: `${now.getUTCFullYear()}年${now.getUTCMonth() + 1}月${now.getUTCDate()}日 ${p2(now.getUTCHours())}:${p2(now.getUTCMinutes())}`,
    shi: `${s.label} · 数 ${s.num}`,
    gz: `${g.day}日 ${g.hour}时`,
  };
}

/** The lunar line of the time panel (markup) for the numbers of a cast. */
export function lunarLine(qi, at) {
  const late = at.getUTCHours() >= 23 ? '（子时已入次日）' : '';
  return `农历${esc(qi.yearName)}年 ${esc(qi.lunar.monthName)}${esc(qi.lunar.dayName)} · <b>${esc(qi.shichen.label)}</b>${late}`;
}

const tri = (n) => TRIGRAMS[ORDER[n - 1]];

/** The number panel: the four counts and the three sums that make the cast. */
export function qiHtml(qi, yaoTitle) {
  const cell = (label, value, num) => `<div><span>${label}</span><b>${esc(value)}</b><i>${num}</i></div>`;
  const row = (key, sum, mod, gua) => `<div class="qi__row"><span class="qi__key">${key}</span>`
    + `<span class="qi__sum">${sum}</span><span class="qi__mod">${mod}</span><span class="qi__gua">${gua}</span></div>`;
  const up = tri(qi.up);
  const low = tri(qi.low);
  return `<div class="qi__nums">${cell('年', qi.yearZhi, qi.year)}${cell('月', qi.lunar.monthName.replace(/月$/, ''), qi.month)}`
    + `${cell('日', qi.lunar.dayName, qi.day)}${cell('时', qi.shichen.zhi, qi.shi)}</div>`
    + row('上卦', `${qi.year} ＋ ${qi.month} ＋ ${qi.day} ＝ ${qi.base}`, `除八余 ${qi.base % 8}`, `${guaMarkup(up.lines)}${up.name}`)
    + row('下卦', `${qi.base} ＋ ${qi.shi} ＝ ${qi.total}`, `除八余 ${qi.total % 8}`, `${guaMarkup(low.lines)}${low.name}`)
    + row('动爻', `${qi.total}`, `除六余 ${qi.total % 6}`, esc(yaoTitle))
    + '<p class="qi__note">余零作八、作六 · 先天数 乾一 兑二 离三 震四 巽五 坎六 艮七 坤八</p>';
}

/** The snapshot a deep link stands for (still to be checked by readChartState). */
export function snapshotOfLink(link) {
  const at = civilClockDate(link.clock);
  const clock = clockOf(at);
  let pair = { upper: link.upper, lower: link.lower };
  if (link.method === 'shi') {
    const c = paipanShi(at);
    pair = { upper: c.ben.upper.id, lower: c.ben.lower.id };
  }
  const xiang = link.method === 'xiang';
  return {
    version: 1,
    mode: link.method,
    chart: { ...pair, clock },
    picked: xiang ? { ...pair } : { upper: null, lower: null },
    input: xiang ? TRIGRAMS[pair.upper].name + TRIGRAMS[pair.lower].name : '',
    shi: 'auto',
    follow: false,
    when: [...clock],
    scrollY: 0,
  };
}
