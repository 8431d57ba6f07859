// The Qi Men page's controller and entry: it gathers the elements, keeps the
// one plain state (state.js, memory only), mounts the plate column
// (board.js), the side column (side.js) and the hour picker (ze.js), reads a
// deep link once at boot and owns `render`.

import { clockNowMinute as nowMinute } from '../shared/calendar.js';
import { paipan, YUAN } from './qimen.js';
import { wen } from './duan.js';
import { readLink } from './link.js';
import { createState, applyLink } from './state.js';
import { mountBoard } from './board.js';
import { mountSide } from './side.js';
import { mountZe } from './ze.js';

const IDS = [
  'crownJu', 'crownShi', 'pan', 'wenSub', 'shi', 'wen', 'gongSub', 'gong', 'geSub', 'ge',
  'optJia', 'optPan', 'optDing', 'when', 'prev', 'now', 'next', 'ju', 'juNote',
  'zeWrap', 'zeTitle', 'zeSub', 'zeDays', 'zeNight', 'ze',
];

/** Mounts the page on `doc`. */
export function mountQimen(doc = document) {
  const win = doc.defaultView;
  const el = Object.fromEntries(IDS.map((id) => [id, doc.getElementById(id)]));
  const state = createState(nowMinute());
  // A region is rewritten only when its markup changed: paging through plates
  // leaves most panes as they were, and an untouched pane costs no layout.
  const written = new Map();
  const put = (node, html) => {
    if (written.get(node) === html) return;
    written.set(node, html);
    node.innerHTML = html;
  };
  const page = { doc, win, el, state, render, nowMinute, put };

  const board = mountBoard(page);
  const side = mountSide(page);
  const ze = mountZe(page);

  function render() {
    const plate = paipan(state.when, state.tzMin ?? undefined, state.opts);
    side.marks();
    const reading = wen(plate, state.shi);
    board.render(plate, reading);
    ze.render();
    side.drawJu(plate);
    side.paint();
  }

  function fillCrown() {
    const p = paipan(nowMinute());
    el.crownJu.textContent = `${p.yang ? '阳遁' : '阴遁'}${p.ju}局 · ${p.term.name}${YUAN[p.yuan]}`;
    el.crownShi.textContent = `${p.dayName}日 ${p.hourName}时`;
  }

  const link = readLink(win.location.search);
  if (link) {
    applyLink(state, link);
    win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
  }
  fillCrown();
  render();

  return { render, setWhen: side.setWhen, state };
}

if (typeof document !== 'undefined' && document.getElementById('stage')) mountQimen(document);
