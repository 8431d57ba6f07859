// The month grid's controller: clicks and keys on the cells, the two arrow
// buttons and "回到今日"; it paints the grid, the subtitle and the arrows.

import { gridHtml, monthSub, FIRST_DAY, LAST_DAY } from './view.js';
import { ymdOf } from './almanac.js';
import { keyTarget } from './state.js';
import { mountStepButtons } from '../shared/step-place.js';

const FIRST = ymdOf(FIRST_DAY);
const LAST = ymdOf(LAST_DAY);

/** Mounts the grid; `page` holds el, state, render and the moves. */
export function mountGrid(page) {
  const { el, state } = page;
  // The month, and today, of the cells on the page: a step within the same
  // month only moves the chosen mark, and the focused cell stays in place.
  let drawn = '';

  function mark(cell, on) {
    cell.setAttribute('aria-pressed', String(on));
    cell.tabIndex = on ? 0 : -1;
  }

  function render() {
    const { y, m } = state.view;
    const key = `${y}-${m}-${state.today}`;
    const cell = key === drawn ? el.grid.querySelector(`[data-n="${state.sel}"]`) : null;
    if (cell) {
      const was = el.grid.querySelector('[aria-pressed="true"]');
      if (was !== cell) {
        if (was) mark(was, false);
        mark(cell, true);
      }
      return;
    }
    drawn = key;
    el.grid.innerHTML = gridHtml(y, m, state.sel, state.today);
    el.sub.textContent = monthSub(y, m);
    el.prev.disabled = y === FIRST.y && m === FIRST.m;
    el.next.disabled = y === LAST.y && m === LAST.m;
  }

  el.grid.addEventListener('click', (e) => {
    const cell = e.target.closest('button[data-n]');
    if (cell) page.go(Number(cell.dataset.n), { focus: true });
  });

  el.grid.addEventListener('keydown', (e) => {
    const n = keyTarget(state, e.key);
    if (n === null) return;
    e.preventDefault();
    page.go(n, { focus: true });
  });

  mountStepButtons(page.doc, el.prev, el.next, (dir) => page.flip(dir));
  el.todayBtn.addEventListener('click', () => page.go(state.today));

  return { render };
}
