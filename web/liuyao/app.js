// The six-line page's entry: it gathers the page's elements, keeps the one
// plain state (state.js), mounts the casting form (form.js), the coins
// (toss.js), the chart (plate.js) and the saved cases (cases.js), switches
// the tabs, and opens a deep link. `render` draws every region.

import { readLink } from './link.js';
import { createState, unsaved } from './state.js';
import { TABS, tabAfter, coinOfVisit } from './flow.js';
import { mountForm } from './form.js';
import { mountToss } from './toss.js';
import { mountPlate } from './plate.js';
import { mountCases } from './cases.js';
import { formatClock } from '../shared/chart-link.js';
import { sayingFull } from '../shared/local-store.js';
import { inPageScript } from '../shared/language-ui.js';

/** Mounts the page on `doc`. */
export function mountLiuyao(doc = document) {
  const win = doc.defaultView;
  const el = Object.fromEntries([
    'baseFigure', 'baseName', 'basePalace', 'castContext', 'castForm', 'castMessage', 'castTime', 'castUse',
    'changeArrow', 'changedFigure', 'changedName', 'changedPalace', 'chartContent', 'chartEmpty', 'chartLines',
    'chartMessage', 'chartPanel', 'chartUse', 'coinPanel', 'coinTitle', 'coins', 'crownDay', 'crownEmpty',
    'crownMonth', 'hexInput', 'hexList', 'hexText', 'hexToggle', 'lineFacts', 'lineState', 'lineTitle',
    'manualLines', 'movingPicks', 'note', 'notePad', 'notePreview', 'now', 'recordCount', 'recordMessage', 'records',
    'recordsEmpty', 'resetToss', 'save', 'saveAt', 'saveCancel', 'saveCopy', 'saveDialog', 'saveError', 'saveForm',
    'saveOpen', 'saveQuestion', 'saveTitle', 'selectPreview', 'textLabel', 'toss', 'tossLog', 'undoToss',
    'useLocation', 'manualTab', 'manualPanel', 'coinTab', 'selectTab', 'selectPanel', 'recordsTab', 'recordsPanel',
  ].map((id) => [id, doc.getElementById(id)]));
  const randomByte = () => win.crypto.getRandomValues(new Uint8Array(1))[0];
  // A full storage fails a save with a message that says so.
  const storage = () => {
    try {
      return sayingFull(win.localStorage);
    } catch {
      return null;
    }
  };
  const state = createState(coinOfVisit(randomByte));
  const page = {
    doc, win, el, state, render, showTab, storage, randomByte,
    say: (node, text) => {
      node.textContent = text;
      node.hidden = !text;
    },
    script: (text) => inPageScript(doc, text),
    narrow: () => win.matchMedia('(max-width: 1080px)').matches,
    reduced: () => win.matchMedia('(prefers-reduced-motion: reduce)').matches,
  };

  function showTab(name, focus = false) {
    state.tab = name;
    for (const t of TABS) {
      const on = t === name;
      el[`${t}Tab`].setAttribute('aria-selected', String(on));
      el[`${t}Tab`].tabIndex = on ? 0 : -1;
      el[`${t}Panel`].hidden = !on;
      if (on && focus) el[`${t}Tab`].focus();
    }
    el.castContext.hidden = name === 'records';
    if (name === 'records') {
      page.cases.render();
    } else {
      state.method = name;
      page.say(el.castMessage, '');
    }
  }

  const tablist = doc.querySelector('#castPanel [role="tablist"]');
  tablist.addEventListener('click', (e) => {
    const tab = e.target.closest('[role="tab"]');
    if (tab) showTab(tab.id.replace('Tab', ''));
  });
  tablist.addEventListener('keydown', (e) => {
    const at = TABS.indexOf(doc.activeElement?.id?.replace('Tab', ''));
    const to = at < 0 ? null : tabAfter(at, e.key);
    if (!to) return;
    e.preventDefault();
    showTab(to, true);
  });

  page.plate = mountPlate(page);
  page.form = mountForm(page);
  page.toss = mountToss(page);
  page.cases = mountCases(page);

  function render() {
    page.form.render();
    page.toss.render();
    page.plate.render();
    page.cases.render();
  }
  render();

  const link = readLink(win.location.search);
  if (link) {
    const time = formatClock(link.clock);
    link.values.forEach((v, i) => page.form.setLine(i, v));
    el.castTime.value = time;
    el.castUse.value = '';
    showTab('manual');
    try {
      page.plate.start({ id: null, time, values: link.values, question: '', note: '', use: '', method: '手工录爻', tzMin: link.tz });
    } catch (e) {
      page.say(el.castMessage, e.message);
    }
    win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
  }

  // The program reloads the page itself after sign-in; that must not be held up.
  let leaving = false;
  doc.addEventListener('shared:reload', () => { leaving = true; });
  // A save pressed and not yet written is made as the page goes: nothing is lost.
  win.addEventListener('beforeunload', (e) => {
    if (leaving || state.saving > 0 || !unsaved(state.current)) return;
    e.preventDefault();
    e.returnValue = '';
  });
  return { state, render };
}

if (typeof document !== 'undefined' && document.getElementById('castPanel')) mountLiuyao(document);
