// Controller of the plum-blossom page: the three tabs, the trigram tiles and
// typed pairs, the hour picker, the time panel, the 620 ms cast, the plate
// with its study links, the snapshot in the history state and the case journal.

import { TRIGRAMS, ORDER, paipan, paipanShi, shiQi } from './meihua.js';
import { parseGuaInput } from './gua-input.js';
import { guaMarkup, hexHtml } from './view.js';
import { readChartState, clockOf, dateOf } from './chart-state.js';
import { readLink, LINK_KEYS } from './link.js';
import {
  KEY, readRecords, writeRecords, normalizeRecord, sortRecords, parseTime, timeValue, timeSay, timeOf,
} from './records.js';
import {
  OPTIONS, VOID_TEXT, CAST_MS, createState, optionIndex, pickerText, castMoment, commitPart, stepPart,
  wheelSteps, partsOf, headerOf, lunarLine, qiHtml, snapshotOfLink,
} from './state.js';
import { clockNow } from '../shared/calendar.js';
import { hexStudyHref } from '../shared/hex-study.js';
import { esc } from '../shared/html.js';
import { recordsSaved, onPulled } from '../shared/membership.js';

const $ = (id) => document.getElementById(id);
const TABS = { xiang: 'tabXiang', shi: 'tabShi', li: 'tabLi' };
const PANES = { xiang: 'paneXiang', shi: 'paneShi', li: 'paneLi' };
const HASH = { xiang: '', shi: '#shi', li: '#li' };
const FIELDS = { y: 'wY', m: 'wM', d: 'wD', h: 'wH', i: 'wI' };
const MSG_INPUT = '请输入两个卦名，先上后下，如「乾乾」「离艮」。';

const state = createState(clockNow());
// The journal panel's own state.
let cases = [];
let selectedCase = null;
let deletingCase = null;
let editingCase = null;

let timer = 0;
let lastMinute = '';
let pickerHide = 0;
let voidArt = '';

// The journal reads and writes local storage itself: a guarded read that
// answered "nothing" on a failure would let the next save erase the store.
const store = () => window.localStorage;

function say(el, text) {
  el.textContent = text;
  el.hidden = !text;
}

// ---- ring art ---------------------------------------------------------------
function drawRing() {
  let g = '<circle cx="200" cy="200" r="178" fill="none" stroke="currentColor"/>'
    + '<circle cx="200" cy="200" r="104" fill="none" stroke="currentColor"/>';
  ORDER.forEach((id, k) => {
    const bars = TRIGRAMS[id].lines.map((v, i) => {
      const y = 50 + [18, 3, -12][i] - 3.5;
      return v ? `<rect x="174" y="${y}" width="52" height="7"/>`
        : `<rect x="174" y="${y}" width="20" height="7"/><rect x="206" y="${y}" width="20" height="7"/>`;
    }).join('');
    g += `<g transform="rotate(${k * 45} 200 200)" fill="currentColor">${bars}</g>`;
  });
  $('ringArt').innerHTML = g;
}

// ---- plate ------------------------------------------------------------------
function plateVoid(key, title = '卦未成', message = null) {
  const text = message === null ? VOID_TEXT[key] : esc(message);
  $('plate').innerHTML = `<div class="void" id="void">${voidArt}<p class="void__title">${esc(title)}</p>`
    + `<p class="void__text">${text}</p></div>`;
}

function emptyKey() {
  if (state.mode === 'li') return cases.length ? 'li' : 'liEmpty';
  return state.mode;
}

// Voids a cast under way and empties the plate.
function resetPlate() {
  state.castSeq += 1;
  state.busy = false;
  state.currentChart = null;
  $('cast').disabled = false;
  plateVoid(emptyKey());
  syncSave();
}

function snapshot() {
  const s = {
    version: 1,
    mode: state.mode,
    chart: state.currentChart && { ...state.currentChart, clock: [...state.currentChart.clock] },
    picked: { ...state.picked },
    input: $('guaInput').value,
    shi: state.shi.value,
    follow: state.when.follow,
    when: clockOf(state.when.at),
    scrollY: Math.max(0, window.scrollY),
  };
  if (state.mode === 'li') s.caseId = selectedCase ?? '';
  return s;
}

