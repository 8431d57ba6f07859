// The Da Liu Ren page's controller and entry: it gathers the elements, keeps
// the one plain state (state.js), mounts the chart tab (board.js) and the
// saved lessons (archive.js), reads a deep link once at boot and owns `render`.

import { clockNowMinute as nowMinute } from '../shared/calendar.js';
import { readLink } from './link.js';
import { createState, applyLink } from './state.js';
import { castLesson, refusalOf } from './flow.js';
import { mountBoard } from './board.js';
import { mountArchive } from './archive.js';

const IDS = [
  'crownDay', 'crownMonth', 'crownType', 'chartTab', 'recordsTab', 'recordCount', 'chartPanel', 'recordsPanel',
  'earth', 'when', 'prev', 'now', 'next', 'month', 'monthAuto', 'hour', 'gui', 'shehai', 'error',
  'lessons', 'method', 'transmissions', 'facts', 'selection', 'reading', 'ruleName', 'reason',
  'sourceName', 'saveForm', 'question', 'save', 'saveCopy', 'note', 'saveMessage',
  'recordsEmpty', 'records', 'recordMessage',
];

/** Mounts the page on `doc`. */
export function mountLiuren(doc = document) {
  const win = doc.defaultView;
  const el = Object.fromEntries(IDS.map((id) => [id, doc.getElementById(id)]));
  const state = createState(nowMinute());
  // A region is rewritten only when its markup changed.
  const written = new Map();
  const put = (node, html) => {
    if (written.get(node) === html) return;
    written.set(node, html);
    node.innerHTML = html;
  };
  const page = { doc, win, el, state, render, nowMinute, put, chart: null, showError: null };

  const archive = mountArchive(page);
  archive.boot();
  const board = mountBoard(page);
  page.showError = board.showError;

  function render() {
    board.render();
    archive.render();
  }

  const link = readLink(win.location.search);
  if (link) {
    const probe = applyLink(createState(state.when), link);
    // A linked moment the engine cannot cast leaves the present standing, and says why.
    if (castLesson(probe.when, probe.opts, probe.tzMin)) applyLink(state, link);
    else board.showError(refusalOf(probe.when));
    win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
  }
  render();
  return { render, setWhen: board.setWhen, state };
}

if (typeof document !== 'undefined' && document.getElementById('chartPanel')) mountLiuren(document);
