// Controller of the six-line page: casting by hand, by coins or by picking a
// hexagram, the chart, the save dialog and the case list.

import { paipan, parseCivil, toss, KIN, LINE_NAMES } from './liuyao.js';
import { POS, escape, glyph, headOf, linesHtml, readingHtml, useText, hexTextHtml } from './view.js';
import { KEY, read, write, normalize, newId } from './records.js';
import { readLink } from './link.js';
import { createState, valuesOfHex, civilText, draftOf, unsaved, firstSelected, placeRecord } from './state.js';
import { formatClock } from '../shared/chart-link.js';
import { clockNow } from '../shared/calendar.js';
import { ZHI } from '../shared/ganzhi.js';
import { HEXES, hexByLines, search } from '../shared/zhouyi.js';
import { displayText } from '../shared/language.js';
import { randomCoin, coinById } from '../shared/coins.js';
import { recordsSaved, onPulled } from '../shared/membership.js';

const $ = (id) => document.getElementById(id);
const TABS = ['manual', 'coin', 'select', 'records'];
const CN = ['一', '二', '三', '四', '五', '六'];
const CONFIRM = '当前卦盘有未保存的内容。继续将离开此草稿，是否继续？';
const narrow = () => window.matchMedia('(max-width: 1080px)').matches;
const reduced = () => window.matchMedia('(prefers-reduced-motion: reduce)').matches;
const script = (t) => displayText(t, document.documentElement.lang);

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function randomByte() {
  const b = new Uint8Array(1);
  window.crypto.getRandomValues(b);
  return b[0];
}

function pickCoin() {
  try {
    return randomCoin(randomByte);
  } catch {
    return coinById('wuzhu');
  }
}

const state = createState(pickCoin());
let leaving = false;

// ---- messages -------------------------------------------------------------
function say(el, text) {
  el.textContent = text;
  el.hidden = !text;
}

// ---- tabs -----------------------------------------------------------------
function showTab(name, focus = false) {
  for (const t of TABS) {
    const tab = $(`${t}Tab`);
    const on = t === name;
    tab.setAttribute('aria-selected', String(on));
    tab.tabIndex = on ? 0 : -1;
    $(`${t}Panel`).hidden = !on;
    if (on && focus) tab.focus();
  }
  $('castContext').hidden = name === 'records';
  if (name === 'records') {
    drawRecords();
  } else {
    state.method = name;
    say($('castMessage'), '');
  }
}

function wireTabs() {
  const list = document.querySelector('[role="tablist"]');
  list.addEventListener('click', (e) => {
    const tab = e.target.closest('[role="tab"]');
    if (tab) showTab(tab.id.replace('Tab', ''));
  });
  list.addEventListener('keydown', (e) => {
    const at = TABS.indexOf(document.activeElement?.id?.replace('Tab', ''));
    if (at < 0) return;
    let to = null;
    if (e.key === 'ArrowRight') to = (at + 1) % TABS.length;
    else if (e.key === 'ArrowLeft') to = (at + TABS.length - 1) % TABS.length;
    else if (e.key === 'Home') to = 0;
    else if (e.key === 'End') to = TABS.length - 1;
    if (to === null) return;
    e.preventDefault();
    showTab(TABS[to], true);
  });
}

// ---- manual entry -----------------------------------------------------------
const CHOICES = [7, 8, 9, 6];

function buildManual() {
  let html = '';
  for (let i = 5; i >= 0; i--) {
    const choices = CHOICES.map((v) => `<label class="line-choice"><input type="radio" id="choice${i}-${v}" name="yao${i}" value="${v}" data-position="${i}">`
      + `${glyph(v % 2, v === 6 || v === 9)}<span class="line-choice__name">${LINE_NAMES[v]}<small>${v === 6 || v === 9 ? '动' : '静'}</small></span></label>`).join('');
    const options = ['<option value="">请选择</option>', ...CHOICES.map((v) => `<option value="${v}">${v} · ${LINE_NAMES[v]}</option>`)].join('');
    html += `<div class="manual-row"><span class="line-position">${POS[i]}</span>`
      + `<div class="line-choices" role="radiogroup" aria-label="${POS[i]}阴阳动静">${choices}</div>`
      + `<select id="line${i}" hidden tabindex="-1" aria-hidden="true">${options}</select>`
      + `<span class="line-preview" id="preview${i}">—</span></div>`;
  }
  $('manualLines').innerHTML = html;
  $('manualLines').addEventListener('change', (e) => {
    const input = e.target;
    if (input.type !== 'radio') return;
    setManual(Number(input.dataset.position), input.value);
    cast({ auto: true });
  });
}