function writeHistory(snap) {
  window.history.replaceState({ ...(window.history.state ?? {}), meihua: snap }, '');
}

const studyHref = (n, yao) => hexStudyHref(n, snapshot(), yao);

function drawChart(chart) {
  $('plate').innerHTML = `<div class="hex">${hexHtml(chart, studyHref)}</div>`;
}

function chartOfStored({ upper, lower, clock }, mode) {
  return mode === 'shi' ? paipanShi(dateOf(clock)) : paipan(upper, lower, dateOf(clock));
}

// A study link carries the page as it is at the moment it is followed.
function freshenStudy(e) {
  const a = e.target.closest?.('a.hexrow--study');
  if (!a || !state.currentChart) return;
  const snap = snapshot();
  a.href = hexStudyHref(Number(a.dataset.hex), snap, a.dataset.yao === undefined ? null : Number(a.dataset.yao));
  writeHistory(snap);
}

// ---- casting ----------------------------------------------------------------
function showAlert(text) {
  say($('alert'), text);
}

function inputError(on) {
  const input = $('guaInput');
  say($('guaInputError'), on ? MSG_INPUT : '');
  if (on) input.setAttribute('aria-invalid', 'true');
  else input.removeAttribute('aria-invalid');
}

function cast({ auto = false } = {}) {
  if (auto) state.busy = false;
  if (state.busy || state.mode === 'li') return;
  const mode = state.mode;
  if (mode === 'xiang') {
    const text = $('guaInput').value;
    if (text.trim() !== '') {
      const pair = parseGuaInput(text);
      if (!pair) {
        inputError(true);
        $('guaInput').focus();
        return;
      }
      state.picked = { ...pair };
      markTiles();
    }
    const { upper, lower } = state.picked;
    if (!upper && !lower) return showAlert('上下二卦皆未择，卦不能成。');
    if (!upper) return showAlert('上卦未择 —— 外卦所示为境，不可空。');
    if (!lower) return showAlert('下卦未择 —— 内卦所示为己，不可空。');
  }
  showAlert('');
  if (mode === 'shi' && state.when.follow) state.when.at = clockNow();
  const at = mode === 'shi' ? state.when.at : clockNow();
  const pair = { ...state.picked };
  const hour = state.shi.value;
  state.busy = true;
  state.currentChart = null;
  syncSave();
  const seq = ++state.castSeq;
  $('cast').disabled = true;
  $('plate').innerHTML = '<div class="calc"><p class="calc__text">演 卦 中</p>'
    + '<span class="calc__bar"></span><span class="calc__bar"></span><span class="calc__bar"></span></div>';
  setTimeout(() => {
    if (seq !== state.castSeq) return;
    finishCast(() => {
      if (mode === 'shi') {
        const chart = paipanShi(at);
        return { chart, stored: { upper: chart.ben.upper.id, lower: chart.ben.lower.id, clock: clockOf(at) } };
      }
      const moment = castMoment(at, hour);
      return { chart: paipan(pair.upper, pair.lower, moment), stored: { ...pair, clock: clockOf(moment) } };
    });
  }, CAST_MS);
}

function finishCast(make) {
  try {
    const { chart, stored } = make();
    state.currentChart = stored;
    drawChart(chart);
    writeHistory(snapshot());
  } catch (e) {
    state.currentChart = null;
    plateVoid(null, '演卦不成', e?.message || '卦象推算有误，请重择上下卦。');
  }
  state.busy = false;
  $('cast').disabled = false;
  syncSave();
}

// ---- trigram tiles and the typed pair ----------------------------------------
function buildTiles() {
  for (const [row, box] of [['upper', 'tilesUpper'], ['lower', 'tilesLower']]) {
    $(box).innerHTML = ORDER.map((id) => {
      const t = TRIGRAMS[id];
      return `<button type="button" class="tile" data-id="${id}" data-row="${row}" aria-pressed="false">${guaMarkup(t.lines)}`
        + `<span class="tile__name">${t.name}</span><span class="tile__meta">${t.nature} · ${t.num} · ${t.wuxing}</span></button>`;
    }).join('');
    $(box).addEventListener('click', (e) => {
      const tile = e.target.closest('.tile');
      if (tile) pickTile(row, tile.dataset.id);
    });
  }
}

