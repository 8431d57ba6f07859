// The Zi Wei page's entry: it gathers the page's elements, keeps the one plain
// state (state.js), mounts the board (board.js), the timing rows (timing.js),
// the three dialogs (dialogs.js) and the saved charts with their form
// (entry.js), switches the three tabs, and reads what storage and the link
// bring at boot. Every change ends in `render`.

import { clockNowMinute as nowMinute } from '../shared/calendar.js';
import { loadLocal as load, storeLocal as store } from '../shared/local-store.js';
import { readLink, recordOf } from './link.js';
import { readMode, readCurrent, MODES } from './flow.js';
import { createState, CURRENT_KEY, MODE_KEY } from './state.js';
import { mountBoard } from './board.js';
import { mountTiming } from './timing.js';
import { mountDialogs } from './dialogs.js';
import { mountEntry } from './entry.js';

const MSG_LINKED = '来自链接的命盘，尚未保存；要留下请到「已存命盘」新增。';

/** Mounts the page on `doc`. */
export function mountZiwei(doc = document) {
  const win = doc.defaultView;
  const el = Object.fromEntries([
    'stage', 'savedCount', 'panName', 'mingPane', 'newSavedChart', 'birthForm', 'savedName', 'birthDate', 'birthTime',
    'advanced', 'leapRule', 'ziRule', 'formPreview', 'cancelSavedEdit', 'panVoid', 'chartSection', 'shiDial', 'shiCells',
    'shiNow', 'saveShi', 'chart', 'centerContent', 'decreaseShichen', 'increaseShichen', 'saveCurrentChart', 'centerBureau',
    'centerLife', 'centerBody', 'centerLifeMaster', 'centerBodyMaster', 'chartMessage', 'fortuneDock', 'fortuneToggle',
    'fortuneState', 'taijiToggle', 'intakeToggle', 'intakePanel', 'intakeBody', 'taijiPanel', 'taijiEmpty', 'taijiList',
    'taijiRolesTitle', 'taijiRolesList', 'fortunePanel', 'decadeNote', 'fortuneBack', 'fortuneRows', 'chartDetails',
    'selectedBranch', 'detail', 'flyingStem', 'flyingList', 'huaYear', 'huaList', 'fortuneHuaPanel', 'fortuneHuaTitle',
    'fortuneHuaList',
  ].map((id) => [id, doc.getElementById(id)]));
  const tablist = doc.querySelector('.modes');
  const tabs = [...tablist.querySelectorAll('[role="tab"]')];

  const state = createState(nowMinute());
  const page = {
    doc, win, el, state, render, store, showTab, chooseTab, wide: win.matchMedia('(min-width: 1051px)'),
    say: (text, bad = false) => {
      el.chartMessage.textContent = text;
      el.chartMessage.hidden = !text;
      el.chartMessage.classList.toggle('is-bad', Boolean(text) && bad);
    },
  };

  function render() {
    if (!state.chart) return;
    page.board.render();
    page.timing.render();
    page.dialogs.render();
  }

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
    if (!chartShown) page.dialogs.close();
    el.panVoid.hidden = !(mode === 'pan' && !state.chart);
    el.shiDial.hidden = mode !== 'shi';
    el.saveCurrentChart.title = mode === 'shi' ? '以此刻时间新增一张命盘' : '将当前时辰保存到原命盘';
    el.mingPane.hidden = mode !== 'ming';
    el.stage.classList.toggle('is-ming', mode === 'ming');
    if (mode !== 'ming') page.board.redrawLines();
  }

  function chooseTab(mode) {
    const old = state.mode;
    state.mode = mode;
    if (mode !== old && mode !== 'ming') page.board.recast(false);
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
  const orient = () => tablist.setAttribute('aria-orientation', page.wide.matches ? 'vertical' : 'horizontal');
  page.wide.addEventListener('change', orient);

  state.current = readCurrent(load(CURRENT_KEY));
  page.board = mountBoard(page);
  page.timing = mountTiming(page);
  page.dialogs = mountDialogs(page);
  page.entry = mountEntry(page);

  state.mode = readMode(load(MODE_KEY));
  orient();
  state.link = readLink(win.location.search);
  if (state.link) {
    state.current = { id: 'linked', ...recordOf(state.link) };
    state.mode = 'pan';
  }
  page.board.recast(false);
  showTab();
  el.stage.classList.add('is-drawn');
  if (state.link) page.say(MSG_LINKED);
  return { state, render };
}

if (typeof document !== 'undefined' && document.getElementById('stage')) mountZiwei(document);