function setManual(i, value) {
  $(`line${i}`).value = value;
  const radio = value ? $(`choice${i}-${value}`) : null;
  document.querySelectorAll(`input[name="yao${i}"]`).forEach((r) => { r.checked = r === radio; });
  const v = Number(value);
  $(`preview${i}`).innerHTML = value
    ? `${glyph(v % 2, v === 6 || v === 9)}<small>${v === 6 || v === 9 ? '动爻' : '静爻'}</small>`
    : '待录';
}

function manualValues() {
  return [0, 1, 2, 3, 4, 5].map((i) => Number($(`line${i}`).value) || null);
}

// ---- coins --------------------------------------------------------------------
function coinSpan(back) {
  const c = state.coin;
  return `<span class="coin${back ? ' is-back' : ''}"><i><img src="${escape(c.face)}" alt=""><img src="${escape(c.back)}" alt=""></i>`
    + `<b class="coin__cap">${back ? '背' : '面'}</b></span>`;
}

function drawCoins(animate = false) {
  const n = state.coinValues.length;
  const last = state.coinHistory[n - 1] ?? [0, 1, 0];
  $('coins').innerHTML = last.map((b) => coinSpan(b === 1)).join('');
  if (animate && !reduced()) {
    $('coins').querySelectorAll('.coin > i').forEach((el, k) => {
      const end = last[k] ? 1260 : 1080;
      el.animate([
        { transform: 'translateY(0) rotateX(0deg)' },
        { transform: `translateY(-38px) rotateX(${end / 2 + 90 * k}deg)`, offset: 0.45 },
        { transform: `translateY(0) rotateX(${end}deg)` },
      ], { duration: 760, delay: 80 * k, easing: 'cubic-bezier(.25,.7,.35,1)', fill: 'backwards' });
    });
  }
  $('coinTitle').textContent = n >= 6 ? '六爻已成' : `第${CN[n]}掷 · ${POS[n]}`;
  if (n === 0) $('coinTitle').textContent = '从初爻开始';
  $('toss').textContent = n >= 6 ? '六爻已齐，可排盘' : `摇${POS[n]}`;
  $('toss').disabled = n >= 6;
  $('undoToss').disabled = n === 0;
  $('resetToss').disabled = n === 0;
  $('tossLog').innerHTML = state.coinValues.map((v, i) => `<li><span>${POS[i]}</span>${glyph(v % 2, v === 6 || v === 9)}<span>${v} · ${LINE_NAMES[v]}</span></li>`).reverse().join('');
}

function doToss() {
  if (state.coinValues.length >= 6) return;
  let t;
  try {
    t = toss(randomByte());
  } catch {
    say($('castMessage'), '浏览器随机数不可用，请用实体铜钱摇卦并手工录爻。');
    return;
  }
  state.coinValues.push(t.value);
  state.coinHistory.push(t.coins);
  drawCoins(true);
  if (state.coinValues.length === 6) cast({ auto: true });
}

function wireCoins() {
  $('toss').addEventListener('click', doToss);
  $('undoToss').addEventListener('click', () => {
    state.coinValues.pop();
    state.coinHistory.pop();
    drawCoins();
  });
  $('resetToss').addEventListener('click', () => {
    state.coinValues = [];
    state.coinHistory = [];
    drawCoins();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.defaultPrevented || e.repeat || e.isComposing || e.keyCode === 229) return;
    if (e.metaKey || e.ctrlKey || e.altKey) return;
    if ($('coinPanel').hidden || state.coinValues.length >= 6) return;
    if (document.querySelector('dialog[open]')) return;
    if (e.target.closest?.('button, a, input, select, textarea, summary, [contenteditable=""], [contenteditable="true"]')) return;
    e.preventDefault();
    doToss();
  });
}

