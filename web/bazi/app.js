// The four-pillar page: the time board (a dial, the chart, pins and the walker)
// and the natal tab (saved charts, the natal chart with its luck and flow
// columns, and the quick clash table). One state, one render cycle.

import { mountDial, WHEEL_STEP } from '../shared/dial.js';
import { clockNow, clockDate, civilAt, civilOfClock, clockYmd } from '../shared/calendar.js';
import { GAN, ZHI, GAN_WX, ZHI_WX, WUXING, jiaziIndex } from '../shared/ganzhi.js';
import { termTable, YEAR_MIN, YEAR_MAX, VERIFIED_MIN, VERIFIED_MAX } from '../shared/solar.js';
import { clockDate as clockOfFace } from '../shared/chart-link.js';
import { paipan, pillarsOf, parseBazi, localTzOf, PILLARS } from './bazi.js';
import { impossible, stepTo, search } from './search.js';
import { dayun, dayunOrder, stepOfYear, liunian, liuri, liushi } from './dayun.js';
import { gridHtml, benZi, flowOf, flowPanelHtml, xcHtml, yearOk, firstStep, SHI_NAME } from './view.js';
import { LEGACY_KEY, normalizeRecord, recordDate, recordPillars } from './records.js';
import { readLink, linkQuery } from './link.js';
import { attachSavedCharts } from './saved-charts.js';

const SIDE_KEY = 'bazi.side.v1';
const SPIN_MS = 420;
const GUESS_LIMIT = 12;
const PIN_ORDER = ['0g', '1g', '2g', '3g', '0z', '1z', '2z', '3z'];

