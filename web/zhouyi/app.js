// The I Ching reader's controller and entry: it gathers the page's elements,
// builds the one plain state (state.js) from the address and storage, mounts
// the search region (find.js), draws the leaf and the deck, and keeps the
// hexagram, the search words and the line in the address.

import { chartReturnHref } from '../shared/hex-study.js';
import { hexOf } from './zhouyi.js';
import { leafHtml, qianHtml } from './view.js';
import { deckHtml } from './lists.js';
import { VIEW_KEY, READ_KEY, createState, addressOf, stepHex, yaoParam, hashHex } from './state.js';
import { mountFind } from './find.js';
import { loadLocal as load, storeLocal as store } from '../shared/local-store.js';
import { pageTop } from '../shared/page-scroll.js';

const FLASH_MS = 1600;

function mountReader(doc = document) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const el = { q: $('q'), hits: $('hits'), leaf: $('leaf'), deck: $('deck'), find: doc.querySelector('.find') };
  const viewBtns = [...doc.querySelectorAll('.view__btn')];
  const loc = win.location;

  const state = createState({ search: loc.search, hash: loc.hash, view: load(VIEW_KEY), read: load(READ_KEY) });
  let flashTimer = null;

  function rememberLeaf(yao) {
    try {
      const href = addressOf({ path: loc.pathname, search: loc.search, q: state.q, yao, n: state.n });
      win.history.replaceState(win.history.state, '', href);
    } catch {
      // an address that cannot be written leaves the page as it is
    }
  }

  function drawLeaf() {
    const h = hexOf(state.n);
    el.leaf.innerHTML = leafHtml(h, { sel: state.sel, words: state.words, read: state.read });
    el.leaf.dataset.read = state.read;
    doc.title = `${h.name}卦 · ${h.sym} · 周易速查 · 易经六十四卦 · Vesmire`;
  }

  function markDeck() {
    for (const c of el.deck.querySelectorAll('.cell')) {
      const on = Number(c.dataset.n) === state.n;
      c.classList.toggle('is-on', on);
      c.setAttribute('aria-current', String(on));
    }
    for (const b of viewBtns) b.setAttribute('aria-pressed', String(b.dataset.view === state.view));
  }

  function drawDeck() {
    el.deck.dataset.view = state.view;
    el.deck.innerHTML = deckHtml(state.view);
    markDeck();
  }

  // Selects line i on the figure, the rows and the label; the leaf stays.
  function pick(i) {
    state.sel = i;
    rememberLeaf(i);
    for (const b of el.leaf.querySelectorAll('.six [data-yao]')) {
      const on = Number(b.dataset.yao) === i;
      b.classList.toggle('line--sel', on);
      b.setAttribute('aria-pressed', String(on));
    }
    for (const row of el.leaf.querySelectorAll('.yao')) row.classList.toggle('is-sel', row.id === `y${i}`);
    const label = $('qian');
    if (label) label.innerHTML = qianHtml(hexOf(state.n), i, state.words);
  }

  function go(n, { yao = null } = {}) {
    if (n !== state.n || yao !== null) state.sel = yao !== null && yao >= 0 && yao <= 5 ? yao : 0;
    state.n = n;
    drawLeaf();
    markDeck();
    rememberLeaf(yao);
    const row = yao !== null && yao >= 0 ? $(`y${yao}`) : null;
    if (row) {
      row.scrollIntoView({ behavior: 'smooth', block: 'center' });
      row.classList.add('is-flash');
      win.clearTimeout(flashTimer);
      flashTimer = win.setTimeout(() => row.classList.remove('is-flash'), FLASH_MS);
      return;
    }
    const top = el.leaf.getBoundingClientRect().top;
    if (top < pageTop(doc) || top > win.innerHeight * 0.45) el.leaf.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }

  const page = { doc, win, el, state, drawLeaf, markDeck, rememberLeaf };
  const { renderHits } = mountFind(page);

  doc.addEventListener('click', (e) => {
    const t = e.target instanceof win.Element ? e.target : null;
    if (!t) return;
    const read = t.closest('#leaf .read__btn');
    if (read) {
      state.read = read.dataset.read;
      store(READ_KEY, state.read);
      for (const b of el.leaf.querySelectorAll('.read__btn')) b.setAttribute('aria-pressed', String(b === read));
      el.leaf.dataset.read = state.read;
      return;
    }
    const view = t.closest('.view__btn');
    if (view) {
      state.view = view.dataset.view === 'xu' ? 'xu' : 'zhen';
      store(VIEW_KEY, state.view);
      drawDeck();
      return;
    }
    const line = t.closest('[data-yao]');
    if (line && el.leaf.contains(line)) {
      pick(Number(line.dataset.yao));
      return;
    }
    const target = t.closest('[data-n]');
    if (target) {
      const i = target.dataset.i;
      go(Number(target.dataset.n), { yao: i === undefined ? null : Number(i) });
    }
  });

  const textField = (t) => t instanceof win.Element
    && (t.matches('input, textarea, select, [contenteditable]:not([contenteditable="false"])'));

  doc.addEventListener('keydown', (e) => {
    if (e.defaultPrevented || e.isComposing || e.keyCode === 229 || e.metaKey || e.ctrlKey || e.altKey) return;
    if (doc.querySelector('dialog[open]')) return;
    const t = e.target;
    if (t instanceof win.Element && t.closest('button, a, summary, [role="menu"], [role="tablist"]')) return;
    if (textField(t)) return;
    if (e.key === '/') {
      e.preventDefault();
      el.q.focus();
      el.q.select();
    } else if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
      e.preventDefault();
      go(stepHex(state.n, e.key === 'ArrowRight' ? 1 : -1));
    }
  });

  // Boot.
  const back = chartReturnHref(loc.search);
  if (back) {
    const a = doc.createElement('a');
    a.className = 'study-return';
    a.href = back;
    a.innerHTML = '<span class="study-return__arrow" aria-hidden="true">←</span>返回梅花起盘';
    el.find.prepend(a);
  }
  drawDeck();
  el.q.value = state.q;
  if (state.q.trim()) renderHits({ keepHex: hashHex(loc.hash) !== null });
  else drawLeaf();
  const yao = yaoParam(loc.search);
  if (yao !== null) {
    const fromCast = back !== null && yao <= 5;
    if (fromCast) pick(yao);
    else if (yao <= 5 || hexOf(state.n).yong) go(state.n, { yao });
  }
  el.q.focus({ preventScroll: true });
  return page;
}

mountReader();
