// The natal tab's controller: its two sub-tabs (saved charts and the natal
// chart), the natal chart with its luck and flow columns, the flow rows and
// the quick clash table. It draws and changes `state.natal`.

import { WHEEL_STEP } from '../shared/dial.js';
import { clockNow } from '../shared/calendar.js';
import { keepInPlace } from '../shared/step-place.js';
import { showRecordName } from '../shared/record-name.js';
import { pillarsOf } from './bazi.js';
import { liunian } from './dayun.js';
import { gridHtml, benZi, flowOf, flowPanelHtml, xcHtml } from './view.js';
import { LEGACY_KEY } from './records.js';
import { benOfRecord, keptBen } from './state.js';
import { jiaziOf, luckOf, selOfYear, MOVES } from './flow.js';

const NO_BEN = '<p class="ben__void">尚无本命。到「已存命盘」新增一张，再点「排盘」。</p>';

/**
 * Mounts the natal tab; `page` holds doc, win, el, state, render, store,
 * and the entry form's `entry` once it is mounted.
 */
export function mountNatal(page) {
  const { doc, win, el, state } = page;
  const natal = state.natal;
  const wheel = {};

  function showView() {
    el.benChartPane.hidden = natal.view !== 'chart';
    el.savedPanel.hidden = natal.view !== 'saved';
    for (const [tab, view] of [[el.benView, 'chart'], [el.savedView, 'saved']]) {
      tab.setAttribute('aria-selected', String(natal.view === view));
      tab.tabIndex = natal.view === view ? 0 : -1;
    }
  }

  function light() {
    for (const x of el.ben.querySelectorAll('.is-lit')) x.classList.remove('is-lit');
    const item = el.xcCols.querySelector('.xc__item[aria-pressed="true"]');
    if (!item) return;
    for (const k of item.dataset.lit.split(' ')) {
      for (const x of el.ben.querySelectorAll(`[data-k="${k}"]`)) x.classList.add('is-lit');
    }
  }

  function drawXc(full) {
    el.xcCols.innerHTML = xcHtml(full, natal.picked);
    light();
  }

  function drawGrid(full, cls) {
    el.ben.className = cls;
    el.ben.style.setProperty('--cols', String(full.length));
    el.ben.innerHTML = gridHtml(full, benZi);
  }

  function render() {
    showView();
    for (const r of page.sexRadios()) r.checked = Number(r.value) === state.form.sex;
    const { ben } = natal;
    if (!ben) {
      el.ben.className = '';
      el.ben.style.removeProperty('--cols');
      el.ben.innerHTML = NO_BEN;
      el.flow.replaceChildren();
      el.xcCols.replaceChildren();
      natal.flow = null;
      return;
    }
    const natalJ = ben.pillars.map(jiaziOf);
    if (ben.sex === null) {
      const flows = natal.linkYear !== null ? [{ label: '流年', jiazi: liunian(natal.linkYear) }] : [];
      const full = pillarsOf(natalJ, null, flows);
      if (flows.length) full[4].sub = String(natal.linkYear);
      drawGrid(full, flows.length ? 'grid grid--flow' : 'grid');
      el.flow.textContent = '性别未提供，乾坤、大运顺逆与起运待补。';
      natal.flow = null;
      drawXc(full);
      return;
    }
    const got = luckOf(ben, natal.guessIdx, clockNow());
    natal.guessIdx = got.guessIdx;
    if (!natal.flowSel && natal.linkYear !== null) {
      natal.flowSel = selOfYear(got.luck, natal.linkYear);
      natal.linkYear = null;
    }
    const f = flowOf(got.luck, natal.flowSel, ben.sex);
    natal.flowSel = f.sel;
    natal.flow = f;
    const full = pillarsOf(natalJ, ben.sex, f.cols.map((c) => ({ label: c.label, jiazi: c.jiazi ?? 0 })));
    f.cols.forEach((c, i) => {
      full[4 + i].sub = c.sub;
      if (c.jiazi === null) full[4 + i].empty = true;
    });
    drawGrid(full, 'grid grid--flow');
    el.flow.innerHTML = flowPanelHtml(f);
    drawXc(full);
  }

  /** Shows a message of text and nodes under the natal tabs; none hides it. */
  function say(nodes, bad = false) {
    el.benMsg.replaceChildren(...nodes);
    el.benMsg.hidden = nodes.length === 0;
    el.benMsg.classList.toggle('is-bad', bad);
  }

  function dropLink() {
    if (!natal.link) return;
    natal.link = null;
    natal.linkYear = null;
    try {
      win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
    } catch {
      // An address that cannot be rewritten only brings the link back on reload.
    }
  }

  /** Makes a saved record the natal chart, keeps it and opens it. */
  function applyRecord(record) {
    dropLink();
    const ben = benOfRecord(record);
    natal.ben = ben;
    state.form.sex = ben.sex;
    natal.flowSel = null;
    natal.guessIdx = null;
    const stored = page.store(LEGACY_KEY, keptBen(ben));
    page.entry.close();
    natal.view = 'chart';
    natal.picked = null;
    page.render();
    if (stored) {
      const name = doc.createElement('span');
      showRecordName(name, record.name);
      say(['当前本命：', name]);
    } else {
      say(['已载入本命对照，但浏览器未能记住。'], true);
    }
  }

  function moveRow(kind, dir) {
    if (!natal.flow || !MOVES[kind]) return;
    const sel = MOVES[kind](natal.flow, dir);
    if (!sel) return;
    natal.flowSel = sel;
    render();
  }

  el.flow.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || b.disabled || !natal.flow) return;
    if (b.hasAttribute('data-now')) {
      natal.flowSel = null;
      render();
    } else if (b.dataset.guess !== undefined) {
      natal.guessIdx = Number(b.dataset.guess);
      natal.flowSel = null;
      render();
    } else if (b.dataset.nav !== undefined) {
      const kind = b.closest('[data-flow]')?.dataset.flow;
      const find = () => el.flow.querySelector(`[data-flow="${kind}"] [data-nav="${b.dataset.nav}"]`);
      keepInPlace(doc, find, () => moveRow(kind, Number(b.dataset.nav)));
    }
  });

  el.flow.addEventListener(
    'wheel',
    (e) => {
      const row = e.target.closest?.('[data-flow]');
      if (!row || !natal.flow) return;
      e.preventDefault();
      const kind = row.dataset.flow;
      wheel[kind] = (wheel[kind] ?? 0) + e.deltaY;
      while (Math.abs(wheel[kind]) >= WHEEL_STEP) {
        const down = wheel[kind] > 0;
        wheel[kind] -= down ? WHEEL_STEP : -WHEEL_STEP;
        moveRow(kind, down ? -1 : 1);
      }
    },
    { passive: false },
  );

  function pick(item) {
    const key = item.dataset.key;
    natal.picked = natal.picked === key ? null : key;
    for (const x of el.xcCols.querySelectorAll('.xc__item')) {
      x.setAttribute('aria-pressed', String(x.dataset.key === natal.picked));
    }
    light();
  }

  el.xcCols.addEventListener('click', (e) => {
    const item = e.target.closest('.xc__item');
    if (item) pick(item);
  });
  el.xcCols.addEventListener('keydown', (e) => {
    const item = e.target.closest?.('.xc__item');
    if (!item || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    pick(item);
  });

  function selectView(view, focus = false) {
    natal.view = view;
    showView();
    if (focus) (view === 'chart' ? el.benView : el.savedView).focus();
  }

  el.benView.addEventListener('click', () => selectView('chart'));
  el.savedView.addEventListener('click', () => selectView('saved'));
  el.benTabs.addEventListener('keydown', (e) => {
    let view = null;
    if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') view = natal.view === 'chart' ? 'saved' : 'chart';
    else if (e.key === 'Home') view = 'saved';
    else if (e.key === 'End') view = 'chart';
    if (!view) return;
    e.preventDefault();
    selectView(view, true);
  });

  return { render, say, applyRecord, selectView };
}