const esc = (v) =>
  String(v ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');

const wxOf = (ch) => (GAN.includes(ch) ? GAN_WX[GAN.indexOf(ch)] : ZHI_WX[ZHI.indexOf(ch)]);

/** The present on the machine's clock, seconds cleared. */
function nowMinute() {
  const t = clockNow();
  t.setUTCSeconds(0, 0);
  return t;
}

// Guarded storage: a throwing storage (a private window) remembers nothing.
function load(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** The tab a stored value opens: the old quick-clash tab now lives in 命盘. */
export function sideOf(text) {
  let v = null;
  try {
    v = JSON.parse(text);
  } catch {
    v = null;
  }
  return v === 'ming' || v === 'xc' ? 'ming' : 'pin';
}

/** The natal chart kept under bazi.benming.v1, or null. */
export function readBen(text) {
  let raw;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== 'object' || !Array.isArray(raw.pillars)) return null;
  if (!raw.pillars.every((p) => typeof p === 'string')) return null;
  const parsed = parseBazi(raw.pillars.join(' '));
  if (parsed.error) return null;
  const sex = raw.sex === 0 ? 0 : 1;
  let birth = null;
  if (raw.birth && typeof raw.birth === 'object') {
    const rec = normalizeRecord({ ...raw.birth, id: 'ben', name: '', sex, type: 'birth' });
    if (rec) birth = { year: rec.year, month: rec.month, day: rec.day, hour: rec.hour, minute: rec.minute, tz: rec.tz };
  }
  return { pillars: parsed.pillars, sex, birth };
}

/** Text of the walker when the scan ran out: it names the last year scanned. */
export function noHitMessage(from, dir, years = 200) {
  const y = from.getUTCFullYear();
  if (dir > 0) return `自此往后，至 ${Math.min(y + years, YEAR_MAX + 1) - 1} 年再无合于所钉者。`;
  return `自此往前，至 ${Math.max(y - years, YEAR_MIN - 1) + 1} 年再无合于所钉者。`;
}

const jiaziOf = (p) => jiaziIndex(GAN.indexOf(p.gan), ZHI.indexOf(p.zhi));

// Guessed births of typed pillars, by the four jiazi. The scan covers the
// verified years only: a typed chart is almost always a living person's.
const guessCache = new Map();
export function guessesOf(pillars) {
  const key = pillars.map(jiaziOf).join(',');
  if (!guessCache.has(key)) {
    const pins = {};
    pillars.forEach((p, i) => {
      pins[`${i}g`] = p.gan;
      pins[`${i}z`] = p.zhi;
    });
    const r = search(pins, {
      from: clockDate(VERIFIED_MIN, 0, 1, 0, 0),
      years: VERIFIED_MAX - VERIFIED_MIN + 1,
      limit: GUESS_LIMIT,
    });
    guessCache.set(key, r.results.map((h) => h.when));
  }
  return guessCache.get(key);
}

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
    pinMsg: $('pinMsg'),
    benMsg: $('benMsg'),
    benChartPane: $('benChartPane'),
    ben: $('ben'),
    xcCols: $('xcCols'),
    flow: $('flow'),
    savedPanel: $('savedPanel'),
    savedView: $('savedView'),
    benView: $('benView'),
    form: $('benForm'),
    newSaved: $('newSavedChart'),
    savedName: $('savedName'),
    formHow: $('formHow'),
    formCells: $('formCells'),
    benInput: $('benInput'),
    preview: $('formPreview'),
  };
  const modeTabs = [...doc.querySelectorAll('.modes__main [role="tab"]')];
  const benTabs = doc.querySelector('.ben-tabs');
  const sep = doc.querySelector('.modes__sep');

  // Time board.
  const state = { when: nowMinute(), sex: 1, tz: 0, pins: {} };
  state.tz = localTzOf(state.when);
  let side = 'pin';
  let picked = null;
  let spinTimer = 0;
  let foundWheel = 0;

  // Natal tab.
  let ben = null;
  let benView = 'saved';
  const form = { sex: 1, how: 'birth', when: nowMinute(), tz: null };
  let flowSel = null;
  let lastFlow = null;
  let guessIdx = null;
  let link = null;
  let linkYear = null;
  const flowWheel = {};

  ringArt($('ringArt'));
  const dial = mountDial($('cells'), {
    get: () => state.when,
    set: (d) => {
      state.when = d;
      render();
    },
  });

  // ---- time board ---------------------------------------------------------

  function pinZi(pil, i, part) {
    const k = `${i}${part}`;
    const ch = part === 'g' ? pil.gan : pil.zhi;
    const wx = part === 'g' ? pil.ganWx : pil.zhiWx;
    const on = state.pins[k] === ch;
    const label = `${PILLARS[i]}${part === 'g' ? '天干' : '地支'} ${ch}，${on ? '已钉，点此释放' : '点此钉住'}`;
    return (
      `<button type="button" class="zi" data-pin data-k="${k}" data-zi="${esc(ch)}" data-wx="${esc(wx)}" ` +
      `aria-pressed="${on}" aria-label="${esc(label)}"><b>${esc(ch)}</b><span class="zi__wx">${esc(wx)}</span></button>`
    );
  }

  const pinLabel = (k) => (k === '2g' ? '日主' : PILLARS[Number(k[0])].replace('柱', '') + (k[1] === 'g' ? '干' : '支'));

  function drawPins() {
    const keys = PIN_ORDER.filter((k) => state.pins[k]);
    if (!keys.length) {
      el.pinBar.hidden = true;
      el.held.innerHTML =
        '<p class="pin__void">未钉一字。<br>点排盘中的天干或地支，即钉住该位之字；此处便可在合于所钉的时辰之间前后游走，生辰与排盘随之而动。</p>';
      return;
    }
    el.pinBar.hidden = false;
    el.pinCount.textContent = `已钉 ${keys.length} 字`;
    el.held.innerHTML = keys
      .map((k) => {
        const ch = state.pins[k];
        const place = `grid-column:${Number(k[0]) + 1};grid-row:${k[1] === 'g' ? 1 : 2}`;
        return (
          `<button type="button" class="held" data-unpin="${k}" style="${place}" aria-label="${esc(`释放 ${pinLabel(k)} ${ch}`)}">` +
          `<span class="held__pos">${esc(pinLabel(k))}</span>` +
          `<span class="held__zi" data-wx="${esc(wxOf(ch))}">${esc(ch)}</span>` +
          '<span class="held__x" aria-hidden="true">✕</span></button>'
        );
      })
      .join('');
  }

  function drawWalker(chart) {
    const any = PIN_ORDER.some((k) => state.pins[k]);
    el.found.hidden = !any;
    if (!any) {
      el.pinMsg.hidden = true;
      return;
    }
    const conflict = impossible(state.pins);
    el.pinMsg.textContent = conflict ?? '';
    el.pinMsg.hidden = !conflict;
    el.foundWhen.innerHTML =
      `<span class="found__stamp"><span>${clockYmd(state.when)}</span>` +
      `<span>${SHI_NAME[chart.shichen.index]}</span></span>`;
    el.foundZhu.innerHTML = chart.pillars
      .map((p, i) => {
        const b = (part, ch, wx) =>
          `<b data-wx="${wx}"${state.pins[`${i}${part}`] ? ' class="is-pinned"' : ''}>${ch}</b>`;
        return `<span>${b('g', p.gan, p.ganWx)}${b('z', p.zhi, p.zhiWx)}</span>`;
      })
      .join('');
  }

  function drawTabs() {
    const ming = side === 'ming';
    for (const t of modeTabs) {
      const on = t.dataset.mode === side;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
    }
    el.dial.hidden = ming;
    el.board.hidden = ming;
    el.side.hidden = ming;
    el.benBoard.hidden = !ming;
    benTabs.hidden = !ming;
    sep.hidden = !ming;
    el.stage.classList.toggle('is-ming', ming);
  }

  function render() {
    state.tz = localTzOf(state.when);
    dial.paint();
    const chart = paipan(state.when, state.sex, state.tz);
    el.grid.className = 'grid';
    el.grid.style.setProperty('--cols', '4');
    el.grid.innerHTML = gridHtml(chart.pillars, side === 'pin' ? pinZi : benZi);
    el.crownBazi.innerHTML = chart.pillars.map((p) => `<span>${p.gan}${p.zhi}</span>`).join(' ');
    const next = civilAt(chart.nextJie.ms, state.tz);
    el.crownJie.innerHTML =
      `<span class="jie__terms"><span>${esc(chart.jie.name)}后 · ${SHI_NAME[chart.shichen.index]}</span>` +
      `<span>下节 ${esc(chart.nextJie.name)} ${next.m}月${next.d}日</span></span>`;
    drawPins();
    drawWalker(chart);
    drawTabs();
    // The natal half is hidden on the time board; drawing it there would only
    // slow down every turn of the dial.
    if (side === 'ming') renderBen();
  }

  function spin() {
    el.found.classList.add('is-spun');
    win.clearTimeout(spinTimer);
    spinTimer = win.setTimeout(() => el.found.classList.remove('is-spun'), SPIN_MS);
  }

  function walk(dir) {
    if (!PIN_ORDER.some((k) => state.pins[k])) return;
    const r = stepTo(state.pins, state.when, dir, { sex: state.sex, tz: state.tz });
    if (r.conflict) {
      el.pinMsg.textContent = r.conflict;
      el.pinMsg.hidden = false;
      return;
    }
    if (!r.hit) {
      el.pinMsg.textContent = noHitMessage(state.when, dir);
      el.pinMsg.hidden = false;
      return;
    }
    state.when = new Date(r.hit.when.getTime());
    render();
    spin();
  }

  el.grid.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-pin]');
    if (!b || side !== 'pin') return;
    const k = b.dataset.k;
    if (state.pins[k] === b.dataset.zi) delete state.pins[k];
    else state.pins[k] = b.dataset.zi;
    render();
  });

  el.held.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-unpin]');
    if (!b) return;
    delete state.pins[b.dataset.unpin];
    render();
  });

  $('prevHit').addEventListener('click', () => walk(-1));
  $('nextHit').addEventListener('click', () => walk(1));
  el.found.addEventListener(
    'wheel',
    (e) => {
      if (!PIN_ORDER.some((k) => state.pins[k])) return;
      e.preventDefault();
      foundWheel += e.deltaY;
      while (Math.abs(foundWheel) >= WHEEL_STEP) {
        const down = foundWheel > 0;
        foundWheel -= down ? WHEEL_STEP : -WHEEL_STEP;
        walk(down ? -1 : 1);
      }
    },
    { passive: false },
  );

  $('nowBtn').addEventListener('click', () => {
    state.when = nowMinute();
    render();
  });

  function selectSide(next) {
    if (side === 'pin' && next !== 'pin') state.pins = {};
    side = next;
    store(SIDE_KEY, JSON.stringify(next));
    picked = null;
    render();
  }

  for (const t of modeTabs) t.addEventListener('click', () => selectSide(t.dataset.mode));
  doc.querySelector('.modes__main').addEventListener('keydown', (e) => {
    const i = modeTabs.findIndex((t) => t.dataset.mode === side);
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
    openForm(null, state.when);
  });

  // ---- natal tab ----------------------------------------------------------

  function showBenView() {
    el.benChartPane.hidden = benView !== 'chart';
    el.savedPanel.hidden = benView !== 'saved';
    for (const [tab, view] of [[el.benView, 'chart'], [el.savedView, 'saved']]) {
      tab.setAttribute('aria-selected', String(benView === view));
      tab.tabIndex = benView === view ? 0 : -1;
    }
  }

  function luckOf() {
    if (ben.birth) {
      const b = ben.birth;
      return dayun(recordDate(b), b.tz, ben.sex);
    }
    const list = guessesOf(ben.pillars);
    if (!list.length) {
      return dayunOrder(jiaziOf(ben.pillars[0]), jiaziOf(ben.pillars[1]), ben.sex);
    }
    if (guessIdx === null || guessIdx >= list.length) {
      const now = clockNow().getTime();
      let idx = -1;
      list.forEach((d, i) => {
        if (d.getTime() <= now) idx = i;
      });
      guessIdx = idx >= 0 ? idx : 0;
    }
    const when = list[guessIdx];
    return { ...dayun(when, localTzOf(when), ben.sex), guess: { list, idx: guessIdx } };
  }

  function light() {
    for (const x of el.ben.querySelectorAll('.is-lit')) x.classList.remove('is-lit');
    const item = el.xcCols.querySelector('.xc__item[aria-pressed="true"]');
    if (!item) return;
    for (const k of item.dataset.lit.split(' ')) {
      for (const x of el.ben.querySelectorAll(`[data-k="${k}"]`)) x.classList.add('is-lit');
    }
  }

  function drawXc(full) {
    el.xcCols.innerHTML = xcHtml(full, picked);
    light();
  }

  function renderBen() {
    showBenView();
    for (const r of doc.querySelectorAll('input[name="benSex"]')) r.checked = Number(r.value) === form.sex;
    if (!ben) {
      el.ben.className = '';
      el.ben.style.removeProperty('--cols');
      el.ben.innerHTML = '<p class="ben__void">尚无本命。到「已存命盘」新增一张，再点「排盘」。</p>';
      el.flow.replaceChildren();
      el.xcCols.replaceChildren();
      lastFlow = null;
      return;
    }
    const natal = ben.pillars.map(jiaziOf);
    if (ben.sex === null) {
      const flows = linkYear !== null ? [{ label: '流年', jiazi: liunian(linkYear) }] : [];
      const full = pillarsOf(natal, null, flows);
      if (flows.length) full[4].sub = String(linkYear);
      el.ben.className = flows.length ? 'grid grid--flow' : 'grid';
      el.ben.style.setProperty('--cols', String(full.length));
      el.ben.innerHTML = gridHtml(full, benZi);
      el.flow.textContent = '性别未提供，乾坤、大运顺逆与起运待补。';
      lastFlow = null;
      drawXc(full);
      return;
    }
    const luck = luckOf();
    if (!flowSel && linkYear !== null) {
      flowSel = { year: linkYear, month: 0, step: luck.start ? stepOfYear(luck, linkYear) : null, day: null, hour: null };
      linkYear = null;
    }
    const f = flowOf(luck, flowSel, ben.sex);
    flowSel = f.sel;
    lastFlow = f;
    const full = pillarsOf(natal, ben.sex, f.cols.map((c) => ({ label: c.label, jiazi: c.jiazi ?? 0 })));
    f.cols.forEach((c, i) => {
      full[4 + i].sub = c.sub;
      if (c.jiazi === null) full[4 + i].empty = true;
    });
    el.ben.className = 'grid grid--flow';
    el.ben.style.setProperty('--cols', '9');
    el.ben.innerHTML = gridHtml(full, benZi);
    el.flow.innerHTML = flowPanelHtml(f);
    drawXc(full);
  }

  function say(nodes, bad = false) {
    el.benMsg.replaceChildren(...nodes);
    el.benMsg.hidden = nodes.length === 0;
    el.benMsg.classList.toggle('is-bad', bad);
  }

  function dropLink() {
    if (!link) return;
    link = null;
    linkYear = null;
    try {
      win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
    } catch {
      // An address that cannot be rewritten only brings the link back on reload.
    }
  }

  function applyRecord(record) {
    dropLink();
    const pillars = parseBazi(recordPillars(record).join(' ')).pillars;
    const birth =
      record.type === 'birth'
        ? { year: record.year, month: record.month, day: record.day, hour: record.hour, minute: record.minute, tz: record.tz }
        : null;
    ben = { pillars, sex: record.sex, birth };
    form.sex = ben.sex;
    flowSel = null;
    guessIdx = null;
    const kept = { pillars: pillars.map((p) => p.gan + p.zhi), sex: ben.sex };
    if (birth) kept.birth = birth;
    const stored = store(LEGACY_KEY, JSON.stringify(kept));
    closeForm();
    benView = 'chart';
    picked = null;
    render();
    if (stored) {
      const name = doc.createElement('span');
      if (record.name) name.setAttribute('translate', 'no');
      name.textContent = record.name || '无名氏';
      say(['当前本命：', name]);
    } else {
      say(['已载入本命对照，但浏览器未能记住。'], true);
    }
  }

  // Flow moves. Each returns the new selection, or null when it cannot move.
  const realStep = (luck, i) => {
    const s = luck.steps[i];
    return s && (s.jiazi !== null || (s.from !== null && s.from <= s.to));
  };

  function moveStep(f, dir) {
    const { luck } = f;
    const sel = { ...f.sel, day: null, hour: null };
    let idx;
    if (sel.step === null || sel.step < 0) {
      if (!luck.start) idx = dir > 0 ? 0 : null;
      else idx = dir > 0 ? firstStep(luck) : luck.steps.length - 1;
    } else {
      idx = sel.step + dir;
      while (idx >= 0 && idx < luck.steps.length && !realStep(luck, idx)) idx += dir;
      if (idx < 0 || idx >= luck.steps.length) idx = null;
    }
    if (idx === null || idx < 0) return null;
    const step = luck.steps[idx];
    sel.step = idx;
    if (step.from !== null && (sel.year < step.from || sel.year > step.to)) {
      const y = Math.max(step.from, YEAR_MIN);
      if (!yearOk(y)) return null;
      sel.year = y;
    }
    return sel;
  }

  function withYear(f, sel, year) {
    sel.year = year;
    if (f.luck.start) sel.step = stepOfYear(f.luck, year);
    return sel;
  }

  function moveYear(f, dir) {
    const y = f.sel.year + dir;
    if (!yearOk(y)) return null;
    return withYear(f, { ...f.sel, day: null, hour: null }, y);
  }

  function moveMonth(f, dir) {
    let y = f.sel.year;
    let m = f.sel.month + dir;
    if (m < 0) {
      y -= 1;
      m = 11;
    } else if (m > 11) {
      y += 1;
      m = 0;
    }
    if (!yearOk(y)) return null;
    const sel = { ...f.sel, month: m, day: null, hour: null };
    return y !== f.sel.year ? withYear(f, sel, y) : sel;
  }

  const hasHour = (ri, i) => liushi(ri.days[i], ri.from, ri.to).some((h) => h.ok);

  // The next day in a direction, across months; `skipSame` leaves out the jie
  // day's second standing when walking days (it was just shown).
  function shiftDay(f, dir, skipSame) {
    const { ri } = f;
    let i = f.day + dir;
    while (i >= 0 && i < ri.days.length && !hasHour(ri, i)) i += dir;
    if (i >= 0 && i < ri.days.length) return { sel: { ...f.sel, day: i }, ri };
    const moved = moveMonth(f, dir);
    if (!moved) return null;
    const nri = liuri(moved.year, moved.month);
    const left = ri.days[f.day];
    let j = dir > 0 ? 0 : nri.days.length - 1;
    const same = (d) => d.y === left.y && d.m === left.m && d.d === left.d;
    if (skipSame && same(nri.days[j])) j += dir;
    while (j >= 0 && j < nri.days.length && !hasHour(nri, j)) j += dir;
    if (j < 0 || j >= nri.days.length) return null;
    return { sel: { ...moved, day: j }, ri: nri };
  }

  function moveDay(f, dir) {
    const r = shiftDay(f, dir, true);
    if (!r) return null;
    return { ...r.sel, hour: f.hour };
  }

  function moveHour(f, dir) {
    const from = f.hour ?? (dir > 0 ? -1 : 12);
    for (let i = from + dir; i >= 0 && i < 12; i += dir) {
      if (f.hours[i].ok) return { ...f.sel, day: f.day, hour: i };
    }
    const r = shiftDay(f, dir, false);
    if (!r) return null;
    const hours = liushi(r.ri.days[r.sel.day], r.ri.from, r.ri.to);
    const oks = hours.map((h, i) => (h.ok ? i : -1)).filter((i) => i >= 0);
    return { ...r.sel, hour: dir > 0 ? oks[0] : oks[oks.length - 1] };
  }

  const MOVES = { step: moveStep, year: moveYear, month: moveMonth, day: moveDay, hour: moveHour };

  function moveRow(kind, dir) {
    if (!lastFlow || !MOVES[kind]) return;
    const sel = MOVES[kind](lastFlow, dir);
    if (!sel) return;
    flowSel = sel;
    renderBen();
  }

  el.flow.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || b.disabled || !lastFlow) return;
    if (b.hasAttribute('data-now')) {
      flowSel = null;
      renderBen();
    } else if (b.dataset.guess !== undefined) {
      guessIdx = Number(b.dataset.guess);
      flowSel = null;
      renderBen();
    } else if (b.dataset.nav !== undefined) {
      moveRow(b.closest('[data-flow]')?.dataset.flow, Number(b.dataset.nav));
    }
  });

  el.flow.addEventListener(
    'wheel',
    (e) => {
      const row = e.target.closest?.('[data-flow]');
      if (!row || !lastFlow) return;
      e.preventDefault();
      const kind = row.dataset.flow;
      flowWheel[kind] = (flowWheel[kind] ?? 0) + e.deltaY;
      while (Math.abs(flowWheel[kind]) >= WHEEL_STEP) {
        const down = flowWheel[kind] > 0;
        flowWheel[kind] -= down ? WHEEL_STEP : -WHEEL_STEP;
        moveRow(kind, down ? -1 : 1);
      }
    },
    { passive: false },
  );

  function pick(item) {
    const key = item.dataset.key;
    picked = picked === key ? null : key;
    for (const x of el.xcCols.querySelectorAll('.xc__item')) {
      x.setAttribute('aria-pressed', String(x.dataset.key === picked));
    }
    light();
  }

  el.xcCols.addEventListener('click', (e) => {
    const item = e.target.closest('.xc__item');
    if (item) pick(item);
  });
  el.xcCols.addEventListener('keydown', (e) => {
    const item = e.target.closest?.('.xc__item');
    if (!item || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    pick(item);
  });

  function selectBenView(view, focus = false) {
    benView = view;
    showBenView();
    if (focus) (view === 'chart' ? el.benView : el.savedView).focus();
  }

  el.benView.addEventListener('click', () => selectBenView('chart'));
  el.savedView.addEventListener('click', () => selectBenView('saved'));
  benTabs.addEventListener('keydown', (e) => {
    let view = null;
    if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') view = benView === 'chart' ? 'saved' : 'chart';
    else if (e.key === 'Home') view = 'saved';
    else if (e.key === 'End') view = 'chart';
    if (!view) return;
    e.preventDefault();
    selectBenView(view, true);
  });

  // ---- form ---------------------------------------------------------------

  const formDial = mountDial(el.formCells, {
    get: () => form.when,
    set: (d) => {
      form.when = d;
      preview();
    },
    onEnter: () => submit(),
  });

  function preview() {
    el.preview.classList.remove('is-bad');
    if (form.how === 'birth') {
      const tz = form.tz ?? localTzOf(form.when);
      el.preview.textContent = `四柱\u3000${paipan(form.when, form.sex, tz).bazi}`;
      return;
    }
    const text = el.benInput.value;
    if (!text.trim()) {
      el.preview.textContent = '';
      return;
    }
    const parsed = parseBazi(text);
    if (parsed.error) {
      el.preview.textContent = parsed.error;
      el.preview.classList.add('is-bad');
    } else {
      el.preview.textContent = `四柱\u3000${parsed.pillars.map((p) => p.gan + p.zhi).join(' ')}`;
    }
  }

  function setHow(how, focus = false) {
    form.how = how;
    for (const b of el.formHow.querySelectorAll('[data-how]')) b.setAttribute('aria-checked', String(b.dataset.how === how));
    el.formCells.hidden = how !== 'birth';
    el.benInput.hidden = how !== 'pillars';
    if (focus) (how === 'birth' ? el.formCells.querySelector('input') : el.benInput)?.focus();
    preview();
  }

  function openForm(record, when) {
    el.form.hidden = false;
    el.newSaved.hidden = true;
    el.savedName.value = record?.name ?? '';
    form.sex = record ? record.sex : 1;
    form.tz = record?.type === 'birth' ? record.tz : null;
    if (record?.type === 'birth') form.when = recordDate(record);
    else if (!record) form.when = when ? new Date(when.getTime()) : nowMinute();
    el.benInput.value = record?.type === 'pillars' ? record.pillars.join(' ') : '';
    formDial.paint();
    for (const r of doc.querySelectorAll('input[name="benSex"]')) r.checked = Number(r.value) === form.sex;
    setHow(record?.type === 'pillars' ? 'pillars' : 'birth');
    selectBenView('saved');
    el.savedName.focus();
  }

  function closeForm() {
    el.form.hidden = true;
    el.newSaved.hidden = false;
  }

  function submit() {
    const name = el.savedName.value.trim();
    let saved;
    if (form.how === 'birth') {
      const c = civilOfClock(form.when);
      const tz = form.tz ?? localTzOf(form.when);
      saved = saver.saveBirth({ year: c.y, month: c.m, day: c.d, hour: c.h, minute: c.mi, tz }, form.sex, name);
    } else {
      const parsed = parseBazi(el.benInput.value);
      if (parsed.error) {
        preview();
        el.benInput.focus();
        return;
      }
      saved = saver.savePillars(parsed.pillars.map((p) => p.gan + p.zhi), form.sex, name);
    }
    if (saved) {
      closeForm();
      el.newSaved.focus({ preventScroll: true });
    }
  }

  el.form.addEventListener('submit', (e) => {
    e.preventDefault();
    submit();
  });
  el.formHow.addEventListener('click', (e) => {
    const b = e.target.closest('[data-how]');
    if (b) setHow(b.dataset.how, true);
  });
  el.benInput.addEventListener('input', preview);
  for (const r of doc.querySelectorAll('input[name="benSex"]')) {
    r.addEventListener('change', () => {
      if (r.checked) form.sex = Number(r.value);
      preview();
    });
  }

  const saver = attachSavedCharts({
    applyRecord,
    editRecord: (record) => openForm(record),
    newRecord: () => openForm(null),
    closeForm,
  });

  // ---- boot ---------------------------------------------------------------

  side = sideOf(load(SIDE_KEY));
  ben = readBen(load(LEGACY_KEY));
  if (ben) form.sex = ben.sex;
  benView = ben ? 'chart' : 'saved';

  link = readLink(win.location.search);
  if (link) {
    if (link.type === 'birth') {
      const when = clockOfFace(link.clock);
      ben = {
        pillars: paipan(when, link.sex, link.tz).pillars.map((p) => ({ gan: p.gan, zhi: p.zhi })),
        sex: link.sex,
        birth: { ...link.clock, tz: link.tz },
      };
    } else {
      ben = { pillars: parseBazi(link.pillars.join(' ')).pillars, sex: link.sex, birth: null };
    }
    if (link.sex !== null) form.sex = link.sex;
    linkYear = link.year ?? null;
    benView = 'chart';
    side = 'ming';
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
    const given = link;
    if (given.sex === null) {
      const reload = (sex) => () => {
        win.location.href = `${win.location.pathname}?${linkQuery({ ...given, sex })}${win.location.hash}`;
      };
      say(['来自链接的命盘，性别尚未提供；四柱已排出，补充后可看大运与保存。', ' ', button('补为男命', reload(1)), ' ', button('补为女命', reload(0))]);
    } else {
      say(['来自链接的命盘，尚未保存。', ' ', button('存为命盘', () => {
        saver.clearEdit();
        const saved = given.type === 'birth'
          ? saver.saveBirth({ ...given.clock, tz: given.tz }, given.sex, '')
          : saver.savePillars(given.pillars, given.sex, '');
        if (saved) applyRecord(saved);
      })]);
    }
  }

  if (typeof win.requestIdleCallback === 'function') {
    win.requestIdleCallback(() => {
      const y = state.when.getUTCFullYear();
      for (let k = y - 1; k <= y + 3; k++) if (k >= YEAR_MIN && k <= YEAR_MAX) termTable(k);
    });
  }

  return { render, selectSide, openForm, state };
}

if (typeof document !== 'undefined' && document.getElementById('stage')) mountBazi(document);