// ---- hexagram picker ------------------------------------------------------------
const hexText = (n) => script(`${n} · ${HEXES[n - 1].sym}`);

function drawHexList() {
  const h = state.hex;
  $('hexList').innerHTML = h.hits.length
    ? h.hits.map((x, k) => `<li role="option" id="hexOpt${x.n}" data-n="${x.n}" aria-selected="${k === h.active}"${x.n === h.n ? ' class="is-current"' : ''}>`
      + `<span class="hexbox__glyph" aria-hidden="true">${x.glyph}</span>${x.n} · ${escape(x.sym)}</li>`).join('')
    : '<li class="hexbox__none" aria-disabled="true">无此卦。试试卦名、卦号或拼音</li>';
  const active = h.hits[h.active];
  const input = $('hexInput');
  if (h.open && active) {
    input.setAttribute('aria-activedescendant', `hexOpt${active.n}`);
    $(`hexOpt${active.n}`)?.scrollIntoView({ block: 'nearest' });
  } else {
    input.removeAttribute('aria-activedescendant');
  }
}

function openHex(hits = HEXES.slice()) {
  const h = state.hex;
  h.hits = hits;
  h.active = Math.max(0, hits.findIndex((x) => x.n === h.n));
  h.open = true;
  $('hexList').hidden = false;
  $('hexInput').setAttribute('aria-expanded', 'true');
  drawHexList();
}

function closeHex() {
  state.hex.open = false;
  $('hexList').hidden = true;
  $('hexInput').setAttribute('aria-expanded', 'false');
  $('hexInput').removeAttribute('aria-activedescendant');
}

function pickHex(n) {
  state.hex.n = n;
  closeHex();
  $('hexInput').value = hexText(n);
  drawSelectPreview();
  cast({ auto: true });
}

function selectMoving() {
  return [...$('movingPicks').querySelectorAll('input:checked')].map((c) => Number(c.value));
}

function drawSelectPreview() {
  const values = valuesOfHex(state.hex.n, selectMoving());
  let html = '';
  for (let i = 5; i >= 0; i--) html += glyph(values[i] % 2, values[i] === 6 || values[i] === 9);
  $('selectPreview').innerHTML = html;
}

function wireHex() {
  const input = $('hexInput');
  $('movingPicks').innerHTML = POS.map((p, i) => `<label class="moving-pick"><input type="checkbox" value="${i}"><span>${p}</span></label>`).join('');
  $('movingPicks').addEventListener('change', () => {
    drawSelectPreview();
    cast({ auto: true });
  });
  input.value = hexText(1);
  input.addEventListener('focus', () => {
    input.select();
    openHex();
  });
  input.addEventListener('input', () => {
    const q = input.value.trim();
    openHex(q ? search(q).hexes : HEXES.slice());
    state.hex.active = 0;
    drawHexList();
  });
  input.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;
    const h = state.hex;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!h.open) {
        openHex();
        return;
      }
      if (!h.hits.length) return;
      const step = e.key === 'ArrowDown' ? 1 : -1;
      h.active = (h.active + step + h.hits.length) % h.hits.length;
      drawHexList();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (h.open && h.hits[h.active]) pickHex(h.hits[h.active].n);
    } else if (e.key === 'Escape') {
      if (h.open) {
        e.preventDefault();
        closeHex();
        input.select();
      }
    }
  });
  input.addEventListener('blur', () => {
    closeHex();
    input.value = hexText(state.hex.n);
  });
  $('hexList').addEventListener('pointerdown', (e) => {
    e.preventDefault();
    const li = e.target.closest('li[data-n]');
    if (li) pickHex(Number(li.dataset.n));
  });
  $('hexToggle').addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (state.hex.open) closeHex();
    else openHex();
  });
  document.addEventListener('shared:language', () => {
    if (!state.hex.open) input.value = hexText(state.hex.n);
  });
}