function markTiles() {
  for (const tile of document.querySelectorAll('.tile')) {
    tile.setAttribute('aria-pressed', String(state.picked[tile.dataset.row] === tile.dataset.id));
  }
}

function pickTile(row, id) {
  state.picked[row] = id;
  markTiles();
  const { upper, lower } = state.picked;
  $('guaInput').value = upper && lower ? TRIGRAMS[upper].name + TRIGRAMS[lower].name : '';
  inputError(false);
  showAlert('');
  if (upper && lower) cast({ auto: true });
}

function readInput() {
  const text = $('guaInput').value;
  const pair = parseGuaInput(text);
  if (pair) {
    state.picked = { ...pair };
    markTiles();
    inputError(false);
    showAlert('');
    cast({ auto: true });
    return;
  }
  state.picked = { upper: null, lower: null };
  markTiles();
  resetPlate();
  const chars = [...text.replace(/\s+/g, '')];
  const lone = chars.length === 1 && ORDER.some((id) => TRIGRAMS[id].name === chars[0]);
  inputError(chars.length >= 2 || (chars.length === 1 && !lone));
}

function wireInput() {
  const input = $('guaInput');
  input.addEventListener('input', (e) => {
    if (!e.isComposing) readInput();
  });
  input.addEventListener('compositionend', readInput);
  input.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key === 'Escape' && input.value) {
      e.preventDefault();
      e.stopPropagation();
      input.value = '';
      readInput();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      e.stopPropagation();
      $('cast').click();
    }
  });
}

// ---- hour picker ----------------------------------------------------------------
function buildPicker() {
  $('pickerList').innerHTML = OPTIONS.map((o, k) => `<li class="opt" role="option" id="opt-${k}" data-value="${o.value}"`
    + ` aria-selected="${k === 0}" style="--i:${k}"><span class="opt__name">${o.name}</span>`
    + `<span class="opt__span">${o.span}</span><span class="opt__num">${o.num}</span></li>`).join('');
  syncPicker();
  const btn = $('pickerBtn');
  const list = $('pickerList');
  btn.addEventListener('click', () => (state.pkOpen ? closePicker() : openPicker()));
  btn.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      openPicker();
    }
  });
  list.addEventListener('keydown', (e) => {
    const last = OPTIONS.length - 1;
    let to = null;
    if (e.key === 'ArrowDown') to = Math.min(last, state.pkActive + 1);
    else if (e.key === 'ArrowUp') to = Math.max(0, state.pkActive - 1);
    else if (e.key === 'Home') to = 0;
    else if (e.key === 'End') to = last;
    if (to !== null) {
      e.preventDefault();
      highlight(to);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
      choose(state.pkActive);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closePicker();
    } else if (e.key === 'Tab') {
      closePicker(false);
    }
  });
  list.addEventListener('pointermove', (e) => {
    const li = e.target.closest('.opt');
    if (li) highlight(Number(li.id.slice(4)), false);
  });
  list.addEventListener('click', (e) => {
    const li = e.target.closest('.opt');
    if (li) choose(Number(li.id.slice(4)));
  });
}

function syncPicker() {
  const at = optionIndex(state.shi.value);
  $('pickerVal').textContent = pickerText(state.shi.value);
  $('pickerList').querySelectorAll('.opt').forEach((li, k) => li.setAttribute('aria-selected', String(k === at)));
}

function highlight(k, scroll = true) {
  state.pkActive = k;
  const list = $('pickerList');
  list.querySelectorAll('.opt').forEach((li, j) => li.classList.toggle('is-active', j === k));
  list.setAttribute('aria-activedescendant', `opt-${k}`);
  if (scroll) $(`opt-${k}`).scrollIntoView({ block: 'nearest' });
}

function openPicker() {
  clearTimeout(pickerHide);
  state.pkOpen = true;
  $('pickerList').hidden = false;
  $('picker').classList.add('is-open');
  $('pickerBtn').setAttribute('aria-expanded', 'true');
  highlight(optionIndex(state.shi.value));
  $('pickerList').focus();
}

function closePicker(refocus = true) {
  if (!state.pkOpen) return;
  state.pkOpen = false;
  $('picker').classList.remove('is-open');
  $('pickerBtn').setAttribute('aria-expanded', 'false');
  clearTimeout(pickerHide);
  // Hidden once the fold has played.
  pickerHide = setTimeout(() => {
    if (!state.pkOpen) $('pickerList').hidden = true;
  }, 180);
  if (refocus) $('pickerBtn').focus();
}

