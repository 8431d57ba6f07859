// The plum-blossom page's entry: it gathers the page's elements, keeps the one
// plain state (state.js), mounts the plate (plate.js), the hour picker
// (picker.js), the time panel (when.js), the tiles and pair field (tiles.js),
// the case journal (journal.js) and the tabs (tabs.js), and restores what the
// link or the history state brings.

import { TRIGRAMS, ORDER } from './meihua.js';
import { dateOf } from './chart-state.js';
import { LINK_KEYS } from './link.js';
import { createState } from './state.js';
import { openingOf } from './flow.js';
import { mountTabs, HASH } from './tabs.js';
import { mountTiles } from './tiles.js';
import { mountWhen } from './when.js';
import { mountPicker } from './picker.js';
import { mountPlate } from './plate.js';
import { pageScroller } from '../shared/page-scroll.js';
import { mountJournal } from './journal.js';
import { clockNow } from '../shared/calendar.js';

// The eight trigrams round the page's background ring.
const RING = '<circle cx="200" cy="200" r="178" fill="none" stroke="currentColor"/>'
  + '<circle cx="200" cy="200" r="104" fill="none" stroke="currentColor"/>'
  + ORDER.map((id, k) => `<g transform="rotate(${k * 45} 200 200)" fill="currentColor">${TRIGRAMS[id].lines.map((v, i) => {
    const y = 50 + [18, 3, -12][i] - 3.5;
    return v ? `<rect x="174" y="${y}" width="52" height="7"/>`
      : `<rect x="174" y="${y}" width="20" height="7"/><rect x="206" y="${y}" width="20" height="7"/>`;
  }).join('')}</g>`).join('');

/** Mounts the page on `doc`. */
export function mountMeihua(doc = document) {
  const win = doc.defaultView;
  const el = new Proxy({}, { get: (found, id) => (found[id] ??= doc.getElementById(id)) });
  const state = createState(clockNow());
  const say = (node, text) => {
    node.textContent = text;
    node.hidden = !text;
  };
  const page = { doc, win, el, state, say };

  el.ringArt.innerHTML = RING;
  page.plate = mountPlate(page);
  page.picker = mountPicker(page);
  page.when = mountWhen(page);
  page.when.start();
  page.tiles = mountTiles(page);
  page.journal = mountJournal(page);
  page.switchTab = mountTabs(page);
  // The plate draws itself as a cast goes; the other regions draw from the state.
  page.render = () => {
    page.tiles.render();
    page.picker.render();
    page.when.render();
    page.journal.render();
    page.journal.syncSave();
  };

  // A snapshot (a `chart` query, a deep link or the history state) brings its cast back.
  const { snap, mode } = openingOf(win.location.search, win.location.hash, win.history.state?.meihua);
  page.switchTab(mode, { restoring: true });
  if (snap?.mode === 'li') {
    page.journal.show(snap.caseId);
  } else if (snap) {
    Object.assign(state, { picked: { ...snap.picked }, input: snap.input });
    state.shi.value = snap.shi;
    Object.assign(state.when, { follow: snap.follow, at: dateOf(snap.when) });
    page.plate.show(snap.chart, snap.mode, '演卦不成', '卦象推算有误，请重择上下卦。');
    page.render();
  } else if (mode === 'shi') {
    page.plate.cast();
  }
  const url = new URL(win.location.href);
  for (const k of ['chart', ...LINK_KEYS]) url.searchParams.delete(k);
  const query = url.searchParams.toString();
  const keep = { ...(win.history.state ?? {}) };
  if (snap) keep.meihua = snap;
  else delete keep.meihua;
  win.history.replaceState(keep, '', url.pathname + (query ? `?${query}` : '') + HASH[mode]);
  if (snap) win.requestAnimationFrame(() => pageScroller(doc).scrollTo({ top: snap.scrollY, behavior: 'instant' }));
  if (state.mode === 'xiang') page.tiles.focus();

  win.addEventListener('pagehide', () => {
    page.when.stop();
    page.plate.writeHistory(state.currentChart ? page.plate.snapshot() : null);
  });
  win.addEventListener('pageshow', (e) => {
    if (e.persisted) page.when.start();
  });
  return page;
}

if (typeof document !== 'undefined' && document.getElementById('plate')) mountMeihua(document);
