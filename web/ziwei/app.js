// The Zi Wei page's controller and entry: three tabs (时盘, 已存命盘, 排盘)
// over one plain state, the board and its details, the saved-charts panel and
// entry form, hour stepping, and the three non-modal dialogs (timing, taiji,
// intake). Every change ends in `render`.

import { clockNowMinute as nowMinute, clockNow, civilOfClock } from '../shared/calendar.js';
import { GAN, GAN_WX, ZHI, ZHI_WX } from '../shared/ganzhi.js';
import { mountDial, WHEEL_STEP } from '../shared/dial.js';
import { attachSavedCharts } from '../shared/saved-charts.js';
import {
  YEAR_MIN, YEAR_MAX, paipan, fortune, relatedPalaces, decadePeriods, taijiPalaces, taijiRoles, huaIntake,
} from './ziwei.js';
import {
  STORAGE_KEY, localBirth, birthValues, birthOfValues, normalizeRecord, readRecords, writeRecords, sameRecord,
} from './records.js';
import { readLink, recordOf } from './link.js';
import {
  palacesHtml, centerHtml, huaListHtml, fortuneHuaHtml, timingLayers, starNameMarkup, fullPalaceName, huaMarkup,
} from './view.js';
import { financial, readMode, readCurrent, MOVES, followPalace, MODES } from './flow.js';
import { drawLines } from './lines.js';
import { attachBirthControls, stepBirthPart } from './birth-controls.js';
import { loadLocal as load, storeLocal as store } from '../shared/local-store.js';

const CURRENT_KEY = 'ziwei.current';
const MODE_KEY = 'ziwei.mode';
const NO_NAME = '无名氏';
const KINDS = ['禄', '权', '科', '忌'];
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
const MSG_LINKED = '来自链接的命盘，尚未保存；要留下请到「已存命盘」新增。';
const MSG_STEPPED = '时辰已调整，点「保存」更新原命盘。';
const MSG_STEPPED_LINKED = '时辰已调整；链接命盘尚未保存，点「保存」以此时辰新增。';
const MSG_EDGE = `已到可排年份边界（${YEAR_MIN}–${YEAR_MAX}年）。`;
const WIDE = '(min-width: 1051px)';

const wxOf = (ch) => {
  const g = GAN.indexOf(ch);
  if (g >= 0) return GAN_WX[g];
  const z = ZHI.indexOf(ch);
  return z >= 0 ? ZHI_WX[z] : '';
};
const gzHtml = (text) => [...text].map((ch) => `<span data-wx="${wxOf(ch)}">${ch}</span>`).join('');
const starText = (s) => `${starNameMarkup(s.name)}${s.brightness ? `（${s.brightness}）` : ''}${s.hua ? ` 化${s.hua}` : ''}`;