// ---- casting --------------------------------------------------------------------
function castValues() {
  if (state.method === 'coin') return state.coinValues.slice();
  if (state.method === 'select') return valuesOfHex(state.hex.n, selectMoving());
  return manualValues();
}

function cast({ auto }) {
  const cur = state.current;
  if (auto && cur && cur.id === null) {
    cur.note = $('note').value;
    cur.use = $('chartUse').value;
  }
  const values = castValues();
  const complete = values.length === 6 && values.every((v) => v !== null);
  if (auto && !complete) return;
  try {
    const time = $('castTime').value;
    parseCivil(time);
    const draft = draftOf({
      values, time, method: state.method, previous: cur, castUse: $('castUse').value, auto,
    });
    const quietly = Boolean(state.chart);
    if (!start(draft, { quiet: quietly, recast: auto && cur && cur.id === null })) return;
    say($('castMessage'), '');
  } catch (e) {
    say($('castMessage'), e.message);
  }
}

function start(kase, { quiet = false, recast = false } = {}) {
  if (unsaved(state.current) && !recast && !window.confirm(script(CONFIRM))) return false;
  const tz = Number.isInteger(kase.tzMin) ? kase.tzMin : undefined;
  const chart = paipan(kase.values, parseCivil(kase.time), tz);
  state.current = { ...kase, values: [...kase.values], savedNote: kase.note, savedUse: kase.use };
  if (kase.id === null) {
    state.current.savedNote = null;
  }
  state.chart = chart;
  state.selected = firstSelected(chart);
  $('note').value = kase.note;
  $('chartUse').value = kase.use;
  say($('chartMessage'), '');
  drawChart();
  if (!quiet && narrow()) $('chartPanel').scrollIntoView({ behavior: reduced() ? 'auto' : 'smooth' });
  return true;
}

function drawChart() {
  const c = state.chart;
  const cur = state.current;
  if (!c) return;
  $('chartEmpty').hidden = true;
  $('chartContent').hidden = false;
  $('crownMonth').textContent = c.month;
  $('crownDay').textContent = c.day;
  $('crownEmpty').textContent = c.empty.map((z) => ZHI[z]).join('');
  const h = headOf(c);
  $('baseFigure').innerHTML = h.baseFigure;
  $('changedFigure').innerHTML = h.changedFigure;
  $('changedFigure').hidden = !h.changedFigure;
  $('baseName').textContent = h.baseName;
  $('basePalace').textContent = h.basePalace;
  $('changedName').textContent = h.changedName;
  $('changedPalace').textContent = h.changedPalace;
  $('changeArrow').textContent = h.changeArrow;
  $('saveOpen').hidden = false;
  $('save').textContent = cur.id ? '保存修改' : '保存';
  $('saveCopy').hidden = !cur.id;
  const saved = cur.id ? cur.savedNote : '';
  $('notePad').hidden = !saved;
  $('notePreview').textContent = saved ?? '';
  drawBoard();
  $('textLabel').textContent = h.textLabel;
  $('hexText').innerHTML = hexTextHtml(c);
}

function drawBoard() {
  const c = state.chart;
  $('chartLines').innerHTML = linesHtml(c, state.selected, state.current.use);
  $('useLocation').textContent = useText(c, state.current.use);
  const r = readingHtml(c, state.selected);
  $('lineTitle').textContent = r.title;
  $('lineState').textContent = r.state;
  $('lineFacts').innerHTML = r.html;
}

