// The plate: the empty plate with its tab's text, the 620 ms cast, the chart
// with its study links, the alert under the controls, and the page snapshot
// kept in the history state. It draws `state.currentChart` and runs the cast.

import { paipan, paipanShi } from './meihua.js';
import { parseGuaInput } from './gua-input.js';
import { hexHtml } from './view.js';
import { clockOf, chartOfStored } from './chart-state.js';
import { VOID_TEXT, CAST_MS } from './state.js';
import { castMoment, castAlert, emptyKey, snapshotOf } from './flow.js';
import { clockNow } from '../shared/calendar.js';
import { hexStudyHref } from '../shared/hex-study.js';
import { esc } from '../shared/html.js';
import { pageScroller } from '../shared/page-scroll.js';

const CALC = '<div class="calc"><p class="calc__text">演 卦 中</p>'
  + '<span class="calc__bar"></span><span class="calc__bar"></span><span class="calc__bar"></span></div>';

/** Mounts the plate; `page` holds win, el, state, say and the other controllers. */
export function mountPlate(page) {
  const { win, el, state } = page;
  const voidArt = el.plate.querySelector('#void svg').outerHTML;

  function drawVoid(key, title = '卦未成', message = null) {
    const text = message === null ? VOID_TEXT[key] : esc(message);
    el.plate.innerHTML = `<div class="void" id="void">${voidArt}<p class="void__title">${esc(title)}</p>`
      + `<p class="void__text">${text}</p></div>`;
  }

  // The cast button keeps the focus through a cast: it is marked busy, not
  // disabled (a disabled button drops the focus to the page), and a press
  // while busy is ignored by `cast`.
  function markBusy(on) {
    if (on) el.cast.setAttribute('aria-disabled', 'true');
    else el.cast.removeAttribute('aria-disabled');
  }

  const snapshot = () => snapshotOf(state, pageScroller(win.document).scrollTop);

  function writeHistory(snap) {
    win.history.replaceState({ ...(win.history.state ?? {}), meihua: snap }, '');
  }

  function draw(chart) {
    el.plate.innerHTML = `<div class="hex">${hexHtml(chart, (n, yao) => hexStudyHref(n, snapshot(), yao))}</div>`;
  }

  /** Voids a cast under way and empties the plate. */
  function reset() {
    state.castSeq += 1;
    state.busy = false;
    state.currentChart = null;
    markBusy(false);
    drawVoid(emptyKey(state));
    page.journal.syncSave();
  }

  /** Shows a stored cast on the plate; false (and the error on the plate) when it cannot be cast. */
  function show(stored, mode, failTitle, failText) {
    let chart;
    try {
      chart = chartOfStored(stored, mode);
    } catch (e) {
      drawVoid(null, failTitle, e?.message || failText);
      return false;
    }
    state.castSeq += 1;
    state.busy = false;
    markBusy(false);
    state.currentChart = { upper: stored.upper, lower: stored.lower, clock: [...stored.clock] };
    draw(chart);
    return true;
  }

  function alert(text) {
    page.say(el.alert, text);
  }

  function finish(make) {
    try {
      const { chart, stored } = make();
      state.currentChart = stored;
      draw(chart);
      writeHistory(snapshot());
    } catch (e) {
      state.currentChart = null;
      drawVoid(null, '演卦不成', e?.message || '卦象推算有误，请重择上下卦。');
    }
    state.busy = false;
    markBusy(false);
    page.journal.syncSave();
  }

  function cast({ auto = false } = {}) {
    if (auto) state.busy = false;
    if (state.busy || state.mode === 'li') return;
    const mode = state.mode;
    if (mode === 'xiang') {
      if (state.input.trim() !== '') {
        const pair = parseGuaInput(state.input);
        if (!pair) {
          page.tiles.inputError(true);
          page.tiles.focus();
          return;
        }
        state.picked = { ...pair };
        page.tiles.render();
      }
      const missing = castAlert(state.picked);
      if (missing) return alert(missing);
    }
    alert('');
    if (mode === 'shi' && state.when.follow) state.when.at = clockNow();
    const at = mode === 'shi' ? state.when.at : clockNow();
    const pair = { ...state.picked };
    const hour = state.shi.value;
    state.busy = true;
    state.currentChart = null;
    page.journal.syncSave();
    const seq = ++state.castSeq;
    markBusy(true);
    el.plate.innerHTML = CALC;
    win.setTimeout(() => {
      if (seq !== state.castSeq) return;
      finish(() => {
        if (mode === 'shi') {
          const chart = paipanShi(at);
          return { chart, stored: { upper: chart.ben.upper.id, lower: chart.ben.lower.id, clock: clockOf(at) } };
        }
        const moment = castMoment(at, hour);
        return { chart: paipan(pair.upper, pair.lower, moment), stored: { ...pair, clock: clockOf(moment) } };
      });
    }, CAST_MS);
  }

  // A study link carries the page as it is at the moment it is followed.
  function freshenStudy(e) {
    const a = e.target.closest?.('a.hexrow--study');
    if (!a || !state.currentChart) return;
    const snap = snapshot();
    a.href = hexStudyHref(Number(a.dataset.hex), snap, a.dataset.yao === undefined ? null : Number(a.dataset.yao));
    writeHistory(snap);
  }

  el.cast.addEventListener('click', () => cast());
  // Enter anywhere casts, but not where it already has a meaning of its own.
  page.doc.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.defaultPrevented || e.isComposing || e.keyCode === 229 || e.repeat) return;
    if (e.metaKey || e.ctrlKey || e.altKey || state.picker.open) return;
    const t = e.target;
    if (t === el.cast || t?.isContentEditable || t?.closest?.('input, textarea, select')) return;
    if (t?.closest?.('dialog, a, button, summary, [role="button"], .picker, .mode, .case-form')) return;
    e.preventDefault();
    el.cast.click();
  });

  for (const type of ['pointerdown', 'contextmenu', 'click']) el.plate.addEventListener(type, freshenStudy);

  return { cast, reset, show, alert, drawVoid, snapshot, writeHistory };
}
