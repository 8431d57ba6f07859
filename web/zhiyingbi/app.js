// Controller of the coin toss: one coin a throw, the picker, the log, replays.
import { COINS, coinById, flip, describe } from './zhiyingbi.js';
import { readLink } from './link.js';
import { coinHtml, logParts } from './view.js';
import { esc } from '../shared/html.js';

const $ = (id) => document.getElementById(id);
const STORE = 'zhiyingbi.coin';
const KEEP = 20;
const HISTORY_MAX = 500;

function storedCoin() {
  try {
    const id = window.localStorage.getItem(STORE);
    return id === null ? coinById('kaiyuan') : coinById(id);
  } catch {
    return coinById('kaiyuan');
  }
}

function storeCoin(id) {
  try {
    window.localStorage.setItem(STORE, id);
  } catch { /* not remembered */ }
}

const state = { coin: storedCoin(), last: null, history: [] };

function verdict(text, error = false) {
  $('verdict').textContent = text;
  $('verdict').classList.toggle('is-error', error);
}

function drawPicker() {
  const c = state.coin;
  $('pickImg').src = c.face;
  $('pickName').textContent = c.name;
  $('pickBtn').setAttribute('aria-label', `换钱样，当前${c.name}`);
  $('pickList').innerHTML = COINS.map((x) => `<li role="option" id="opt-${x.id}" data-coin="${x.id}" aria-selected="${x.id === c.id}" tabindex="-1">`
    + `<img src="${esc(x.face)}" alt="" width="34" height="34"><span>${esc(x.name)}</span><small>${esc(x.era.split(' · ')[0])}</small></li>`).join('');
}

function drawCoin(animate = false) {
  const back = state.last ? state.last[0] === 1 : false;
  $('coins').innerHTML = coinHtml(state.coin, back);
  if (animate && !window.matchMedia('(prefers-reduced-motion: reduce)').matches) {
    const end = back ? 1620 : 1440;
    $('coins').querySelector('.coin > i').animate([
      { transform: 'translateY(0) rotateX(0deg)' },
      { transform: `translateY(-56px) rotateX(${end / 2}deg)`, offset: 0.45 },
      { transform: `translateY(0) rotateX(${end}deg)` },
    ], { duration: 900, easing: 'cubic-bezier(.25,.7,.35,1)', fill: 'backwards' });
  }
}

function drawLog() {
  const parts = logParts(state.history, KEEP);
  $('ratio').textContent = parts.ratio;
  $('logHead').hidden = parts.throws === 0;
  $('reset').disabled = parts.throws === 0;
  $('log').innerHTML = parts.html;
}

function push(sides, coin) {
  state.history.unshift({ coin, sides });
  if (state.history.length > HISTORY_MAX) state.history.length = HISTORY_MAX;
  state.last = sides;
}

function throwOnce() {
  let byte;
  try {
    const b = new Uint8Array(1);
    window.crypto.getRandomValues(b);
    [byte] = b;
  } catch {
    verdict('浏览器随机数不可用，无法掷钱。', true);
    return;
  }
  const sides = flip(byte, 1);
  push(sides, state.coin);
  drawPicker();
  drawCoin(true);
  drawLog();
  verdict(describe(sides));
}

// ---- picker ----
const options = () => [...$('pickList').querySelectorAll('li')];

function openPicker() {
  $('pickList').hidden = false;
  $('pickBtn').setAttribute('aria-expanded', 'true');
  $(`opt-${state.coin.id}`)?.focus();
}

function closePicker(focusButton) {
  $('pickList').hidden = true;
  $('pickBtn').setAttribute('aria-expanded', 'false');
  if (focusButton) $('pickBtn').focus();
}

function pick(id) {
  state.coin = coinById(id);
  storeCoin(state.coin.id);
  state.last = null;
  verdict('');
  drawPicker();
  drawCoin();
  closePicker(true);
}

function wire() {
  $('toss').addEventListener('click', throwOnce);
  $('reset').addEventListener('click', () => {
    state.history = [];
    state.last = null;
    verdict('');
    drawCoin();
    drawLog();
  });
  $('pickBtn').addEventListener('click', () => ($('pickList').hidden ? openPicker() : closePicker(false)));
  $('pickList').addEventListener('click', (e) => {
    const li = e.target.closest('li[data-coin]');
    if (li) pick(li.dataset.coin);
  });
  $('pickList').addEventListener('keydown', (e) => {
    const list = options();
    const at = list.indexOf(document.activeElement);
    let to = null;
    if (e.key === 'ArrowDown') to = (at + 1) % list.length;
    else if (e.key === 'ArrowUp') to = (at - 1 + list.length) % list.length;
    else if (e.key === 'Home') to = 0;
    else if (e.key === 'End') to = list.length - 1;
    else if (e.key === 'Enter') {
      e.preventDefault();
      e.stopPropagation();
      if (at >= 0) pick(list[at].dataset.coin);
      return;
    } else if (e.key === 'Escape') {
      e.preventDefault();
      closePicker(true);
      return;
    } else if (e.key === 'Tab') {
      closePicker(false);
      return;
    }
    if (to !== null) {
      e.preventDefault();
      list[to].focus();
    }
  });
  document.addEventListener('pointerdown', (e) => {
    if (!$('pickList').hidden && !e.target.closest('.pickcoin')) closePicker(false);
  });
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.defaultPrevented || e.repeat || e.isComposing || e.keyCode === 229) return;
    if (e.metaKey || e.ctrlKey || e.altKey) return;
    if (document.querySelector('dialog[open]')) return;
    if (e.target.closest?.('button, a, input, select, textarea, [role="option"], [contenteditable=""], [contenteditable="true"]')) return;
    e.preventDefault();
    throwOnce();
  });
}

function boot() {
  const link = readLink(window.location.search);
  if (link) {
    const coin = coinById(link.coin);
    state.coin = coin;
    for (const sides of link.throws) push(sides, coin);
    verdict(describe(state.last));
    const url = new URL(window.location.href);
    window.history.replaceState(window.history.state, '', url.pathname + url.hash);
  }
  wire();
  drawPicker();
  drawCoin();
  drawLog();
}

boot();