function choose(k) {
  const value = OPTIONS[k].value;
  const changed = value !== state.shi.value;
  state.shi.value = value;
  syncPicker();
  closePicker();
  if (changed && state.picked.upper && state.picked.lower) cast({ auto: true });
}

// ---- tabs -------------------------------------------------------------------------
function switchTab(mode, { restoring = false, castNow = true } = {}) {
  state.mode = mode;
  for (const [m, id] of Object.entries(TABS)) {
    const on = m === mode;
    $(id).setAttribute('aria-selected', String(on));
    $(id).tabIndex = on ? 0 : -1;
    $(PANES[m]).hidden = !on;
  }
  $('xiangField').hidden = mode !== 'xiang';
  $('cast').hidden = mode !== 'shi';
  showAlert('');
  closeCaseForm();
  selectedCase = null;
  deletingCase = null;
  resetPlate();
  if (mode === 'xiang') {
    state.picked = { upper: null, lower: null };
    markTiles();
    $('guaInput').value = '';
    inputError(false);
    state.shi.value = 'auto';
    syncPicker();
    closePicker(false);
  } else if (mode === 'li') {
    renderCases();
  } else {
    state.when.follow = true;
    refreshWhen();
  }
  syncSave();
  if (restoring) return;
  const url = new URL(window.location.href);
  window.history.replaceState(null, '', url.pathname + url.search + HASH[mode]);
  if (mode === 'xiang') $('guaInput').focus();
  else if (mode === 'shi') $('cast').focus();
  if (mode === 'shi' && castNow) cast();
}

function wireTabs() {
  const order = ['xiang', 'shi', 'li'];
  for (const [m, id] of Object.entries(TABS)) {
    $(id).addEventListener('click', () => {
      if (state.mode !== m) switchTab(m);
    });
  }
  document.querySelector('.mode').addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    const at = order.indexOf(state.mode);
    const to = order[(at + (e.key === 'ArrowRight' ? 1 : 2)) % 3];
    switchTab(to);
    $(TABS[to]).focus();
  });
}

// ---- header clock and time panel ------------------------------------------------------
function writeHeader(now) {
  const h = headerOf(now);
  $('nowDate').textContent = h.date;
  $('nowShi').textContent = h.shi;
  $('nowGz').textContent = h.gz;
}

function tick() {
  const now = clockNow();
  const minute = `${now.getUTCFullYear()}-${now.getUTCMonth()}-${now.getUTCDate()}-${now.getUTCHours()}-${now.getUTCMinutes()}`;
  if (minute !== lastMinute) {
    lastMinute = minute;
    writeHeader(now);
    if (state.when.follow) refreshWhen(now);
  } else if (state.when.follow) {
    state.when.at = now;
    $('wSv').textContent = String(now.getUTCSeconds()).padStart(2, '0');
  }
}

function startClock() {
  clearInterval(timer);
  lastMinute = '';
  tick();
  timer = setInterval(tick, 1000);
}

function fieldText(part, at) {
  const p = partsOf(at);
  return part === 'h' || part === 'i' ? String(p[part]).padStart(2, '0') : String(p[part]);
}

function refreshWhen(now = null) {
  const w = state.when;
  if (w.follow) w.at = now ?? clockNow();
  for (const [part, id] of Object.entries(FIELDS)) {
    if (document.activeElement !== $(id)) $(id).value = fieldText(part, w.at);
  }
  $('wS').hidden = !w.follow;
  $('wSv').textContent = String(w.at.getUTCSeconds()).padStart(2, '0');
  $('whenNow').hidden = w.follow;
  try {
    const qi = shiQi(w.at);
    const chart = paipanShi(w.at);
    $('whenLunar').innerHTML = lunarLine(qi, w.at);
    $('qi').innerHTML = qiHtml(qi, chart.yaoName);
  } catch (e) {
    $('whenLunar').textContent = e.message;
    $('qi').innerHTML = '';
  }
}

function pin(at) {
  state.when.at = at;
  state.when.follow = false;
  refreshWhen();
}

