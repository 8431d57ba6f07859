// The year and month fields of the bar: typed digits, keys and the wheel over
// each field's label. Typed text that is not yet committed stays in its field
// through repaints; the wheel remainder and the lit mark stay here.

import { WHEEL_STEP, wheelSteps, fieldNumber } from './state.js';
import { keepDigits } from '../shared/typed-digits.js';

const SPUN_MS = 260;

/** Mounts the two fields; `page` holds doc, win, el, state and the moves. */
export function mountFields(page) {
  const { doc, win, el, state } = page;
  const typed = new Set();

  const fields = [
    {
      input: el.year,
      shown: () => String(state.view.y),
      commit: (v) => page.jump(v, state.view.m),
      step: (dir) => page.jump(state.view.y + dir, state.view.m),
    },
    {
      input: el.month,
      shown: () => String(state.view.m),
      commit: (v) => page.jump(state.view.y, v),
      step: (dir) => page.flip(dir),
    },
  ];

  function render() {
    for (const f of fields) if (!typed.has(f)) f.input.value = f.shown();
  }

  function reselect(f) {
    if (doc.activeElement === f.input) f.input.select();
  }

  function commit(f) {
    typed.delete(f);
    const v = fieldNumber(f.input.value);
    if (v !== null) f.commit(v);
    page.render();
    reselect(f);
  }

  for (const f of fields) {
    const { input } = f;
    const label = input.closest('.turn');
    let acc = 0;
    let spunTimer = 0;

    // Focus selects the whole text; the mouse-up of the click that focused
    // would otherwise collapse the selection.
    let pressedUnfocused = false;
    input.addEventListener('mousedown', () => {
      pressedUnfocused = doc.activeElement !== input;
    });
    input.addEventListener('mouseup', (e) => {
      if (pressedUnfocused) e.preventDefault();
      pressedUnfocused = false;
    });
    input.addEventListener('focus', () => input.select());

    keepDigits(input, {
      shows: () => !typed.has(f),
      typedIn: (full) => {
        typed.add(f);
        if (full) commit(f);
      },
    });

    input.addEventListener('blur', () => {
      if (input.value !== f.shown()) commit(f);
      else typed.delete(f);
    });

    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        commit(f);
      } else if (e.key === 'Escape') {
        typed.delete(f);
        page.render();
        input.select();
      } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
        e.preventDefault();
        typed.delete(f);
        f.step(e.key === 'ArrowUp' ? 1 : -1);
        input.select();
      }
    });

    label.addEventListener(
      'wheel',
      (e) => {
        e.preventDefault();
        const r = wheelSteps(acc, e.deltaY, WHEEL_STEP);
        acc = r.acc;
        if (r.steps) {
          typed.delete(f);
          for (let i = 0; i < Math.abs(r.steps); i++) f.step(Math.sign(r.steps));
        }
        label.classList.add('is-spun');
        win.clearTimeout(spunTimer);
        spunTimer = win.setTimeout(() => label.classList.remove('is-spun'), SPUN_MS);
      },
      { passive: false },
    );
  }

  return { render };
}
