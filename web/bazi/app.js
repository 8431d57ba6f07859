// The four-pillar page's controller and entry: it gathers the page's
// elements, keeps the one plain state (state.js), mounts the time board
// (board.js), the natal tab (natal.js) and the entry form (entry.js), switches
// the two tabs, and reads what storage and the link bring at boot. One state,
// one render cycle: every change ends in `render`.

import { clockNowMinute as nowMinute } from '../shared/calendar.js';
import { GAN, ZHI, WUXING } from '../shared/ganzhi.js';
import { termTable, YEAR_MIN, YEAR_MAX } from '../shared/solar.js';
import { LEGACY_KEY } from './records.js';
import { readLink, linkQuery } from './link.js';
import { attachSavedCharts } from './saved-charts.js';
import { createState, readBen, sideOf, benOfLink, SIDE_KEY } from './state.js';
import { mountBoard } from './board.js';
import { mountNatal } from './natal.js';
import { mountEntry } from './entry.js';
import { loadLocal as load, storeLocal as store } from '../shared/local-store.js';

function ringArt(svg) {
  const NS = 'http://www.w3.org/2000/svg';
  const add = (tag, attrs, text) => {
    const el = svg.ownerDocument.createElementNS(NS, tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
    if (text) el.textContent = text;
    svg.append(el);
  };
  for (const r of [180, 140, 96]) add('circle', { cx: 200, cy: 200, r, fill: 'none', stroke: 'currentColor', 'stroke-width': 1 });
  const ring = (chars, r, size) =>
    chars.forEach((ch, i) => {
      const a = (2 * Math.PI * i) / chars.length;
      add('text', {
        x: (200 + r * Math.sin(a)).toFixed(2),
        y: (200 - r * Math.cos(a)).toFixed(2),
        'font-size': size,
        'text-anchor': 'middle',
        'dominant-baseline': 'central',
        fill: 'currentColor',
      }, ch);
    });
  ring(ZHI, 160, 20);
  ring(GAN, 118, 18);
  ring(WUXING, 68, 16);
}

/** Mounts the page on `doc`. */
export function mountBazi(doc = document) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const el = {
    stage: $('stage'),
    cells: $('cells'),
    dial: $('dial'),
    board: $('board'),
    benBoard: $('benBoard'),
    side: $('side'),
    grid: $('grid'),
    crownBazi: $('crownBazi'),
    crownJie: $('crownJie'),
    held: $('held'),
    pinBar: $('pinBar'),
    pinCount: $('pinCount'),
    found: $('found'),
    foundWhen: $('foundWhen'),
    foundZhu: $('foundZhu'),
    prevHit: $('prevHit'),
    nextHit: $('nextHit'),
    nowBtn: $('nowBtn'),
    pinMsg: $('pinMsg'),
    benMsg: $('benMsg'),
    benChartPane: $('benChartPane'),
    ben: $('ben'),
    xcCols: $('xcCols'),
    flow: $('flow'),
    savedPanel: $('savedPanel'),
    savedView: $('savedView'),
    benView: $('benView'),
    benTabs: doc.querySelector('.ben-tabs'),
    form: $('benForm'),
    newSaved: $('newSavedChart'),
    savedName: $('savedName'),
    formHow: $('formHow'),
    formCells: $('formCells'),
    benInput: $('benInput'),
    preview: $('formPreview'),
  };
  const modeTabs = [...doc.querySelectorAll('.modes__main [role="tab"]')];
  const sep = doc.querySelector('.modes__sep');

  const state = createState(nowMinute());
  const page = {
    doc,
    win,
    el,
    state,
    render,
    store,
    nowMinute,
    sexRadios: () => doc.querySelectorAll('input[name="benSex"]'),
  };

  ringArt($('ringArt'));
  const board = mountBoard(page);
  const natal = (page.natal = mountNatal(page));
  const entry = (page.entry = mountEntry(page));
  const saver = (page.saver = attachSavedCharts({
    applyRecord: natal.applyRecord,
    editRecord: (record) => entry.open(record),
    newRecord: () => entry.open(null),
    closeForm: entry.close,
  }));

  function drawTabs() {
    const ming = state.side === 'ming';
    for (const t of modeTabs) {
      const on = t.dataset.mode === state.side;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
    }
    el.dial.hidden = ming;
    el.board.hidden = ming;
    el.side.hidden = ming;
    el.benBoard.hidden = !ming;
    el.benTabs.hidden = !ming;
    sep.hidden = !ming;
    el.stage.classList.toggle('is-ming', ming);
  }

  function render() {
    board.render();
    drawTabs();
    // The natal half is hidden on the time board; drawing it there would only
    // slow down every turn of the dial.
    if (state.side === 'ming') natal.render();
  }

  function selectSide(next) {
    if (state.side === 'pin' && next !== 'pin') state.board.pins = {};
    state.side = next;
    store(SIDE_KEY, JSON.stringify(next));
    state.natal.picked = null;
    render();
  }

  for (const t of modeTabs) t.addEventListener('click', () => selectSide(t.dataset.mode));
  doc.querySelector('.modes__main').addEventListener('keydown', (e) => {
    const i = modeTabs.findIndex((t) => t.dataset.mode === state.side);
    let j = null;
    if (e.key === 'ArrowRight') j = (i + 1) % modeTabs.length;
    else if (e.key === 'ArrowLeft') j = (i - 1 + modeTabs.length) % modeTabs.length;
    else if (e.key === 'Home') j = 0;
    else if (e.key === 'End') j = modeTabs.length - 1;
    if (j === null) return;
    e.preventDefault();
    selectSide(modeTabs[j].dataset.mode);
    modeTabs[j].focus();
  });

  $('saveShi').addEventListener('click', () => {
    selectSide('ming');
    saver.clearEdit();
    entry.open(null, state.board.when);
  });

  // ---- boot ---------------------------------------------------------------

  state.side = sideOf(load(SIDE_KEY));
  state.natal.ben = readBen(load(LEGACY_KEY));
  if (state.natal.ben) state.form.sex = state.natal.ben.sex;
  state.natal.view = state.natal.ben ? 'chart' : 'saved';

  const link = readLink(win.location.search);
  if (link) {
    state.natal.link = link;
    state.natal.ben = benOfLink(link);
    if (link.sex !== null) state.form.sex = link.sex;
    state.natal.linkYear = link.year ?? null;
    state.natal.view = 'chart';
    state.side = 'ming';
  }

  render();

  if (link) {
    const button = (text, onClick) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'ghost ben__save';
      b.textContent = text;
      b.addEventListener('click', onClick);
      return b;
    };
    if (link.sex === null) {
      const reload = (sex) => () => {
        win.location.href = `${win.location.pathname}?${linkQuery({ ...link, sex })}${win.location.hash}`;
      };
      natal.say(['来自链接的命盘，性别尚未提供；四柱已排出，补充后可看大运与保存。', ' ', button('补为男命', reload(1)), ' ', button('补为女命', reload(0))]);
    } else {
      natal.say(['来自链接的命盘，尚未保存。', ' ', button('存为命盘', async () => {
        saver.clearEdit();
        const saved = await (link.type === 'birth'
          ? saver.saveBirth({ ...link.clock, tz: link.tz }, link.sex, '')
          : saver.savePillars(link.pillars, link.sex, ''));
        if (saved) natal.applyRecord(saved);
      })]);
    }
  }

  if (typeof win.requestIdleCallback === 'function') {
    win.requestIdleCallback(() => {
      const y = state.board.when.getUTCFullYear();
      for (let k = y - 1; k <= y + 3; k++) if (k >= YEAR_MIN && k <= YEAR_MAX) termTable(k);
    });
  }

  return { render, selectSide, openForm: entry.open, state };
}

if (typeof document !== 'undefined' && document.getElementById('stage')) mountBazi(document);
