// The almanac page's controller and entry: it gathers the elements, keeps the
// one plain state (state.js), mounts the grid (grid.js) and the year and month
// fields (fields.js), and owns `render` and the moves every control ends in:
// go to a day, turn the month, jump to a year and month.

import { clockNow } from '../shared/calendar.js';
import { dayInfo, nextTerm } from './almanac.js';
import { readLink } from './link.js';
import { dayParts } from './view.js';
import { ringMarkup } from './ring.js';
import { createState, choose, flipTarget, jumpTarget, todayOf } from './state.js';
import { mountGrid } from './grid.js';
import { mountFields } from './fields.js';

const MINUTE_MS = 60000;

/** Mounts the page on `doc`. */
export function mountAlmanac(doc = document) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const el = {
    grid: $('grid'),
    prev: $('prevMonth'),
    next: $('nextMonth'),
    todayBtn: $('todayBtn'),
    year: $('yearVal'),
    month: $('monthVal'),
    sub: $('calSub'),
    away: $('dayAway'),
    solar: $('daySolar'),
    lunar: $('dayLunar'),
    dayYear: $('dayYear'),
    gz: $('dayGz'),
    rows: $('dayRows'),
    crownToday: $('crownToday'),
    crownTerm: $('crownTerm'),
  };

  const state = createState(todayOf(clockNow()), readLink(win.location.search));
  // A query that no longer governs (an impossible date) still leaves with the next choice.
  let queried = Boolean(win.location.search);

  const page = { doc, win, el, state, render, go, flip, jump };
  $('ringArt').innerHTML = ringMarkup();
  const grid = mountGrid(page);
  const fields = mountFields(page);

  let crowned = null;
  function paintCrown() {
    if (crowned === state.today) return;
    crowned = state.today;
    const info = dayInfo(state.today);
    el.crownToday.innerHTML =
      `<span>${info.gz.year}年</span> <span>${info.gz.month}月</span> <span>${info.gz.day}日</span>`;
    const next = info.term ? null : nextTerm(state.today);
    el.crownTerm.textContent = info.term
      ? `今日${info.term.name}`
      : next ? `${next.name}在 ${next.day - state.today} 日后` : '—';
  }

  function paintDay() {
    const p = dayParts(state.sel, state.today);
    el.away.textContent = p.away;
    el.solar.innerHTML = p.solar;
    el.lunar.textContent = p.lunar;
    el.dayYear.textContent = p.year;
    el.gz.innerHTML = p.gz;
    el.rows.innerHTML = p.rows;
  }

  function render() {
    paintCrown();
    grid.render();
    fields.render();
    paintDay();
  }

  /** Chooses day n; `focus` puts the focus on its cell. */
  function go(n, { focus = false } = {}) {
    const before = state.sel;
    const held = doc.activeElement;
    const gridHeld = el.grid.contains(held);
    const { unlink, turned } = choose(state, n);
    if (unlink || (queried && state.sel !== before)) {
      queried = false;
      win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
    }
    render();
    // A new month draws the grid anew and a focused cell is gone: the chosen
    // one takes the focus, unless a field or a button of the bar holds it.
    const idle = !held || held === doc.body;
    if (focus || gridHeld || (turned && idle)) {
      el.grid.querySelector(`[data-n="${state.sel}"]`)?.focus({ preventScroll: true });
    }
  }

  function flip(dir, opts) {
    const n = flipTarget(state, dir);
    if (n !== null) go(n, opts);
  }

  function jump(y, m, opts) {
    go(jumpTarget(state, y, m), opts);
  }

  render();

  win.setInterval(() => {
    const today = todayOf(clockNow());
    if (today === state.today) return;
    state.today = today;
    render();
  }, MINUTE_MS);

  return { state, render, go, flip, jump };
}

if (typeof document !== 'undefined' && document.getElementById('grid')) mountAlmanac(document);
