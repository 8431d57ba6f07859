// The plate column's controller: the nine palaces, the subject buttons and the
// question, palace and pattern panes. It changes `sel` and `shi` only from its
// own controls and redraws through `page.render`.

import { esc } from '../shared/html.js';
import { SHI } from './duan.js';
import { panHtml, wenHtml, gongHtml, geHtml } from './view.js';

const shiButtons = (current) => SHI.map((s) => `<button type="button" class="shi__opt" role="radio" `
  + `aria-checked="${s.key === current}" data-k="${s.key}" title="${esc(s.say)}">${s.key}</button>`).join('');

/** Mounts the plate column; `page` holds el, state and render. */
export function mountBoard(page) {
  const { el, state } = page;

  function render(plate, reading) {
    page.put(el.shi, shiButtons(state.shi));
    const sel = state.sel ?? reading.yong[0].gong;
    page.put(el.pan, panHtml(plate, reading, sel));
    const w = wenHtml(plate, reading);
    el.wenSub.textContent = w.sub;
    page.put(el.wen, w.html);
    const g = gongHtml(plate, sel);
    el.gongSub.textContent = g.sub;
    page.put(el.gong, g.html);
    const ge = geHtml(plate);
    el.geSub.textContent = ge.sub;
    page.put(el.ge, ge.html);
  }

  function pick(g, refocus) {
    state.sel = g;
    page.render();
    if (refocus) el.pan.querySelector(`[data-g="${g}"]`)?.focus();
  }

  const activate = (e) => e.type === 'click' || e.key === 'Enter' || e.key === ' ';

  for (const type of ['click', 'keydown']) {
    el.pan.addEventListener(type, (e) => {
      const cell = e.target.closest('[data-g]');
      if (!cell || !activate(e)) return;
      if (e.type === 'keydown') e.preventDefault();
      pick(Number(cell.dataset.g), true);
    });
    el.wen.addEventListener(type, (e) => {
      const row = e.target.closest('.wen__row');
      if (!row || !activate(e)) return;
      if (e.type === 'keydown') e.preventDefault();
      pick(Number(row.dataset.g), false);
    });
  }

  el.shi.addEventListener('click', (e) => {
    const b = e.target.closest('.shi__opt');
    if (!b) return;
    state.shi = b.dataset.k;
    state.sel = null;
    page.render();
    el.shi.querySelector(`[data-k="${b.dataset.k}"]`)?.focus();
  });

  return { render };
}
