// The year fields: the time chart's year, the house's building year and the
// annual year laid over the house. The digits themselves are the field; wheel
// and arrows move one year, typing commits at four digits. Typing and wheel
// remainders stay here; a committed year goes to the state through `set`.

import { yearOfText, stepYear, wheelSteps, ZHAI_KEY, keptZhai, houseOfBuild } from './state.js';
import { keepDigits } from '../shared/typed-digits.js';

const SPUN_MS = 260;

function mountYearField(page, input, { show, ref, set }) {
  const { doc, win } = page;
  const label = input.closest('.turn');
  let typed = false;
  let keepSelection = false;
  let wheel = 0;
  let spun = 0;

  const paint = () => {
    if (!typed) input.value = show();
  };
  const reselect = () => {
    if (doc.activeElement === input) input.select();
  };
  const restore = () => {
    typed = false;
    page.render();
  };

  function commit() {
    const y = yearOfText(input.value);
    typed = false;
    if (y === null) restore();
    else set(y);
    reselect();
  }

  input.addEventListener('focus', () => {
    input.select();
    keepSelection = true;
  });
  // The mouse-up of the click that focused the field would collapse the selection.
  input.addEventListener('mouseup', (e) => {
    if (keepSelection) e.preventDefault();
    keepSelection = false;
  });
  keepDigits(input, {
    shows: () => !typed,
    typedIn: (full) => {
      keepSelection = false;
      typed = true;
      if (full) commit();
    },
  });
  input.addEventListener('keydown', (e) => {
    keepSelection = false;
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      restore();
      input.select();
    } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      typed = false;
      set(stepYear(ref(), e.key === 'ArrowUp' ? 1 : -1));
      reselect();
    }
  });
  input.addEventListener('blur', () => {
    if (!typed) return;
    const y = yearOfText(input.value);
    if (y !== null && y !== ref()) commit();
    else restore();
  });
  label.addEventListener('wheel', (e) => {
    e.preventDefault();
    const { steps, rest } = wheelSteps(wheel, e.deltaY);
    wheel = rest;
    if (!steps) return;
    typed = false;
    set(stepYear(ref(), steps));
    label.classList.add('is-spun');
    win.clearTimeout(spun);
    spun = win.setTimeout(() => label.classList.remove('is-spun'), SPUN_MS);
  }, { passive: false });

  return { paint };
}

/** Mounts the three year fields; `page` holds doc, win, el, state, render and store. */
export function mountYears(page) {
  const { el, state } = page;
  const setYear = (y) => {
    state.year = y;
    page.render();
  };
  const fields = [
    mountYearField(page, el.yearVal, { show: () => String(state.year), ref: () => state.year, set: setYear }),
    mountYearField(page, el.zhaiYearVal, { show: () => String(state.year), ref: () => state.year, set: setYear }),
    mountYearField(page, el.buildVal, {
      show: () => (state.zhai.build === null ? '' : String(state.zhai.build)),
      ref: () => state.zhai.build ?? state.year,
      set: (b) => {
        state.zhai = houseOfBuild(state.zhai, b);
        page.store(ZHAI_KEY, keptZhai(state.zhai));
        page.render();
      },
    }),
  ];
  return { render: () => fields.forEach((f) => f.paint()) };
}