function wireChart() {
  $('chartLines').addEventListener('click', (e) => {
    const row = e.target.closest('.chart-row');
    if (!row) return;
    const i = Number(row.dataset.line);
    state.selected = state.selected === i ? null : i;
    drawBoard();
    $('chartLines').querySelector(`[data-line="${i}"]`)?.focus();
  });
  $('chartUse').addEventListener('change', () => {
    if (!state.current) return;
    state.current.use = $('chartUse').value;
    if (state.current.id === null) $('castUse').value = state.current.use;
    drawBoard();
  });
  $('castUse').addEventListener('change', () => {
    if (state.current && state.current.id === null) {
      $('chartUse').value = $('castUse').value;
      state.current.use = $('castUse').value;
      drawBoard();
    }
  });
  $('castTime').addEventListener('change', () => cast({ auto: true }));
  $('now').addEventListener('click', () => {
    $('castTime').value = civilText(clockNow());
    cast({ auto: true });
  });
  $('castForm').addEventListener('submit', (e) => {
    e.preventDefault();
    cast({ auto: false });
  });
}

// ---- saving -----------------------------------------------------------------------
function openSave() {
  const cur = state.current;
  if (!cur) return;
  $('saveTitle').textContent = cur.id ? '修改卦例' : '保存卦例';
  $('saveQuestion').value = cur.question;
  $('saveAt').value = cur.at ?? civilText(clockNow());
  say($('saveError'), '');
  $('saveDialog').showModal();
  (cur.question ? $('note') : $('saveQuestion')).focus();
}

function saveCase(copy) {
  const cur = state.current;
  const fail = (msg) => {
    say($('chartMessage'), `保存失败：${msg}`);
    say($('saveError'), `保存失败：${msg}`);
  };
  cur.note = $('note').value;
  cur.use = $('chartUse').value;
  const at = $('saveAt').value;
  try {
    parseCivil(at);
  } catch {
    say($('saveError'), '时间不合，请填年月日时分。');
    return;
  }
  cur.question = $('saveQuestion').value.trim();
  cur.at = at;
  try {
    const store = storage();
    if (!store) throw new Error('浏览器存储不可用。');
    const list = read(store);
    const inPlace = Boolean(cur.id) && !copy;
    const id = inPlace ? cur.id : newId();
    const { savedNote, savedUse, ...fields } = cur;
    const record = normalize({ ...fields, id });
    if (!record) throw new Error('卦例无效。');
    write(store, placeRecord(list, record, inPlace));
    recordsSaved();
    state.current = { ...record, savedNote: record.note, savedUse: record.use };
    $('saveDialog').close();
    drawChart();
    showTab('records');
    say($('chartMessage'), '卦例已保存。');
  } catch (e) {
    fail(e.message);
  }
}

function wireDialog() {
  $('saveOpen').addEventListener('click', openSave);
  $('saveForm').addEventListener('submit', (e) => {
    e.preventDefault();
    saveCase(false);
  });
  $('saveCopy').addEventListener('click', () => saveCase(true));
  $('saveCancel').addEventListener('click', () => $('saveDialog').close());
  $('saveDialog').addEventListener('click', (e) => {
    if (e.target === $('saveDialog')) $('saveDialog').close();
  });
  $('saveDialog').addEventListener('close', () => {
    const cur = state.current;
    if (cur) $('note').value = cur.id ? cur.savedNote : cur.note;
  });
}

// ---- case list ------------------------------------------------------------------------
function readList() {
  const store = storage();
  if (!store) throw new Error('浏览器存储不可用。');
  return read(store);
}

function recordHtml(r) {
  // The list needs only the two hexagrams, not the whole chart.
  const hex = hexByLines(r.values.map((v) => v % 2));
  const moving = r.values.some((v) => v === 6 || v === 9);
  const changed = hexByLines(r.values.map((v) => (v === 6 ? 1 : v === 9 ? 0 : v % 2)));
  const current = state.current?.id === r.id;
  const name = r.question
    ? `<strong translate="no">${escape(r.question)}</strong>`
    : `<strong>${escape(hex.sym)}</strong>`;
  const change = moving ? ` 之 ${changed.sym}` : ' · 静卦';
  let line = `${hex.sym}${change} · ${r.time.replace('T', ' ')}`;
  if (r.use) line += ` · 用神${r.use}`;
  const actions = state.deleting === r.id
    ? '<button type="button" class="ghost" data-act="confirm">确认删除</button><button type="button" class="ghost" data-act="cancel">取消</button>'
    : '<button type="button" class="ghost" data-act="open">复盘</button><button type="button" class="ghost" data-act="edit">修改</button><button type="button" class="ghost" data-act="delete">删除</button>';
  return `<li class="record${current ? ' is-current' : ''}" data-id="${escape(r.id)}"><div>${name}<p>${escape(line)}</p>`
    + (r.at ? `<p>事于 ${escape(r.at.replace('T', ' '))}</p>` : '')
    + (r.note ? `<p class="record-note" translate="no">${escape(r.note.slice(0, 140))}</p>` : '')
    + `</div><div class="record-actions">${actions}</div></li>`;
}

