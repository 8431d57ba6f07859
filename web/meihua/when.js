// The time panel and the header clock: five fields for the moment of a time
// cast, stepped by keys and the wheel, the lunar line and the number panel,
// and the one-second clock that keeps the header and a following panel on
// the present. It draws `state.when`; the clock's timer and the wheel's
// remainders stay here.

import { shiQi, paipanShi } from './meihua.js';
import { headerOf, lunarLine, qiHtml } from './state.js';
import { partsOf, commitPart, stepPart, wheelSteps } from './flow.js';
import { clockNow } from '../shared/calendar.js';
import { keepDigits } from '../shared/typed-digits.js';

const FIELDS = { y: 'wY', m: 'wM', d: 'wD', h: 'wH', i: 'wI' };
const SPUN_MS = 260;

function fieldText(part, at) {
  const p = partsOf(at);
  return part === 'h' || part === 'i' ? String(p[part]).padStart(2, '0') : String(p[part]);
}

const minuteOf = (t) => `${t.getUTCFullYear()}-${t.getUTCMonth()}-${t.getUTCDate()}-${t.getUTCHours()}-${t.getUTCMinutes()}`;

/** Mounts the time panel and the header clock; `page` holds doc, win, el, state and the plate. */
export function mountWhen(page) {
  const { doc, win, el, state } = page;
  const when = state.when;
  let timer = 0;
  let lastMinute = '';
  // Fields typed in since they last showed their value.
  const typed = new Set();

  function writeHeader(now) {
    const h = headerOf(now);
    el.nowDate.textContent = h.date;
    el.nowShi.textContent = h.shi;
    el.nowGz.textContent = h.gz;
  }

  /** Draws the panel; a panel that follows the present takes `now` (or the clock's). */
  function render(now = null) {
    if (when.follow) when.at = now ?? clockNow();
    for (const [part, id] of Object.entries(FIELDS)) {
      if (doc.activeElement !== el[id]) el[id].value = fieldText(part, when.at);
    }
    el.wS.hidden = !when.follow;
    el.wSv.textContent = String(when.at.getUTCSeconds()).padStart(2, '0');
    el.whenNow.hidden = when.follow;
    try {
      const qi = shiQi(when.at);
      const chart = paipanShi(when.at);
      el.whenLunar.innerHTML = lunarLine(qi, when.at);
      el.qi.innerHTML = qiHtml(qi, chart.yaoName);
    } catch (e) {
      el.whenLunar.textContent = e.message;
      el.qi.innerHTML = '';
    }
  }

  function tick() {
    const now = clockNow();
    const minute = minuteOf(now);
    if (minute !== lastMinute) {
      lastMinute = minute;
      writeHeader(now);
      if (when.follow) render(now);
    } else if (when.follow) {
      when.at = now;
      el.wSv.textContent = String(now.getUTCSeconds()).padStart(2, '0');
    }
  }

  function start() {
    win.clearInterval(timer);
    lastMinute = '';
    tick();
    timer = win.setInterval(tick, 1000);
  }

  const stop = () => win.clearInterval(timer);

  function pin(at) {
    when.at = at;
    when.follow = false;
    render();
  }

  function showField(input, part) {
    typed.delete(input);
    input.value = fieldText(part, when.at);
    if (doc.activeElement === input) input.select();
  }

  function commitField(input, part) {
    const digits = input.value.replace(/\D/g, '');
    const shown = fieldText(part, when.at);
    if (digits === '' || Number(digits) === Number(shown)) {
      showField(input, part);
      return;
    }
    const at = commitPart(when.at, part, Number(digits));
    if (at) pin(at);
    showField(input, part);
  }

  function stepField(input, part, dir) {
    const at = stepPart(when.at, part, dir);
    if (at) pin(at);
    showField(input, part);
  }

  for (const [part, id] of Object.entries(FIELDS)) {
    const input = el[id];
    const box = input.closest('.when__f');
    let wheelSum = 0;
    let spun = 0;
    input.addEventListener('focus', () => {
      input.select();
      input.addEventListener('mouseup', (e) => e.preventDefault(), { once: true });
    });
    keepDigits(input, {
      shows: () => !typed.has(input),
      typedIn: (full) => {
        typed.add(input);
        if (full) commitField(input, part);
      },
    });
    input.addEventListener('keydown', (e) => {
      if (e.isComposing) return;
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        commitField(input, part);
        page.plate.cast();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        showField(input, part);
      } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
        e.preventDefault();
        stepField(input, part, e.key === 'ArrowUp' ? 1 : -1);
      }
    });
    input.addEventListener('blur', () => commitField(input, part));
    box.addEventListener('wheel', (e) => {
      e.preventDefault();
      const { steps, rest } = wheelSteps(wheelSum + e.deltaY);
      wheelSum = rest;
      for (let k = 0; k < Math.abs(steps); k++) stepField(input, part, Math.sign(steps));
      box.classList.add('is-spun');
      win.clearTimeout(spun);
      spun = win.setTimeout(() => box.classList.remove('is-spun'), SPUN_MS);
    }, { passive: false });
  }

  el.whenNow.addEventListener('click', () => {
    when.follow = true;
    render();
    page.plate.cast({ auto: true });
  });

  writeHeader(clockNow());
  return { render, start, stop };
}
