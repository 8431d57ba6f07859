// The almanac's views: pure functions from day numbers to HTML strings, shared
// by the page and the AI tool's result, so that the month in an assistant's
// conversation looks exactly like the page.

import { GAN, ZHI, GAN_WX, ZHI_WX } from '../shared/ganzhi.js';
import { YEAR_MIN, YEAR_MAX } from '../shared/solar.js';
import { farNotes } from '../shared/calendar.js';
import { esc } from '../shared/html.js';
import { WEEK, dayInfo, cellNote, monthGrid, nextTerm, dayNo, ymdOf } from './almanac.js';
import { bjDay, dayStartMs, onMeanTime } from './lunar.js';

/** The first and last day the views draw: 0001-01-01 (Julian) and 3000-12-31. */
export const FIRST_DAY = dayNo(YEAR_MIN, 1, 1);
export const LAST_DAY = dayNo(YEAR_MAX, 12, 31);

const pad = (v) => String(v).padStart(2, '0');

/**
 * Civil date and time {n, y, m, d, h, mi} of an instant on the China clock:
 * Beijing local mean time before 1929, UTC+8 after, the clock the almanac's
 * days are counted on. A term near midnight thus falls on the day that holds it.
 */
export function chinaClockAt(ms) {
  const n = bjDay(ms);
  const minutes = Math.floor((ms - dayStartMs(n)) / 60000);
  return { n, ...ymdOf(n), h: Math.floor(minutes / 60), mi: minutes % 60 };
}

/** "HH:mm" of an instant on the China clock. */
export function bjClock(ms) {
  const c = chinaClockAt(ms);
  return `${pad(c.h)}:${pad(c.mi)}`;
}

/** The name of the clock an instant's time is told on: local mean time before 1929. */
export function clockName(ms) {
  return onMeanTime(ms) ? '北京地方平时' : '北京时间';
}

// The page names the clock only where it is not today's Beijing time.
const meanLabel = (ms) => (onMeanTime(ms) ? `${clockName(ms)} ` : '');

export const WEEK_HEAD =
  '<span>一</span><span>二</span><span>三</span><span>四</span><span>五</span>' +
  '<span class="is-rest">六</span><span class="is-rest">日</span>';

const inRange = (n) => n >= FIRST_DAY && n <= LAST_DAY;

function cellHtml(n, inMonth, sel, today) {
  if (!inRange(n)) return '<span class="dd dd--void"></span>';
  const info = dayInfo(n);
  const note = cellNote(info);
  const cls = ['dd'];
  if (!inMonth) cls.push('is-out');
  if (info.week === 0 || info.week === 6) cls.push('is-rest');
  if (n === today) cls.push('is-today');
  let label = `${info.m}月${info.d}日 星期${WEEK[info.week]}`;
  if (info.lunar) label += `，农历${info.lunar.monthName}${info.lunar.dayName}`;
  if (note.kind === 'term' || note.kind === 'fest') label += `，${note.text}`;
  const on = n === sel;
  return `<button type="button" class="${cls.join(' ')}" data-n="${n}" aria-pressed="${on}" ` +
    `tabindex="${on ? 0 : -1}" aria-label="${esc(label)}"><b>${info.d}</b>` +
    `<small class="dd__note dd__note--${note.kind}">${esc(note.text)}</small></button>`;
}

/** The cells of month m of year y; `sel` the chosen day number, `today` today's. */
export function gridHtml(y, m, sel, today) {
  return monthGrid(y, m).map((c) => cellHtml(c.n, c.inMonth, sel, today)).join('');
}

/** The lunar months and years that civil month m of year y spans. */
export function monthSub(y, m) {
  const a = dayInfo(dayNo(y, m, 1)).lunar;
  const b = dayInfo(dayNo(y, m + 1, 1) - 1).lunar;
  if (!a || !b) return '农历';
  const months = a.monthName === b.monthName ? a.monthName : `${a.monthName} · ${b.monthName}`;
  const years = a.yearName === b.yearName
    ? `${a.yearName}${a.shengxiao}年`
    : `${a.yearName}${a.shengxiao} · ${b.yearName}${b.shengxiao}年`;
  return `农历 ${years} ${months}`;
}

const pillarHtml = (cap, name) =>
  `<div class="gz"><span class="gz__cap">${cap}</span>` +
  `<b data-wx="${GAN_WX[GAN.indexOf(name[0])]}">${name[0]}</b>` +
  `<b data-wx="${ZHI_WX[ZHI.indexOf(name[1])]}">${name[1]}</b></div>`;

const row = (label, value) => `<div class="day__row"><dt>${label}</dt><dd>${value}</dd></div>`;

/** The far-year notes of day n, the lunar note included. */
export function dayNotes(n) {
  return farNotes(ymdOf(n).y, n, { lunar: true });
}

/** Texts and HTML of the day panel for day `sel`: {away, solar, lunar, year, gz, rows}. */
export function dayParts(sel, today) {
  const info = dayInfo(sel);
  const diff = sel - today;
  const away = diff === 0 ? '即今日' : diff > 0 ? `距今 ${diff} 日后` : `距今 ${-diff} 日前`;
  const solar = `<b>${info.y}</b>年<b>${info.m}</b>月<b>${info.d}</b>日<span>星期${WEEK[info.week]}</span>`;
  const lu = info.lunar;
  const lunar = lu ? `${lu.monthName}${lu.dayName}` : '—';
  const year = lu ? `农历${lu.yearName}年 · 属${lu.shengxiao} · 本月${lu.days === 30 ? '大' : '小'}` : '';
  const gz = pillarHtml('年', info.gz.year) + pillarHtml('月', info.gz.month) + pillarHtml('日', info.gz.day);

  const rows = [];
  if (info.term) {
    rows.push(row('节气', `<em>${info.term.name}</em> · ${meanLabel(info.term.ms)}${bjClock(info.term.ms)} 交`));
  } else {
    const next = nextTerm(sel);
    if (next) {
      const c = chinaClockAt(next.ms);
      rows.push(row('节气', `下一气 <em>${next.name}</em> · ${c.m}月${c.d}日 ${meanLabel(next.ms)}${bjClock(next.ms)}（${next.day - sel} 日后）`));
    } else {
      rows.push(row('节气', '—'));
    }
  }
  rows.push(row('节日', info.festivals.length ? info.festivals.map((f) => `<em>${f}</em>`).join('、') : '—'));
  rows.push(row('值日', `${info.jianchu}日`));
  rows.push(row('冲煞', `冲${info.chong.animal}（${info.chong.zhi}） · 煞${info.chong.sha}`));
  if (info.phase) rows.push(row('月相', `${info.phase.kind} · ${meanLabel(info.phase.ms)}${bjClock(info.phase.ms)}`));
  const notes = dayNotes(sel);
  if (notes.length) rows.push(row('远年', esc(notes.join('；'))));
  return { away, solar, lunar, year, gz, rows: rows.join('') };
}

/** The month of day `sel` as the tool shows it: bar, week header and grid. */
export function monthHtml(sel, today) {
  const { y, m } = ymdOf(sel);
  return '<section class="cal"><div class="cal__bar"><div class="cal__title">' +
    `<b class="turn__val">${y}</b><span>年</span><b class="turn__val">${m}</b><span>月</span>` +
    `<span class="cal__sub">${esc(monthSub(y, m))}</span></div></div>` +
    `<div class="cal__week">${WEEK_HEAD}</div>` +
    `<div class="cal__grid">${gridHtml(y, m, sel, today)}</div></section>`;
}