function drawRecords() {
  let list = [];
  try {
    list = readList();
    say($('recordMessage'), '');
  } catch (e) {
    say($('recordMessage'), state.readError || `读取卦例失败：${e.message}`);
    $('records').innerHTML = '';
    $('recordsEmpty').hidden = true;
    return;
  }
  $('recordCount').textContent = String(list.length);
  $('recordsEmpty').hidden = list.length > 0;
  $('records').innerHTML = list.map(recordHtml).join('');
}

function wireRecords() {
  $('records').addEventListener('click', (e) => {
    const btn = e.target.closest('button[data-act]');
    if (!btn) return;
    const id = btn.closest('li.record').dataset.id;
    try {
      const list = readList();
      const r = list.find((x) => x.id === id);
      const act = btn.dataset.act;
      if (act === 'delete') state.deleting = id;
      else if (act === 'cancel') state.deleting = null;
      else if (act === 'confirm') {
        write(storage(), list.filter((x) => x.id !== id));
        recordsSaved();
        state.deleting = null;
        drawRecords();
        say($('recordMessage'), '卦例已删除。');
        return;
      } else if (!r) {
        throw new Error('卦例已不存在。');
      } else if (act === 'open') {
        start(r);
      } else if (act === 'edit') {
        if (state.current?.id !== r.id && !start(r, { quiet: true })) return;
        openSave();
      }
      drawRecords();
    } catch (err) {
      say($('recordMessage'), `操作失败：${err.message}`);
    }
  });
  window.addEventListener('storage', (e) => {
    if (e.key === null || e.key === KEY) drawRecords();
  });
  onPulled(KEY, drawRecords);
}

// ---- boot ------------------------------------------------------------------------------
function boot() {
  try {
    const store = storage();
    if (store) read(store);
  } catch {
    state.readError = '卦例读取失败。仍可起卦；请检查浏览器存储或恢复有效备份。';
  }
  wireTabs();
  for (const id of ['castUse', 'chartUse']) {
    $(id).insertAdjacentHTML('beforeend', KIN.map((k) => `<option value="${k}">${k}</option>`).join(''));
  }
  $('castTime').value = civilText(clockNow());
  buildManual();
  wireHex();
  drawSelectPreview();
  wireCoins();
  drawCoins();
  wireChart();
  wireDialog();
  wireRecords();
  drawRecords();

  const link = readLink(window.location.search);
  if (link) {
    const time = formatClock(link.clock);
    link.values.forEach((v, i) => setManual(i, String(v)));
    $('castTime').value = time;
    $('castUse').value = '';
    showTab('manual');
    try {
      start({ id: null, time, values: link.values, question: '', note: '', use: '', method: '手工录爻', tzMin: link.tz });
    } catch (e) {
      say($('castMessage'), e.message);
    }
    const url = new URL(window.location.href);
    url.search = '';
    window.history.replaceState(window.history.state, '', url.pathname + url.hash);
  }

  // The program reloads the page itself after sign-in; that must not be held up.
  document.addEventListener('shared:reload', () => { leaving = true; });
  window.addEventListener('beforeunload', (e) => {
    if (leaving || !unsaved(state.current)) return;
    e.preventDefault();
    e.returnValue = '';
  });
}

boot();