export function mountZiwei(doc = document) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const el = Object.fromEntries([
    'stage', 'savedCount', 'panName', 'mingPane', 'newSavedChart', 'birthForm', 'savedName', 'birthDate', 'birthTime',
    'advanced', 'leapRule', 'ziRule', 'formPreview', 'cancelSavedEdit', 'panVoid', 'chartSection', 'shiDial', 'shiCells',
    'shiNow', 'saveShi', 'chart', 'centerContent', 'decreaseShichen', 'increaseShichen', 'saveCurrentChart', 'centerBureau',
    'centerLife', 'centerBody', 'centerLifeMaster', 'centerBodyMaster', 'chartMessage', 'fortuneDock', 'fortuneToggle',
    'fortuneState', 'taijiToggle', 'intakeToggle', 'intakePanel', 'intakeBody', 'taijiPanel', 'taijiEmpty', 'taijiList',
    'taijiRolesTitle', 'taijiRolesList', 'fortunePanel', 'decadeNote', 'fortuneBack', 'fortuneRows', 'chartDetails',
    'selectedBranch', 'detail', 'flyingStem', 'flyingList', 'huaYear', 'huaList', 'fortuneHuaPanel', 'fortuneHuaTitle',
    'fortuneHuaList',
  ].map((id) => [id, $(id)]));
  const tablist = doc.querySelector('.modes');
  const tabs = [...tablist.querySelectorAll('[role="tab"]')];
  const toggles = doc.querySelector('.float-toggles');
  const scroll = doc.querySelector('.chart-scroll');

  const state = {
    chart: null,
    selected: null,
    timing: { decade: null, year: null, month: null },
    mark: null, // {origin, palace}
    current: null,
    mode: 'shi',
    shiMoment: nowMinute(),
    shiSex: '男',
    link: null,
  };
  const wheelSums = { decade: 0, year: 0, month: 0 };
  let openPanel = null;

  // ---- Records ----
  const shiRecord = () => {
    const c = civilOfClock(state.shiMoment);
    return { name: '', year: c.y, month: c.m, day: c.d, hour: c.h, minute: c.mi, gender: state.shiSex, leapRule: 'split', ziRule: 'next' };
  };
  const chartRecord = () => (state.mode === 'shi' ? shiRecord() : state.current);
  const isLinked = () => state.current?.id === 'linked';
  const writeCurrent = () => {
    if (state.current && !isLinked()) store(CURRENT_KEY, JSON.stringify(state.current));
  };

  function say(text, bad = false) {
    el.chartMessage.textContent = text;
    el.chartMessage.hidden = !text;
    el.chartMessage.classList.toggle('is-bad', Boolean(text) && bad);
  }

  // ---- Timing ----
  const thisYear = () => clockNow().getUTCFullYear();
  function timingOf(chart, t) {
    if (!chart || t.decade === null) return null;
    return fortune(chart, t.decade, t.year, t.month);
  }
  const markedPalace = () => (state.mark && state.mark.origin === state.selected ? state.mark.palace : null);

  // ---- Render ----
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

  function render() {
    const chart = state.chart;
    if (!chart) return;
    const timing = timingOf(chart, state.timing);
    el.chart.querySelectorAll('.palace').forEach((b) => b.remove());
    el.chart.insertAdjacentHTML('beforeend', palacesHtml(chart, { selected: state.selected, markedPalace: markedPalace(), timing }));
    el.centerContent.innerHTML = centerHtml(chart, { timing, mode: state.mode });
    const P = chart.palaces;
    el.centerBureau.textContent = chart.bureau.name;
    el.centerLife.textContent = `命宫 · ${P[chart.life].branch}`;
    el.centerBody.textContent = `身宫 · ${P[chart.body].branch}`;
    el.centerLifeMaster.textContent = `命主 · ${chart.lifeMaster}`;
    el.centerBodyMaster.textContent = `身主 · ${chart.bodyMaster}`;
    const nameEl = $('centerName');
    const name = state.mode === 'shi' ? '' : state.current?.name || '';
    nameEl.textContent = state.mode === 'shi' ? '' : name || NO_NAME;
    if (name) nameEl.setAttribute('translate', 'no');
    else nameEl.removeAttribute('translate');

    drawFortuneDialog(chart, timing);
    drawIntake(chart);
    drawTaiji(chart);

    const { layers } = timingLayers(timing);
    el.fortuneHuaPanel.hidden = !timing;
    if (timing) {
      el.fortuneHuaTitle.textContent = timing.annual
        ? `${timing.annual.year}年${timing.monthly ? timing.monthly.name : ''}`
        : `${timing.period.years[0]}–${timing.period.years[1]}年`;
      el.fortuneHuaList.innerHTML = fortuneHuaHtml(chart, layers);
    }
    el.huaYear.textContent = `${chart.yearGanzhi}年`;
    el.huaList.innerHTML = huaListHtml(chart);
    drawDetail(chart, timing);
    redrawLines();
  }

  function redrawLines() {
    if (el.chartSection.hidden || !state.chart) return;
    drawLines(el.chart, {
      related: state.selected === null ? null : relatedPalaces(state.selected),
      showRelated: state.selected !== null,
    });
  }

  function update(keepSelection = false) {
    el.panName.textContent = state.current ? state.current.name || NO_NAME : '';
    const record = chartRecord();
    if (!record) {
      state.chart = null;
      return;
    }
    try {
      state.chart = paipan(record);
    } catch {
      state.chart = null;
      return;
    }
    if (!keepSelection) state.selected = null;
    state.timing = { decade: null, year: null, month: null };
    render();
  }

  // ---- Tabs ----
  function showTab() {
    const { mode } = state;
    tabs.forEach((t) => {
      const on = t.dataset.mode === mode;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
    });
    const chartShown = mode !== 'ming' && Boolean(state.chart);
    el.chartSection.hidden = !chartShown;
    el.fortuneDock.hidden = !chartShown;
    el.chartDetails.hidden = !chartShown;
    if (!chartShown) closePanels();
    el.panVoid.hidden = !(mode === 'pan' && !state.chart);
    el.shiDial.hidden = mode !== 'shi';
    el.saveCurrentChart.title = mode === 'shi' ? '以此刻时间新增一张命盘' : '将当前时辰保存到原命盘';
    el.mingPane.hidden = mode !== 'ming';
    el.stage.classList.toggle('is-ming', mode === 'ming');
    if (mode !== 'ming') redrawLines();
  }

  function chooseTab(mode) {
    const old = state.mode;
    state.mode = mode;
    if (mode !== old && mode !== 'ming') update(false);
    store(MODE_KEY, mode);
    showTab();
  }

  tabs.forEach((t) => t.addEventListener('click', () => chooseTab(t.dataset.mode)));
  tablist.addEventListener('keydown', (e) => {
    const dir = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[e.key];
    if (!dir) return;
    e.preventDefault();
    const i = (MODES.indexOf(state.mode) + dir + 3) % 3;
    chooseTab(MODES[i]);
    tabs[i].focus();
  });
  const wide = win.matchMedia(WIDE);
  const orient = () => tablist.setAttribute('aria-orientation', wide.matches ? 'vertical' : 'horizontal');
  wide.addEventListener('change', orient);

  // ---- Saved charts and the form ----
  const fields = () => ({
    name: el.savedName.value.trim(),
    ...(birthOfValues(el.birthDate.value, el.birthTime.value) ?? {}),
    gender: el.birthForm.querySelector('input[name="gender"]:checked')?.value ?? '男',
    leapRule: el.leapRule.value,
    ziRule: el.ziRule.value,
  });

  function preview() {
    try {
      const c = paipan(fields());
      const life = c.palaces[c.life];
      el.formPreview.textContent = `命宫 ${life.stem}${life.branch} · ${c.bureau.name} · ${c.yearGanzhi}年${c.yinYang}${c.gender}`;
      el.formPreview.classList.remove('is-bad');
    } catch (e) {
      el.formPreview.textContent = e.message;
      el.formPreview.classList.add('is-bad');
    }
  }

  let refreshBirth = () => {};
  function closeForm() {
    el.birthForm.hidden = true;
    el.newSavedChart.hidden = false;
  }
  function openForm(record) {
    el.birthForm.hidden = false;
    el.newSavedChart.hidden = true;
    el.savedName.value = record.name ?? '';
    const v = birthValues(record);
    el.birthDate.value = v.date;
    el.birthTime.value = v.time;
    refreshBirth();
    for (const r of el.birthForm.querySelectorAll('input[name="gender"]')) r.checked = r.value === record.gender;
    el.leapRule.value = record.leapRule;
    el.ziRule.value = record.ziRule;
    el.advanced.open = record.leapRule !== 'split' || record.ziRule !== 'next';
    preview();
    chooseTab('ming');
    el.savedName.focus();
  }
  const freshRecord = () => {
    const c = civilOfClock(nowMinute());
    return { name: '', year: c.y, month: c.m, day: c.d, hour: c.h, minute: c.mi, gender: '男', leapRule: 'split', ziRule: 'next' };
  };

  function forgetLink() {
    if (!state.link) return;
    state.link = null;
    if (win.location.search) {
      win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
    }
  }

  // Boot 1: the form's hidden fields start at the present.
  const lb = localBirth();
  el.birthDate.value = lb.date;
  el.birthTime.value = lb.time;
  state.current = readCurrent(load(CURRENT_KEY));

  // Boot 2: the panel.
  const panel = attachSavedCharts({
    store: { key: STORAGE_KEY, read: readRecords, write: writeRecords, normalize: normalizeRecord, same: sameRecord },
    describe: (r) => {
      const v = birthValues(r);
      return {
        detail: `${r.gender} · ${v.date} ${v.time}`,
        note: `${r.leapRule === 'same' ? '闰月全作本月' : '闰月十五分界'} · ${r.ziRule === 'same' ? '子正换日' : '子初换日'}`,
      };
    },
    applyRecord: (record) => {
      forgetLink();
      state.current = { ...record };
      writeCurrent();
      say('');
      closeForm();
      state.mode = 'ming';
      chooseTab('pan');
      update(false);
      showTab();
    },
    editRecord: (record) => openForm(record),
    newRecord: () => openForm(freshRecord()),
    closeForm,
    formatCount: (n) => `·${financial(n)}`,
  });

  // Boot 3: handlers.
  el.birthForm.addEventListener('submit', (e) => {
    e.preventDefault();
    if (!el.birthForm.checkValidity()) {
      el.birthForm.reportValidity();
      return;
    }
    if (panel.commit(fields())) {
      closeForm();
      el.newSavedChart.focus({ preventScroll: true });
    }
  });
  el.birthForm.addEventListener('change', preview);
  el.birthForm.addEventListener('input', (e) => {
    if (e.target === el.savedName) preview();
  });
  el.birthForm.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.dataset?.birthPart) {
      e.preventDefault();
      // The field's own handler has committed its typed value by now.
      el.birthForm.requestSubmit();
    }
  });

  el.chart.addEventListener('click', (e) => {
    const b = e.target.closest?.('.palace');
    if (!b) return;
    selectPalace(Number(b.dataset.palace));
  });

  function selectPalace(pos, focusBoard = true) {
    state.selected = state.selected === pos ? null : pos;
    render();
    if (focusBoard) el.chart.querySelector(`.palace[data-palace="${pos}"]`)?.focus({ preventScroll: true });
  }

  function stepShi(dir) {
    const next = new Date(state.shiMoment.getTime() + dir * 2 * 3600 * 1000);
    const y = civilOfClock(next).y;
    if (y < YEAR_MIN || y > YEAR_MAX) return;
    state.shiMoment = next;
    dial.paint();
    update(true);
  }

  function stepHour(dir) {
    if (state.mode === 'shi') {
      stepShi(dir);
      return;
    }
    if (!state.current) return;
    const next = stepBirthPart(state.current, 'hour', 2 * dir);
    if (sameRecord(next, state.current)) {
      say(MSG_EDGE, true);
      return;
    }
    state.current = next;
    // A linked chart has no saved record: it stays in memory only, and its
    // save carries the stepped hour into the form.
    writeCurrent();
    update(false);
    say(isLinked() ? MSG_STEPPED_LINKED : MSG_STEPPED);
  }
  el.decreaseShichen.addEventListener('click', () => stepHour(-1));
  el.increaseShichen.addEventListener('click', () => stepHour(1));

  function openNewFrom(record) {
    panel.clearEdit();
    openForm({ ...record, name: record.name ?? '' });
  }
  el.saveCurrentChart.addEventListener('click', () => {
    if (state.mode === 'shi') {
      openNewFrom(shiRecord());
      return;
    }
    if (!state.current) return;
    if (isLinked()) {
      const { id, ...rest } = state.current;
      openNewFrom(rest);
      return;
    }
    const saved = panel.replace(state.current);
    const msg = doc.getElementById('savedMessage');
    say(msg.textContent, !saved);
    if (saved) {
      state.current = { ...saved };
      writeCurrent();
    }
  });
  el.saveShi.addEventListener('click', () => openNewFrom(shiRecord()));
  el.shiNow.addEventListener('click', () => {
    state.shiMoment = nowMinute();
    dial.paint();
    update(true);
  });
  for (const r of doc.querySelectorAll('input[name="shiGender"]')) {
    r.addEventListener('change', () => {
      if (!r.checked) return;
      state.shiSex = r.value;
      update(true);
    });
  }

  // ---- Dialogs ----
  const PANELS = [
    [el.fortuneToggle, el.fortunePanel],
    [el.taijiToggle, el.taijiPanel],
    [el.intakeToggle, el.intakePanel],
  ];

  function place(panelEl) {
    const t = toggles.getBoundingClientRect();
    if (wide.matches) {
      const dock = el.fortuneDock.getBoundingClientRect();
      panelEl.style.top = `${Math.max(12, t.bottom + 6)}px`;
      panelEl.style.left = `${dock.left}px`;
      panelEl.style.width = `${dock.width}px`;
      panelEl.style.right = 'auto';
    } else {
      panelEl.style.top = `${Math.max(12, t.top)}px`;
      panelEl.style.left = '';
      panelEl.style.width = '';
      panelEl.style.right = '';
    }
  }

  function closePanels() {
    for (const [t, p] of PANELS) {
      p.hidden = true;
      t.setAttribute('aria-expanded', 'false');
    }
    openPanel = null;
  }

  function togglePanel(toggle, panelEl) {
    const wasOpen = openPanel === panelEl;
    closePanels();
    if (wasOpen) return;
    panelEl.hidden = false;
    toggle.setAttribute('aria-expanded', 'true');
    openPanel = panelEl;
    place(panelEl);
    const pressed = [...panelEl.querySelectorAll('[aria-pressed="true"], .fortune-main:not(.is-off)')].pop();
    if (pressed) {
      const top = pressed.getBoundingClientRect().top - panelEl.getBoundingClientRect().top + panelEl.scrollTop;
      panelEl.scrollTop = Math.max(0, top - panelEl.clientHeight / 3);
    }
  }
  for (const [t, p] of PANELS) t.addEventListener('click', () => togglePanel(t, p));
  const replace = () => openPanel && place(openPanel);
  win.addEventListener('resize', replace);
  win.addEventListener('scroll', replace, { passive: true });
  doc.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !openPanel) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    const panelEl = openPanel;
    const inside = panelEl.contains(doc.activeElement);
    const toggle = PANELS.find(([, p]) => p === panelEl)[0];
    closePanels();
    if (inside) toggle.focus();
  }, true);
  doc.addEventListener('pointerdown', (e) => {
    if (!openPanel) return;
    const t = e.target;
    if (t.closest?.('.fortune-panel, .float-toggles, #chart')) return;
    closePanels();
  });

  // Timing rows.
  function tryMove(kind, dir) {
    const chart = state.chart;
    try {
      return MOVES[kind](chart, state.timing, dir, thisYear());
    } catch {
      return null;
    }
  }

  function applyMove(kind, dir) {
    const next = tryMove(kind, dir);
    if (!next) return false;
    state.timing = next;
    state.selected = followPalace(timingOf(state.chart, next));
    return true;
  }

  function drawFortuneDialog(chart, timing) {
    const P = chart.palaces;
    let badge = '';
    if (timing?.monthly) badge = `${timing.annual.ganzhi}${timing.monthly.name}`;
    else if (timing?.annual) badge = `${timing.annual.ganzhi}年`;
    else if (timing) badge = `${P[timing.period.index].name}限`;
    el.fortuneState.textContent = badge;
    el.fortuneToggle.classList.toggle('is-active', Boolean(timing));
    el.decadeNote.textContent = `${chart.bureau.name} · ${chart.bureau.number}岁起限 · ${chart.forward ? '顺' : '逆'}行`;
    el.fortuneBack.disabled = !timing;
    const periods = decadePeriods(chart);
    const first = periods[0];
    const rows = [];
    const row = (kind, label, on, main, sub) => {
      const prev = tryMove(kind, -1) ? '' : ' disabled';
      const next = tryMove(kind, 1) ? '' : ' disabled';
      rows.push(`<div class="fortune-row" data-fortune="${kind}"><span class="fortune-label">${label}</span>`
        + `<span class="fortune-mid" aria-live="polite"><span class="fortune-main${on ? '' : ' is-off'}">${main}</span><small>${sub}</small></span>`
        + `<span class="fortune-arrows"><button type="button" class="fortune-nav" data-nav="-1" aria-label="上一个${label}"${prev}>‹</button>`
        + `<button type="button" class="fortune-nav" data-nav="1" aria-label="下一个${label}"${next}>›</button></span></div>`);
    };
    if (timing) {
      const d = timing.period;
      row('decade', '大限', true, `<em>${P[d.index].name}</em>${gzHtml(timing.decade.ganzhi)}`,
        `${d.ages[0]}–${d.ages[1]}岁 · ${d.years[0]}–${d.years[1]}`);
    } else {
      row('decade', '大限', false, '本命', `首限 ${first.ages[0]}–${first.ages[1]}岁`);
    }
    if (timing?.annual) {
      const a = timing.annual;
      row('year', '流年', true, `<em>${a.year}</em>${gzHtml(a.ganzhi)}`, `${a.age}岁 · 流命 ${ZHI[a.life]}`);
    } else {
      row('year', '流年', false, '未选', timing ? `${timing.period.years[0]}–${timing.period.years[1]}年` : '先选大限');
    }
    if (timing?.monthly) {
      const m = timing.monthly;
      row('month', '流月', true, `<em>${m.name}</em>${gzHtml(m.ganzhi)}`, `月命 ${ZHI[m.life]} · 斗君 ${ZHI[doujunOf(chart, timing)]}`);
    } else {
      row('month', '流月', false, '未选', timing?.annual ? `斗君 · ${ZHI[doujunOf(chart, timing)]}` : '先选流年');
    }
    el.fortuneRows.innerHTML = rows.join('');
  }

  // The 斗君 of month 1 of the chosen year.
  function doujunOf(chart, timing) {
    return fortune(chart, timing.period.index, timing.annual.year, 1).monthly.doujun;
  }

  el.fortuneRows.addEventListener('click', (e) => {
    const b = e.target.closest?.('.fortune-nav');
    if (!b || b.disabled) return;
    const kind = b.closest('.fortune-row').dataset.fortune;
    const dir = Number(b.dataset.nav);
    if (!applyMove(kind, dir)) return;
    render();
    const rowEl = el.fortuneRows.querySelector(`[data-fortune="${kind}"]`);
    const same = rowEl.querySelector(`[data-nav="${dir}"]`);
    (same.disabled ? rowEl.querySelector(`[data-nav="${-dir}"]`) : same).focus();
  });
  el.fortuneRows.addEventListener('wheel', (e) => {
    const rowEl = e.target.closest?.('.fortune-row');
    if (!rowEl) return;
    e.preventDefault();
    const kind = rowEl.dataset.fortune;
    if (e.deltaY === 0) return;
    wheelSums[kind] += e.deltaY;
    let moved = false;
    while (Math.abs(wheelSums[kind]) >= WHEEL_STEP) {
      const dir = wheelSums[kind] > 0 ? -1 : 1;
      wheelSums[kind] -= Math.sign(wheelSums[kind]) * WHEEL_STEP;
      if (applyMove(kind, dir)) moved = true;
    }
    if (moved) render();
  }, { passive: false });
  el.fortuneBack.addEventListener('click', () => {
    state.timing = { decade: null, year: null, month: null };
    state.selected = null;
    render();
    el.fortuneRows.querySelector('[data-nav="1"]')?.focus();
  });

  // Taiji.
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
    const mark = markedPalace();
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
    state.mark = markedPalace() === pos ? null : { origin: state.selected, palace: pos };
    render();
    $(list).querySelector(`[data-taiji-mark="${pos}"]`)?.focus();
  });

  // Intake.
  function drawIntake(chart) {
    const P = chart.palaces;
    const intake = huaIntake(chart);
    if (state.selected === null) {
      const order = P.map((_, k) => (chart.life - k + 12) % 12);
      const rows = order.map((pos) => {
        const it = intake[pos];
        const incoming = it.flying.filter((f) => !f.self);
        const counts = KINDS.map((k) => incoming.filter((f) => f.hua === k).length);
        const self = it.flying.filter((f) => f.self).length;
        return { pos, counts, total: incoming.length, self };
      });
      const most = Math.max(...rows.map((r) => r.total));
      const num = (n, cls = '') => (n ? `<td${cls ? ` class="${cls}"` : ''}>${n}</td>` : `<td class="intake-zero${cls ? ` ${cls}` : ''}">·</td>`);
      el.intakeBody.innerHTML = '<table class="intake-table"><thead><tr><th></th>'
        + KINDS.map((k) => `<th>${huaMarkup(k, true)}</th>`).join('')
        + '<th>计</th><th class="intake-self" title="本宫自化，不入合计">自</th></tr></thead><tbody>'
        + rows.map((r) => `<tr data-intake="${r.pos}" tabindex="0"${most > 0 && r.total === most ? ' class="is-most"' : ''}>`
          + `<th>${P[r.pos].name}<small>${P[r.pos].stem}${P[r.pos].branch}</small></th>`
          + r.counts.map((c) => num(c)).join('') + num(r.total, 'intake-total') + num(r.self, 'intake-self') + '</tr>').join('')
        + '</tbody></table><p class="intake-note">点表中一行或盘上一宫看明细，再点该宫取消回到全盘。</p>';
      return;
    }
    const it = intake[state.selected];
    const p = P[state.selected];
    const incoming = it.flying.filter((f) => !f.self);
    let html = `<p class="intake-sum">他宫飞入 ${incoming.length}${KINDS.map((k) => ` ${k}${incoming.filter((f) => f.hua === k).length}`).join('')}</p>`;
    if (!incoming.length) html += '<p class="detail-empty">无他宫飞入。</p>';
    for (const k of KINDS) {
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
    if (tr) selectPalace(Number(tr.dataset.intake), false);
  });
  el.intakeBody.addEventListener('keydown', (e) => {
    const tr = e.target.closest?.('tr[data-intake]');
    if (tr && e.key === 'Enter') {
      e.preventDefault();
      tr.click();
    }
  });

  // Boot 4.
  state.mode = readMode(load(MODE_KEY));
  orient();

  // Boot 5.
  refreshBirth = attachBirthControls(el.birthForm, preview);
  const dial = mountDial(el.shiCells, {
    get: () => state.shiMoment,
    set: (d) => {
      state.shiMoment = d;
      update(true);
    },
    lunar: true,
  });
  dial.paint();

  // Boot 6.
  state.link = readLink(win.location.search);
  if (state.link) {
    state.current = { id: 'linked', ...recordOf(state.link) };
    state.mode = 'pan';
  }

  // Boot 7.
  update(false);
  showTab();
  if (state.link) say(MSG_LINKED);

  // Lines follow the fonts and the board's size.
  doc.fonts?.ready.then(redrawLines);
  if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(() => redrawLines()).observe(el.chart);
  return { state, render };
}

mountZiwei();
