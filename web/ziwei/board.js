// The board's controller: the 时盘 dial, the twelve palaces with the centre
// and their lines, the detail panels, palace selection, hour stepping and
// saving the board's chart. It draws `state.chart` with its selection.

import { clockNowMinute as nowMinute } from '../shared/calendar.js';
import { mountDial } from '../shared/dial.js';
import { mountStepButtons } from '../shared/step-place.js';
import { showRecordName } from '../shared/record-name.js';
import { YEAR_MIN, YEAR_MAX, paipan, relatedPalaces } from './ziwei.js';
import {
  palaceHtmlList, centerHtml, huaListHtml, fortuneHuaHtml, timingLayers, starNameMarkup, huaMarkup,
} from './view.js';
import { timingOf, stepShiMoment, stepRecordHour } from './flow.js';
import { shiRecord, chartRecord, isLinked, markedPalace, CURRENT_KEY } from './state.js';
import { drawLines } from './lines.js';
import { patchInPlace } from './patch.js';

const MEANINGS = {
  命宫: '观自身气质与行事倾向，是全盘的起点。',
  兄弟: '观手足、同辈之间的往来与助力。',
  夫妻: '观伴侣关系与相处方式。',
  子女: '观子女缘分及与晚辈的互动。',
  财帛: '观求财方式、收入与用财倾向。',
  疾厄: '观身心状态与日常调养倾向。',
  迁移: '观外出、异地与对外发展的境遇。',
  交友: '观朋友、合作与人际网络。',
  官禄: '观事业方向、工作方式与职责。',
  田宅: '观居所、家庭环境与不动产。',
  福德: '观内在心境、精神生活与享受。',
  父母: '观长辈缘分与庇护。',
};
const MSG_STEPPED = '时辰已调整，点「保存」更新原命盘。';
const MSG_STEPPED_LINKED = '时辰已调整；链接命盘尚未保存，点「保存」以此时辰新增。';
const MSG_EDGE = `已到可排年份边界（${YEAR_MIN}–${YEAR_MAX}年）。`;

const starText = (s) => `${starNameMarkup(s.name)}${s.brightness ? `（${s.brightness}）` : ''}${s.hua ? ` 化${s.hua}` : ''}`;