function showField(el, part) {
  el.value = fieldText(part, state.when.at);
  if (document.activeElement === el) el.select();
}

function commitField(el, part) {
  const digits = el.value.replace(/\D/g, '');
  const shown = fieldText(part, state.when.at);
  if (digits === '' || Number(digits) === Number(shown)) {
    showField(el, part);
    return false;
  }
  const at = commitPart(state.when.at, part, Number(digits));
  if (at) pin(at);
  showField(el, part);
  return true;
}

function stepField(el, part, dir) {
  const at = stepPart(state.when.at, part, dir);
  if (at) pin(at);
  showField(el, part);
}

function wireWhen() {
  for (const [part, id] of Object.entries(FIELDS)) {
    const el = $(id);
    const box = el.closest('.when__f');
    let wheelSum = 0;
    let spun = 0;
    el.addEventListener('focus', () => {
      el.select();
      el.addEventListener('mouseup', (e) => e.preventDefault(), { once: true });
    });
    el.addEventListener('input', () => {
      const digits = el.value.replace(/\D/g, '');
      if (digits !== el.value) el.value = digits;
      if (digits.length >= el.maxLength) commitField(el, part);
    });
    el.addEventListener('keydown', (e) => {
      if (e.isComposing) return;
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        commitField(el, part);
        cast();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        showField(el, part);
      } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
        e.preventDefault();
        stepField(el, part, e.key === 'ArrowUp' ? 1 : -1);
      }
    });
    el.addEventListener('blur', () => commitField(el, part));
    box.addEventListener('wheel', (e) => {
      e.preventDefault();
      const { steps, rest } = wheelSteps(wheelSum + e.deltaY);
      wheelSum = rest;
      for (let k = 0; k < Math.abs(steps); k++) stepField(el, part, Math.sign(steps));
      box.classList.add('is-spun');
      clearTimeout(spun);
      spun = setTimeout(() => box.classList.remove('is-spun'), 260);
    }, { passive: false });
  }
  $('whenNow').addEventListener('click', () => {
    state.when.follow = true;
    refreshWhen();
    cast({ auto: true });
  });
}

// ---- page-wide keys ------------------------------------------------------------------------
function wireKeys() {
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.defaultPrevented || e.isComposing || e.keyCode === 229 || e.repeat) return;
    if (e.metaKey || e.ctrlKey || e.altKey || state.pkOpen) return;
    const t = e.target;
    if (t === $('cast')) return;
    if (t?.isContentEditable || t?.closest?.('input, textarea, select')) return;
    if (t?.closest?.('dialog, a, button, summary, [role="button"], .picker, .mode, .case-form')) return;
    e.preventDefault();
    $('cast').click();
  });
  document.addEventListener('pointerdown', (e) => {
    if (state.pkOpen && !$('picker').contains(e.target)) closePicker(false);
  });
}

// ---- case journal ------------------------------------------------------------------------
function caseMsg(text, bad = false) {
  say($('caseMsg'), text);
  $('caseMsg').classList.toggle('is-bad', bad && Boolean(text));
}

function loadCases() {
  try {
    cases = sortRecords(readRecords(store()));
    if ($('caseMsg').classList.contains('is-bad')) caseMsg('');
    return true;
  } catch {
    cases = [];
    caseMsg('无法读取已存卦例；仍可起卦。', true);
    return false;
  }
}

function syncSave() {
  $('caseSave').hidden = !(state.currentChart && state.mode !== 'li');
}

function entryHtml(c) {
  let chart = null;
  try {
    chart = chartOfStored(c.chart, c.mode);
  } catch {
    chart = null;
  }
  const on = c.id === selectedCase;
  const name = c.name || chart?.ben.name || '卦例';
  const nameHtml = c.name ? `<strong class="case__name" translate="no">${esc(c.name)}</strong>` : `<strong class="case__name">${esc(name)}</strong>`;
  const gua = chart ? `${chart.ben.name} 之 ${chart.bian.name} · ${chart.yaoName}動` : '盘不能成';
  const id = esc(c.id);
  const act = (action, text, extra = '') => `<button type="button" class="case__act${extra}" data-action="${action}" data-id="${id}" aria-label="${esc(`${text} ${name}`)}">${text}</button>`;
  const actions = deletingCase === c.id
    ? act('confirm', '确认删除', ' case__act--bad') + act('keep', '取消')
    : act('edit', '修改') + act('delete', '删除');
  return `<li class="case-item${on ? ' is-current' : ''}"><button type="button" class="case" data-id="${id}"${on ? ' aria-current="true"' : ''}>`
    + `${nameHtml}<span class="case__gua">${esc(gua)}</span><span class="case__time">${esc(timeSay(c.time))}</span></button>`
    + `<div class="case__actions">${actions}</div></li>`;
}

