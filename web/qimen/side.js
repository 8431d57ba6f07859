// The side column's controller: the plate options, the dial, the step buttons
// and the ju box. Every new moment goes through `setWhen`.

import { mountDial } from '../shared/dial.js';
import { mountStepButtons } from '../shared/step-place.js';
import { juHtml } from './view.js';
import { UNIT, inRange, stepWhen } from './flow.js';

const GROUPS = [['optJia', 'jia'], ['optPan', 'pan'], ['optDing', 'ding']];

/** Mounts the side column; `page` holds doc, el, state, render and nowMinute. */
export function mountSide(page) {
  const { doc, el, state } = page;
  const units = [...doc.querySelectorAll('.hops .unit')];

  /** Takes a new moment unless its year lies outside 1–3000; the machine's zone applies again. */
  function setWhen(d) {
    if (d && inRange(d)) {
      state.when = d;
      state.tzMin = null;
    }
    page.render();
  }

  const dial = mountDial(el.when, { get: () => state.when, set: setWhen });

  function marks() {
    const { opts } = state;
    for (const [id, key] of GROUPS) {
      for (const b of el[id].querySelectorAll('button[data-v]')) {
        b.setAttribute('aria-checked', String(b.dataset.v === opts[key]));
        if (key === 'ding') b.disabled = opts.jia !== '时';
      }
    }
    for (const u of units) u.textContent = UNIT[opts.jia];
  }

  function drawJu(plate) {
    const ju = juHtml(plate, state.tzMin ?? undefined);
    page.put(el.ju, ju.html);
    el.juNote.textContent = ju.note || '—';
  }

  for (const [id, key] of GROUPS) {
    el[id].addEventListener('click', (e) => {
      const b = e.target.closest('button[data-v]');
      if (!b || b.disabled || b.dataset.v === state.opts[key]) return;
      state.opts = { ...state.opts, [key]: b.dataset.v };
      state.sel = null;
      page.render();
    });
  }

  mountStepButtons(doc, el.prev, el.next, (dir) => setWhen(stepWhen(state.when, state.opts.jia, dir)));
  el.now.addEventListener('click', () => setWhen(page.nowMinute()));

  return { marks, drawJu, paint: dial.paint, setWhen };
}