/** Mounts the board; `page` holds doc, win, el, state, render, store, say and, once mounted, entry. */
export function mountBoard(page) {
  const { doc, win, el, state } = page;
  // A palace or region is rewritten only when its markup changed: choosing a
  // palace changes a few of the twelve, in place, and what is left alone
  // costs no layout and no paint.
  const shownPalaces = [];
  const written = new Map();
  const put = (node, html) => {
    if (written.get(node) === html) return;
    written.set(node, html);
    node.innerHTML = html;
  };

  function drawPalaces(list) {
    list.forEach((html, i) => {
      const shown = shownPalaces[i];
      const live = shown?.node.isConnected ? shown.node : null;
      if (live && shown.html === html) return;
      const made = doc.createElement('template');
      made.innerHTML = html;
      const source = made.content.firstElementChild;
      // A new selection changes classes, states and flight marks only.
      let node = live;
      if (!live || !patchInPlace(live, shown.source, source)) {
        node = source.cloneNode(true);
        if (live) live.replaceWith(node);
        else el.chart.append(node);
      }
      shownPalaces[i] = { node, html, source };
    });
  }

  function drawDetail(chart, timing) {
    const P = chart.palaces;
    if (state.selected === null) {
      el.selectedBranch.textContent = '';
      el.flyingStem.textContent = '';
      el.detail.innerHTML = '<p class="detail-empty">点盘上一宫，看该宫星曜、运限与三方对照；再点一下取消。</p>';
      el.flyingList.innerHTML = '<p class="detail-empty">选一宫，看它的宫干飞化。</p>';
      return;
    }
    const p = P[state.selected];
    el.selectedBranch.textContent = `${p.stem}${p.branch}${p.isBody ? ' · 身宫' : ''}`;
    const rows = [];
    const row = (k, v) => rows.push(`<dt>${k}</dt><dd>${v}</dd>`);
    row('主星', p.major.length ? p.major.map(starText).join('、') : '空宫，参看对宫主星');
    row('辅煞', p.minor.length ? p.minor.map(starText).join('、') : '无');
    row('杂曜', p.extra.length ? p.extra.map((s) => starNameMarkup(s.name)).join('、') : '无');
    if (timing) {
      row('限宫', `${timing.decade.names[p.index]} · ${timing.decade.ganzhi}大限`);
      if (timing.annual) {
        const a = timing.annual;
        row('流宫', `${a.names[p.index]} · ${a.ganzhi}年`);
        row('小限', `${a.minor.names[p.index]}${a.minor.life === p.index ? ` · ${a.age}岁小限在此` : ''}`);
        row('流年神煞', `${a.cycles[p.index].suiqian} · ${a.cycles[p.index].jiangqian}`);
      }
      if (timing.monthly) row('月宫', `${timing.monthly.names[p.index]} · ${timing.monthly.ganzhi}月`);
    }
    const opp = P[(p.index + 6) % 12];
    const self = [];
    const list = (l) => l.map((h) => `${starNameMarkup(h.star)}化${h.hua}`).join('、');
    if (p.selfHua.outward.length) self.push(`离心 ${list(p.selfHua.outward)}（${p.stem}干）`);
    if (p.selfHua.inward.length) self.push(`向心 ${list(p.selfHua.inward)}（${opp.stem}干）`);
    row('自化', self.length ? self.join('；') : '无');
    const [, t1, t2] = relatedPalaces(p.index);
    row('三合', [P[t1], P[t2]].map((x) => `${x.name} · ${x.branch}`).join('，'));
    const oppStars = opp.major.length ? opp.major.map((s) => starNameMarkup(s.name)).join('、') : '无主星';
    row('对宫', `${opp.name} · ${opp.branch}${p.major.length ? '' : `（${oppStars}）`}`);
    el.detail.innerHTML = `<h3>${p.name}</h3><p class="detail-meaning">${MEANINGS[p.name]}</p>`
      + `<p class="detail-decade">本宫大限 ${p.decade[0]}–${p.decade[1]} 虚岁</p><dl class="detail-list">${rows.join('')}</dl>`;
    el.flyingStem.textContent = `${p.stem}干 · ${p.name}`;
    el.flyingList.innerHTML = p.flying.map((f) => `<div class="flying-row${f.self ? ' is-self' : ''}" data-hua="${f.hua}">`
      + `<span>${huaMarkup(f.hua, true)}${starNameMarkup(f.star)}</span>`
      + `<small>${f.self ? '离心自化' : `→ ${P[f.to].name} · ${P[f.to].branch}`}</small></div>`).join('');
  }

  function redrawLines() {
    if (el.chartSection.hidden || !state.chart) return;
    drawLines(el.chart, {
      related: state.selected === null ? null : relatedPalaces(state.selected),
      showRelated: state.selected !== null,
    });
  }

  // A run of hour steps keeps each row of the board at least as tall as it
  // was and the centre's texts where they began: a row with fewer stars, or the
  // step's message under the buttons, would lift the buttons, and a page at its
  // top cannot scroll that back. Any other redraw, or a new width, lets go.
  // A press of an hour button holds them from the press on: a moment typed
  // into the dial just before reaches the board at the press's click, ahead of
  // the step.
  const center = doc.getElementById('chartCenter');
  let stepping = false;
  let pressed = false;
  let heldWidth = null;
  function hold(on) {
    if (!on && heldWidth === null) return;
    const rows = on ? win.getComputedStyle(el.chart).gridTemplateRows.split(' ').map((h) => `minmax(${h}, auto)`) : [];
    const top = on ? el.centerContent.getBoundingClientRect().top - center.getBoundingClientRect().top : null;
    heldWidth = on ? el.chart.getBoundingClientRect().width : null;
    el.chart.style.gridTemplateRows = rows.join(' ');
    center.style.justifyContent = on ? 'flex-start' : '';
    center.style.paddingTop = on ? `${top}px` : '';
  }

  function render() {
    const chart = state.chart;
    if (!stepping && !pressed) hold(false);
    const timing = timingOf(chart, state.timing);
    drawPalaces(palaceHtmlList(chart, { selected: state.selected, markedPalace: markedPalace(state), timing }));
    put(el.centerContent, centerHtml(chart, { timing, mode: state.mode }));
    const P = chart.palaces;
    el.centerBureau.textContent = chart.bureau.name;
    el.centerLife.textContent = `命宫 · ${P[chart.life].branch}`;
    el.centerBody.textContent = `身宫 · ${P[chart.body].branch}`;
    el.centerLifeMaster.textContent = `命主 · ${chart.lifeMaster}`;
    el.centerBodyMaster.textContent = `身主 · ${chart.bodyMaster}`;
    const nameEl = doc.getElementById('centerName');
    if (state.mode === 'shi') nameEl.textContent = '';
    else showRecordName(nameEl, state.current?.name);

    const { layers } = timingLayers(timing);
    el.fortuneHuaPanel.hidden = !timing;
    if (timing) {
      el.fortuneHuaTitle.textContent = timing.annual
        ? `${timing.annual.year}年${timing.monthly ? timing.monthly.name : ''}`
        : `${timing.period.years[0]}–${timing.period.years[1]}年`;
      put(el.fortuneHuaList, fortuneHuaHtml(chart, layers));
    }
    el.huaYear.textContent = `${chart.yearGanzhi}年`;
    put(el.huaList, huaListHtml(chart));
    drawDetail(chart, timing);
    redrawLines();
  }

  /** Casts the board's record again (no chart when it cannot be cast); the timing starts over. */
  function recast(keepSelection = false) {
    if (state.current) showRecordName(el.panName, state.current.name);
    else el.panName.textContent = '';
    const record = chartRecord(state);
    try {
      state.chart = record ? paipan(record) : null;
    } catch {
      state.chart = null;
    }
    if (!state.chart) return;
    if (!keepSelection) state.selected = null;
    state.timing = { decade: null, year: null, month: null };
    page.render();
  }

  function writeCurrent() {
    if (state.current && !isLinked(state)) page.store(CURRENT_KEY, JSON.stringify(state.current));
  }

  /** Selects a palace, or clears it when it was selected. */
  function selectPalace(pos, focusBoard = true) {
    state.selected = state.selected === pos ? null : pos;
    page.render();
    if (focusBoard) el.chart.querySelector(`.palace[data-palace="${pos}"]`)?.focus({ preventScroll: true });
  }

  const dial = mountDial(el.shiCells, {
    get: () => state.shiMoment,
    set: (d) => {
      state.shiMoment = d;
      recast(true);
    },
    lunar: true,
  });

  function stepHour(dir) {
    if (state.mode === 'shi') {
      const next = stepShiMoment(state.shiMoment, dir);
      if (!next) return;
      state.shiMoment = next;
      dial.paint();
      recast(true);
      return;
    }
    if (!state.current) return;
    const next = stepRecordHour(state.current, dir);
    if (!next) {
      page.say(MSG_EDGE, true);
      return;
    }
    state.current = next;
    // A linked chart has no saved record: it stays in memory only, and its
    // save carries the stepped hour into the form.
    writeCurrent();
    recast(false);
    page.say(isLinked(state) ? MSG_STEPPED_LINKED : MSG_STEPPED);
  }

  el.chart.addEventListener('click', (e) => {
    const b = e.target.closest?.('.palace');
    if (b) selectPalace(Number(b.dataset.palace));
  });
  mountStepButtons(doc, el.decreaseShichen, el.increaseShichen, (dir) => {
    hold(true);
    stepping = true;
    try {
      stepHour(dir);
    } finally {
      stepping = false;
    }
  });
  for (const b of [el.decreaseShichen, el.increaseShichen]) {
    b.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      hold(true);
      pressed = true;
    });
  }
  // A press ends in a click, on the button or wherever it was let go.
  const unpress = () => {
    pressed = false;
  };
  doc.addEventListener('click', unpress);
  doc.addEventListener('pointercancel', unpress);
  // Whether the chart's save is under way: a second click meanwhile does nothing.
  let saving = false;
  el.saveCurrentChart.addEventListener('click', async () => {
    if (saving) return;
    if (state.mode === 'shi') {
      page.entry.openNew(shiRecord(state));
      return;
    }
    if (!state.current) return;
    if (isLinked(state)) {
      const { id, ...rest } = state.current;
      page.entry.openNew(rest);
      return;
    }
    saving = true;
    const saved = await page.entry.replace(state.current).finally(() => {
      saving = false;
    });
    page.say(doc.getElementById('savedMessage').textContent, !saved);
    if (saved) {
      state.current = { ...saved };
      writeCurrent();
    }
  });
  el.saveShi.addEventListener('click', () => page.entry.openNew(shiRecord(state)));
  el.shiNow.addEventListener('click', () => {
    state.shiMoment = nowMinute();
    dial.paint();
    recast(true);
  });
  for (const r of doc.querySelectorAll('input[name="shiGender"]')) {
    r.addEventListener('change', () => {
      if (!r.checked) return;
      state.shiSex = r.value;
      recast(true);
    });
  }
  dial.paint();

  // Lines follow the fonts and the board's size, the printed board's too
  // (laid out for the sheet, which no resize observer sees).
  doc.fonts?.ready.then(redrawLines);
  win.matchMedia('print').addEventListener('change', redrawLines);
  if (typeof win.ResizeObserver === 'function') {
    new win.ResizeObserver(() => {
      if (heldWidth !== null && el.chart.getBoundingClientRect().width !== heldWidth) hold(false);
      redrawLines();
    }).observe(el.chart);
  }

  return { render, recast, redrawLines, selectPalace, writeCurrent };
}
