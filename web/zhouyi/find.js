// The search region: the box, the results under it and their keys. Runs the
// search on every input without delay.

import { toSimplified } from '../shared/language.js';
import { search } from './zhouyi.js';
import { hitsHtml } from './lists.js';
import { stepActive } from './state.js';

/** Wires the box; returns `renderHits`. */
export function mountFind(page) {
  const { el, state } = page;

  // Draws the results of the box's text; with `keepHex` the leaf keeps its
  // hexagram and the address is left as it is.
  function renderHits({ keepHex = false } = {}) {
    const q = state.q.trim();
    el.hits.hidden = q === '';
    state.active = -1;
    state.words = [];
    state.brief = false;
    if (q === '') {
      el.hits.classList.remove('hits--brief');
      el.hits.innerHTML = '';
      page.drawLeaf();
      page.rememberLeaf(null);
      return;
    }
    const r = search(q);
    if (r.lines.length) state.words = toSimplified(q).split(/\s+/).filter((w) => w);
    const drawn = hitsHtml(r, q, state.words);
    state.brief = drawn.brief;
    el.hits.classList.toggle('hits--brief', drawn.brief);
    el.hits.innerHTML = drawn.html;
    if (drawn.brief) {
      el.hits.hidden = drawn.hidden;
      if (!keepHex) {
        if (r.exact.n !== state.n) state.sel = 0;
        state.n = r.exact.n;
        page.markDeck();
        page.rememberLeaf(null);
      }
      page.drawLeaf();
      return;
    }
    page.drawLeaf();
    if (!keepHex) page.rememberLeaf(null);
  }

  el.q.addEventListener('input', () => {
    state.q = el.q.value;
    renderHits();
  });

  el.q.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp' && e.key !== 'Enter') return;
    e.preventDefault();
    const hits = [...el.hits.querySelectorAll('.hit')];
    if (e.key === 'Enter') {
      if (state.brief && state.active < 0) {
        el.leaf.scrollIntoView({ behavior: 'smooth', block: 'start' });
        return;
      }
      (hits[state.active] ?? hits[0])?.click();
      return;
    }
    if (!hits.length) return;
    state.active = stepActive(state.active, e.key === 'ArrowDown' ? 1 : -1, hits.length);
    hits.forEach((h, i) => h.classList.toggle('is-active', i === state.active));
    hits[state.active].scrollIntoView({ block: 'nearest' });
  });

  return { renderHits };
}