function renderCases() {
  $('caseEmpty').hidden = cases.length > 0;
  $('cases').innerHTML = cases.map(entryHtml).join('');
}

function resetLi() {
  selectedCase = null;
  deletingCase = null;
  closeCaseForm();
  resetPlate();
  renderCases();
}

function showCase(id) {
  const c = cases.find((r) => r.id === id);
  if (!c) return false;
  let chart;
  try {
    chart = chartOfStored(c.chart, c.mode);
  } catch (e) {
    plateVoid(null, '盘不能成', e?.message || '此例起卦资料有误。');
    return false;
  }
  state.castSeq += 1;
  state.busy = false;
  selectedCase = id;
  deletingCase = null;
  state.currentChart = { upper: c.chart.upper, lower: c.chart.lower, clock: [...c.chart.clock] };
  caseMsg('');
  drawChart(chart);
  renderCases();
  writeHistory(snapshot());
  return true;
}

function closeCaseForm() {
  if ($('caseDialog').open) $('caseDialog').close();
}

function openCaseForm(c = null) {
  editingCase = c ? c.id : null;
  $('caseFormTitle').textContent = c ? '修改卦例' : '保存卦例';
  $('caseName').value = c ? c.name : '';
  $('caseEvent').value = c ? c.event : '';
  $('caseTime').value = timeValue(c ? c.time : timeOf(clockNow()));
  say($('caseFormError'), '');
  caseMsg('');
  $('caseDialog').showModal();
  $('caseName').focus();
}

