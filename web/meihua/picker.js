// The hour picker: a button with a list of the twelve double hours and 自动.
// It draws `state.shi` and `state.picker`; a new hour recasts a chosen pair.
// The fold's timer stays here.

import { OPTIONS } from './state.js';
import { optionIndex, pickerText, pickerKey } from './flow.js';

const FOLD_MS = 180;

/** Mounts the hour picker; `page` holds win, el, state and the plate. */
export function mountPicker(page) {
  const { win, el, state } = page;
  const { picker: box, pickerBtn: btn, pickerList: list } = el;
  let hide = 0;

  list.innerHTML = OPTIONS.map((o, k) => `<li class="opt" role="option" id="opt-${k}" data-value="${o.value}"`
    + ` aria-selected="${k === 0}" style="--i:${k}"><span class="opt__name">${o.name}</span>`
    + `<span class="opt__span">${o.span}</span><span class="opt__num">${o.num}</span></li>`).join('');
  const rows = [...list.children];

  /** Draws the chosen hour. */
  function render() {
    const at = optionIndex(state.shi.value);
    el.pickerVal.textContent = pickerText(state.shi.value);
    rows.forEach((li, k) => li.setAttribute('aria-selected', String(k === at)));
  }

  function highlight(k, scroll = true) {
    state.picker.active = k;
    rows.forEach((li, j) => li.classList.toggle('is-active', j === k));
    list.setAttribute('aria-activedescendant', `opt-${k}`);
    if (scroll) rows[k].scrollIntoView({ block: 'nearest' });
  }

  function open() {
    win.clearTimeout(hide);
    state.picker.open = true;
    list.hidden = false;
    box.classList.add('is-open');
    btn.setAttribute('aria-expanded', 'true');
    highlight(optionIndex(state.shi.value));
    list.focus();
  }

  function close(refocus = true) {
    if (!state.picker.open) return;
    state.picker.open = false;
    box.classList.remove('is-open');
    btn.setAttribute('aria-expanded', 'false');
    win.clearTimeout(hide);
    // Hidden once the fold has played.
    hide = win.setTimeout(() => {
      if (!state.picker.open) list.hidden = true;
    }, FOLD_MS);
    if (refocus) btn.focus();
  }

  function choose(k) {
    const value = OPTIONS[k].value;
    const changed = value !== state.shi.value;
    state.shi.value = value;
    render();
    close();
    if (changed && state.picked.upper && state.picked.lower) page.plate.cast({ auto: true });
  }

  /** Back to 自动 with the list closed (the tab's reset). */
  function clear() {
    state.shi.value = 'auto';
    render();
    close(false);
  }

  btn.addEventListener('click', () => (state.picker.open ? close() : open()));
  btn.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      open();
    }
  });
  list.addEventListener('keydown', (e) => {
    const to = pickerKey(state.picker.active, e.key);
    if (to !== null) {
      e.preventDefault();
      highlight(to);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
      choose(state.picker.active);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    } else if (e.key === 'Tab') {
      close(false);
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
  page.doc.addEventListener('pointerdown', (e) => {
    if (state.picker.open && !box.contains(e.target)) close(false);
  });

  render();
  return { render, clear, close };
}
