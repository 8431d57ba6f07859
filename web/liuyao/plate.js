// The chart's controller: casting a draft, showing a case, the heading, the
// board with its selected line, the reading and the useful god. It changes
// `state.current`, `state.chart` and `state.selected`.

import { paipan, parseCivil } from './liuyao.js';
import { headOf, linesHtml, readingHtml, useText, hexTextHtml } from './view.js';
import { draftOf, unsaved, firstSelected } from './state.js';
import { castValues } from './flow.js';
import { ZHI } from '../shared/ganzhi.js';
import { confirmInScript } from '../shared/language-ui.js';

const CONFIRM = '当前卦盘有未保存的内容。继续将离开此草稿，是否继续？';

/** Mounts the plate; `page` holds win, el, state, say, narrow and reduced. */
export function mountPlate(page) {
  const { win, el, state } = page;

  function drawBoard() {
    const c = state.chart;
    el.chartLines.innerHTML = linesHtml(c, state.selected, state.current.use);
    el.useLocation.textContent = useText(c, state.current.use);
    const r = readingHtml(c, state.selected);
    el.lineTitle.textContent = r.title;
    el.lineState.textContent = r.state;
    el.lineFacts.innerHTML = r.html;
  }

  function render() {
    const c = state.chart;
    const cur = state.current;
    if (!c) return;
    el.chartEmpty.hidden = true;
    el.chartContent.hidden = false;
    el.crownMonth.textContent = c.month;
    el.crownDay.textContent = c.day;
    el.crownEmpty.textContent = c.empty.map((z) => ZHI[z]).join('');
    const h = headOf(c);
    el.baseFigure.innerHTML = h.baseFigure;
    el.changedFigure.innerHTML = h.changedFigure;
    el.changedFigure.hidden = !h.changedFigure;
    el.baseName.textContent = h.baseName;
    el.basePalace.textContent = h.basePalace;
    el.changedName.textContent = h.changedName;
    el.changedPalace.textContent = h.changedPalace;
    el.changeArrow.textContent = h.changeArrow;
    el.saveOpen.hidden = false;
    el.save.textContent = cur.id ? '保存修改' : '保存';
    el.saveCopy.hidden = !cur.id;
    const saved = cur.id ? cur.savedNote : '';
    el.notePad.hidden = !saved;
    el.notePreview.textContent = saved ?? '';
    drawBoard();
    el.textLabel.textContent = h.textLabel;
    el.hexText.innerHTML = hexTextHtml(c);
  }

  /** Shows a case (a draft, a saved case or a link); false when the person keeps the unsaved one. */
  function start(kase, { quiet = false, recast = false } = {}) {
    if (unsaved(state.current) && !recast && !confirmInScript(win, CONFIRM)) return false;
    const tz = Number.isInteger(kase.tzMin) ? kase.tzMin : undefined;
    const chart = paipan(kase.values, parseCivil(kase.time), tz);
    state.current = { ...kase, values: [...kase.values], savedNote: kase.id === null ? null : kase.note, savedUse: kase.use };
    state.chart = chart;
    state.selected = firstSelected(chart);
    el.note.value = kase.note;
    el.chartUse.value = kase.use;
    page.say(el.chartMessage, '');
    render();
    if (!quiet && page.narrow()) el.chartPanel.scrollIntoView({ behavior: page.reduced() ? 'auto' : 'smooth' });
    return true;
  }

  /** Casts the form's lines: automatic casts wait for six and keep a draft's typing. */
  function cast({ auto }) {
    const cur = state.current;
    if (auto && cur && cur.id === null) {
      cur.note = el.note.value;
      cur.use = el.chartUse.value;
    }
    const values = castValues(state);
    const complete = values.length === 6 && values.every((v) => v !== null);
    if (auto && !complete) return;
    try {
      const time = el.castTime.value;
      parseCivil(time);
      const draft = draftOf({ values, time, method: state.method, previous: cur, castUse: el.castUse.value, auto });
      if (!start(draft, { quiet: Boolean(state.chart), recast: auto && cur && cur.id === null })) return;
      page.say(el.castMessage, '');
    } catch (e) {
      page.say(el.castMessage, e.message);
    }
  }

  /** A draft follows the casting form's useful god. */
  function useFromCast() {
    if (!state.current || state.current.id !== null) return;
    el.chartUse.value = el.castUse.value;
    state.current.use = el.castUse.value;
    drawBoard();
  }

  el.chartLines.addEventListener('click', (e) => {
    const row = e.target.closest('.chart-row');
    if (!row) return;
    const i = Number(row.dataset.line);
    state.selected = state.selected === i ? null : i;
    drawBoard();
    el.chartLines.querySelector(`[data-line="${i}"]`)?.focus();
  });
  el.chartUse.addEventListener('change', () => {
    if (!state.current) return;
    state.current.use = el.chartUse.value;
    if (state.current.id === null) el.castUse.value = state.current.use;
    drawBoard();
  });

  return { render, start, cast, useFromCast };
}