function newId() {
  try {
    if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  } catch { /* falls through */ }
  return `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

function submitCase() {
  const fail = (text) => say($('caseFormError'), text);
  const time = parseTime($('caseTime').value);
  if (!time) return fail('时间不合，请填年月日时分。');
  let list;
  try {
    list = readRecords(store());
  } catch {
    return fail('无法读取已存卦例，未保存，以免覆盖原数据。');
  }
  const fields = { name: $('caseName').value, event: $('caseEvent').value, time };
  let record;
  let next;
  if (editingCase) {
    const at = list.findIndex((r) => r.id === editingCase);
    if (at < 0) return fail('原卦例已不存在，未保存。');
    record = normalizeRecord({ ...list[at], ...fields });
    next = record && list.map((r, k) => (k === at ? record : r));
  } else {
    if (!state.currentChart) return fail('卦未成，无可保存。');
    record = normalizeRecord({ id: newId(), ...fields, mode: state.mode, chart: state.currentChart });
    next = record && [record, ...list];
  }
  if (!record) return fail('卦例资料不合，未保存。');
  try {
    writeRecords(store(), next);
  } catch {
    return fail('保存失败，浏览器无法写入本地数据。请允许站点存储后重试。');
  }
  recordsSaved();
  cases = sortRecords(next);
  $('caseDialog').close();
  if (state.mode !== 'li') switchTab('li');
  showCase(record.id);
  return true;
}

function confirmDelete(id) {
  let list;
  try {
    list = readRecords(store());
  } catch {
    // A store that cannot be read is never written over with a shorter list.
    caseMsg('无法读取已存卦例，未删除，以免覆盖原数据。', true);
    return;
  }
  const next = list.filter((r) => r.id !== id);
  try {
    writeRecords(store(), next);
  } catch {
    caseMsg('删除失败，浏览器无法写入本地数据。', true);
    return;
  }
  recordsSaved();
  cases = sortRecords(next);
  deletingCase = null;
  if (selectedCase === id) resetLi();
  else renderCases();
  const first = $('cases').querySelector('button.case');
  (first ?? $('tabLi')).focus({ preventScroll: true });
}

function wireCases() {
  $('caseSave').addEventListener('click', () => openCaseForm());
  $('caseForm').addEventListener('submit', (e) => {
    e.preventDefault();
    submitCase();
  });
  $('caseCancel').addEventListener('click', closeCaseForm);
  $('caseDialog').addEventListener('click', (e) => {
    if (e.target === $('caseDialog')) closeCaseForm();
  });
  $('cases').addEventListener('click', (e) => {
    const btn = e.target.closest('[data-action]');
    if (btn) {
      const id = btn.dataset.id;
      const action = btn.dataset.action;
      if (action === 'edit') {
        deletingCase = null;
        renderCases();
        const c = cases.find((r) => r.id === id);
        if (c) openCaseForm(c);
      } else if (action === 'delete') {
        deletingCase = id;
        renderCases();
        $('cases').querySelector(`[data-action="confirm"][data-id="${CSS.escape(id)}"]`)?.focus();
      } else if (action === 'keep') {
        deletingCase = null;
        renderCases();
        $('cases').querySelector(`[data-action="delete"][data-id="${CSS.escape(id)}"]`)?.focus();
      } else if (action === 'confirm') {
        confirmDelete(id);
      }
      return;
    }
    const entry = e.target.closest('button.case');
    if (entry) showCase(entry.dataset.id);
  });
  const follow = () => {
    if (!loadCases() || state.mode !== 'li') return;
    if (selectedCase && !cases.some((r) => r.id === selectedCase)) resetLi();
    else renderCases();
  };
  window.addEventListener('storage', (e) => {
    if (e.key === KEY || e.key === null) follow();
  });
  onPulled(KEY, follow);
}

// ---- restore ------------------------------------------------------------------------------
function linkSnapshot(search) {
  const link = readLink(search);
  if (!link) return null;
  try {
    return readChartState(snapshotOfLink(link));
  } catch {
    return null;
  }
}

function restore() {
  const search = window.location.search;
  const snap = readChartState(new URLSearchParams(search).get('chart') ?? '')
    ?? linkSnapshot(search)
    ?? readChartState(window.history.state?.meihua ?? null);
  const hashMode = window.location.hash === '#shi' ? 'shi' : window.location.hash === '#li' ? 'li' : null;
  const mode = snap?.mode ?? hashMode ?? 'xiang';
  switchTab(mode, { restoring: true });
  if (snap?.mode === 'li') {
    showCase(snap.caseId);
  } else if (snap) {
    state.picked = { ...snap.picked };
    markTiles();
    $('guaInput').value = snap.input;
    state.shi.value = snap.shi;
    syncPicker();
    state.when.follow = snap.follow;
    state.when.at = dateOf(snap.when);
    refreshWhen();
    try {
      const chart = chartOfStored(snap.chart, snap.mode);
      state.currentChart = { ...snap.chart, clock: [...snap.chart.clock] };
      drawChart(chart);
    } catch (e) {
      plateVoid(null, '演卦不成', e?.message || '卦象推算有误，请重择上下卦。');
    }
    syncSave();
  } else if (mode === 'shi') {
    cast();
  }
  const url = new URL(window.location.href);
  for (const k of ['chart', ...LINK_KEYS]) url.searchParams.delete(k);
  const query = url.searchParams.toString();
  const keep = { ...(window.history.state ?? {}) };
  if (snap) keep.meihua = snap;
  else delete keep.meihua;
  window.history.replaceState(keep, '', url.pathname + (query ? `?${query}` : '') + HASH[mode]);
  if (snap) requestAnimationFrame(() => window.scrollTo({ top: snap.scrollY, behavior: 'instant' }));
}

// ---- boot ------------------------------------------------------------------------------------
function boot() {
  voidArt = $('void').querySelector('svg').outerHTML;
  drawRing();
  buildPicker();
  startClock();
  buildTiles();
  loadCases();
  writeHeader(clockNow());
  wireInput();
  wireTabs();
  wireWhen();
  wireKeys();
  wireCases();
  $('cast').addEventListener('click', () => cast());
  for (const type of ['pointerdown', 'contextmenu', 'click']) $('plate').addEventListener(type, freshenStudy);
  window.addEventListener('pagehide', () => {
    clearInterval(timer);
    writeHistory(state.currentChart ? snapshot() : null);
  });
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) startClock();
  });
  restore();
  if (state.mode === 'xiang') $('guaInput').focus();
}

boot();
