// The three dialogs' controller: the dock's toggles that open one dialog at a
// time beside the board, and the taiji and intake dialogs' contents (the
// timing dialog's rows are timing.js's). It changes `state.dialog` and
// `state.mark`.

import { taijiPalaces, taijiRoles, huaIntake } from './ziwei.js';
import { fullPalaceName, huaMarkup } from './view.js';
import { intakeRows, HUA_KINDS } from './flow.js';
import { markedPalace } from './state.js';
import { pageTop } from '../shared/page-scroll.js';

/** Mounts the dock and its dialogs; `page` holds doc, win, el, state, render, wide and the board. */
export function mountDialogs(page) {
  const { doc, win, el, state } = page;
  const toggles = doc.querySelector('.float-toggles');
  const DIALOGS = {
    fortune: [el.fortuneToggle, el.fortunePanel],
    taiji: [el.taijiToggle, el.taijiPanel],
    intake: [el.intakeToggle, el.intakePanel],
  };

  function place(panel) {
    const t = toggles.getBoundingClientRect();
    // Kept clear of the corner buttons above the page.
    const least = pageTop(doc) + 12;
    if (page.wide.matches) {
      const dock = el.fortuneDock.getBoundingClientRect();
      panel.style.top = `${Math.max(least, t.bottom + 6)}px`;
      panel.style.left = `${dock.left}px`;
      panel.style.width = `${dock.width}px`;
      panel.style.right = 'auto';
    } else {
      panel.style.top = `${Math.max(least, t.top)}px`;
      panel.style.left = '';
      panel.style.width = '';
      panel.style.right = '';
    }
  }

  function close() {
    state.dialog = null;
    for (const [t, p] of Object.values(DIALOGS)) {
      p.hidden = true;
      t.setAttribute('aria-expanded', 'false');
    }
  }

  function toggle(name) {
    const wasOpen = state.dialog === name;
    close();
    if (wasOpen) return;
    const [t, panel] = DIALOGS[name];
    state.dialog = name;
    panel.hidden = false;
    t.setAttribute('aria-expanded', 'true');
    place(panel);
    const pressed = [...panel.querySelectorAll('[aria-pressed="true"], .fortune-main:not(.is-off)')].pop();
    if (pressed) {
      const top = pressed.getBoundingClientRect().top - panel.getBoundingClientRect().top + panel.scrollTop;
      panel.scrollTop = Math.max(0, top - panel.clientHeight / 3);
    }
  }

  for (const [name, [t]] of Object.entries(DIALOGS)) t.addEventListener('click', () => toggle(name));
  const replace = () => state.dialog && place(DIALOGS[state.dialog][1]);
  win.addEventListener('resize', replace);
  win.addEventListener('scroll', replace, { passive: true });
  doc.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !state.dialog) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    const [t, panel] = DIALOGS[state.dialog];
    const inside = panel.contains(doc.activeElement);
    close();
    if (inside) t.focus();
  }, true);
  doc.addEventListener('pointerdown', (e) => {
    if (!state.dialog || e.target.closest?.('.fortune-panel, .float-toggles, #chart')) return;
    close();
  });

  // ---- taiji ----
  function drawTaiji(chart) {
    const P = chart.palaces;
    const sel = state.selected;
    el.taijiEmpty.hidden = sel !== null;
    el.taijiRolesTitle.hidden = sel === null;
    if (sel === null) {
      el.taijiList.innerHTML = '';
      el.taijiRolesList.innerHTML = '';
      return;
    }
    const mark = markedPalace(state);
    const me = fullPalaceName(P[sel].name);
    const item = (natal, text) => `<li><button type="button" class="taiji-item taiji-pick" data-taiji-mark="${natal}" aria-pressed="${natal === mark}">${text}</button></li>`;
    el.taijiList.innerHTML = taijiPalaces(chart, sel).map((r) =>
      item(r.index, `<b>${me}之${fullPalaceName(r.relativeName)}</b>，为 ${fullPalaceName(r.name)}<small>${r.stem}${r.branch}</small>`)).join('');
    el.taijiRolesList.innerHTML = taijiRoles(chart, sel).map((r) =>
      item(r.index, `<b>${fullPalaceName(r.name)}<small>${r.stem}${r.branch}</small>之${fullPalaceName(r.relativeName)}</b>，为 ${me}`)).join('');
  }
  el.taijiPanel.addEventListener('click', (e) => {
    const b = e.target.closest?.('.taiji-pick');
    if (!b || state.selected === null) return;
    const pos = Number(b.dataset.taijiMark);
    const list = b.closest('ul').id;
    state.mark = markedPalace(state) === pos ? null : { origin: state.selected, palace: pos };
    page.render();
    doc.getElementById(list).querySelector(`[data-taiji-mark="${pos}"]`)?.focus();
  });

  // ---- intake ----
  function drawIntake(chart) {
    const P = chart.palaces;
    if (state.selected === null) {
      const { rows, most } = intakeRows(chart);
      const num = (n, cls = '') => (n ? `<td${cls ? ` class="${cls}"` : ''}>${n}</td>` : `<td class="intake-zero${cls ? ` ${cls}` : ''}">·</td>`);
      el.intakeBody.innerHTML = '<table class="intake-table"><thead><tr><th></th>'
        + HUA_KINDS.map((k) => `<th>${huaMarkup(k, true)}</th>`).join('')
        + '<th>计</th><th class="intake-self" title="本宫自化，不入合计">自</th></tr></thead><tbody>'
        + rows.map((r) => `<tr data-intake="${r.pos}" tabindex="0"${most > 0 && r.total === most ? ' class="is-most"' : ''}>`
          + `<th>${P[r.pos].name}<small>${P[r.pos].stem}${P[r.pos].branch}</small></th>`
          + r.counts.map((c) => num(c)).join('') + num(r.total, 'intake-total') + num(r.self, 'intake-self') + '</tr>').join('')
        + '</tbody></table><p class="intake-note">点表中一行或盘上一宫看明细，再点该宫取消回到全盘。</p>';
      return;
    }
    const it = huaIntake(chart)[state.selected];
    const p = P[state.selected];
    const incoming = it.flying.filter((f) => !f.self);
    let html = `<p class="intake-sum">他宫飞入 ${incoming.length}${HUA_KINDS.map((k) => ` ${k}${incoming.filter((f) => f.hua === k).length}`).join('')}</p>`;
    if (!incoming.length) html += '<p class="detail-empty">无他宫飞入。</p>';
    for (const k of HUA_KINDS) {
      const list = incoming.filter((f) => f.hua === k);
      if (!list.length) continue;
      html += `<section class="intake-group"><h4>${huaMarkup(k, true)}飞${k}入此宫</h4><ul>`
        + list.map((f) => `<li>${P[f.from].name}<small>${P[f.from].stem}干</small> 化${f.star}${k}</li>`).join('')
        + '</ul></section>';
    }
    const selfList = it.flying.filter((f) => f.self);
    if (selfList.length) {
      html += '<section class="intake-group intake-group--self"><h4><span class="hua hua--flying">自</span>本宫自化</h4><ul>'
        + selfList.map((f) => `<li>${p.stem}干 ${f.star}化${f.hua}</li>`).join('') + '</ul></section>';
    }
    el.intakeBody.innerHTML = html;
  }
  el.intakeBody.addEventListener('click', (e) => {
    const tr = e.target.closest?.('tr[data-intake]');
    if (tr) page.board.selectPalace(Number(tr.dataset.intake), false);
  });
  el.intakeBody.addEventListener('keydown', (e) => {
    const tr = e.target.closest?.('tr[data-intake]');
    if (tr && e.key === 'Enter') {
      e.preventDefault();
      tr.click();
    }
  });

  function render() {
    drawIntake(state.chart);
    drawTaiji(state.chart);
  }

  return { render, close };
}
