// The chart tab's controller: the dial, the step buttons, the four option
// selects, the board, the lessons and transmissions, the facts, the reading
// and the reasons. Every new moment goes through `setWhen`.

import { mountDial } from '../shared/dial.js';
import { mountStepButtons } from '../shared/step-place.js';
import { civilOfClock } from '../shared/calendar.js';
import { ZHI } from '../shared/ganzhi.js';
import { JIANG } from './liuren.js';
import {
  earthHtml, lessonsHtml, transmissionsHtml, factsHtml, readingHtml, reasonHtml, ruleName, clockText,
} from './view.js';
import { refusalOf, castLesson, inRange, stepWhen, moveOnBoard, optionValue, branchOption } from './flow.js';

const SELECTS = ['month', 'hour', 'gui', 'shehai'];

/** Mounts the chart tab; `page` holds doc, el, state, render, put and nowMinute. */
export function mountBoard(page) {
  const { doc, el, state } = page;

  // The lesson last cast, so that a moment probed by setWhen is not cast twice.
  let memo = { key: '', chart: null };
  function cast(when, tzMin) {
    const key = `${when.getTime()}|${tzMin}|${state.opts.month}|${state.opts.hour}|${state.opts.gui}|${state.opts.shehai}`;
    if (memo.key !== key) memo = { key, chart: castLesson(when, state.opts, tzMin) };
    return memo.chart;
  }

  function showError(text) {
    el.error.textContent = text;
    el.error.hidden = !text;
  }

  /**
   * Takes a new moment at the machine's offset, unless it cannot be cast: a
   * year outside 1–3000, or the first two days of year 1, which the engine
   * refuses. Then the moment and the drawn lesson stay as they were.
   */
  function setWhen(d) {
    const next = d instanceof Date ? new Date(d.getTime()) : null;
    if (next) next.setUTCSeconds(0, 0);
    if (!next || !inRange(next) || !cast(next, null)) {
      showError(refusalOf(next));
      dial.paint();
      return false;
    }
    state.when = next;
    state.tzMin = null;
    showError('');
    page.render();
    return true;
  }

  const dial = mountDial(el.when, { get: () => state.when, set: setWhen });

  el.month.insertAdjacentHTML('beforeend', ZHI.map((z, i) => `<option value="${i}">${z} · ${JIANG[i]}</option>`).join(''));
  el.hour.insertAdjacentHTML('beforeend', ZHI.map((z, i) => `<option value="${i}">${z}时</option>`).join(''));

  /** Draws the lesson of the state; false (the last lesson left standing) when it cannot be cast. */
  function render() {
    const chart = cast(state.when, state.tzMin);
    if (!chart) {
      showError(refusalOf(state.when));
      dial.paint();
      return false;
    }
    page.chart = chart;
    if (state.selected === null) state.selected = chart.transmissions[0].base;
    const sel = state.selected;
    const { y, m, d, h, mi } = civilOfClock(state.when);
    el.crownDay.textContent = `${chart.dayName}日 · ${ZHI[chart.hour]}时`;
    el.crownMonth.textContent = `${ZHI[chart.month]}将${JIANG[chart.month]}`;
    el.crownType.textContent = chart.type;
    el.monthAuto.textContent = `随中气（${ZHI[chart.general.index]}）`;
    page.put(el.earth, earthHtml(chart, sel, clockText([y, m, d, h, mi])));
    page.put(el.lessons, lessonsHtml(chart, sel));
    page.put(el.transmissions, transmissionsHtml(chart, sel));
    el.method.textContent = chart.method;
    el.ruleName.textContent = ruleName(chart);
    page.put(el.facts, factsHtml(chart));
    const reading = readingHtml(chart, sel);
    el.selection.textContent = reading.selection;
    page.put(el.reading, reading.html);
    page.put(el.reason, reasonHtml(chart));
    for (const key of SELECTS) el[key].value = optionValue(state.opts[key]);
    dial.paint();
    return true;
  }

  function select(base, focus) {
    state.selected = base;
    page.render();
    focus()?.focus();
  }

  el.earth.addEventListener('click', (e) => {
    const b = e.target.closest('.palace');
    if (!b) return;
    const base = Number(b.dataset.base);
    select(base, () => el.earth.querySelector(`[data-base="${base}"]`));
  });
  el.earth.addEventListener('keydown', (e) => {
    const b = e.target.closest('.palace');
    if (!b) return;
    const to = moveOnBoard(Number(b.dataset.base), e.key);
    if (to === null) return;
    e.preventDefault();
    select(to, () => el.earth.querySelector(`[data-base="${to}"]`));
  });
  for (const host of [el.lessons, el.transmissions]) {
    host.addEventListener('click', (e) => {
      const b = e.target.closest('button[data-base]');
      if (!b) return;
      const i = b.dataset.i;
      select(Number(b.dataset.base), () => host.querySelector(`[data-i="${i}"]`));
    });
  }

  for (const key of SELECTS) {
    el[key].addEventListener('change', () => {
      const v = el[key].value;
      state.opts = { ...state.opts, [key]: key === 'month' || key === 'hour' ? branchOption(v) : v };
      page.render();
    });
  }

  mountStepButtons(doc, el.prev, el.next, (dir) => setWhen(stepWhen(state.when, dir)));
  el.now.addEventListener('click', () => {
    state.source = null;
    state.opts = { ...state.opts, month: null, hour: null };
    // The review ends even when the present could not be taken.
    if (!setWhen(page.nowMinute())) page.render();
  });

  return { render, setWhen, showError, paint: () => dial.paint() };
}
