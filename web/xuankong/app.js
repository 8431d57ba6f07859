// The flying-star page's controller and entry: it gathers the page's elements,
// keeps the one plain state (state.js), mounts the plate (plate.js), the house
// side (house.js) and the year fields (years.js), and reads what storage and
// the link bring at boot. One state, one render cycle: every change ends in
// `render`.

import { STAR, NUM, yunOfYear, yunSpan, yuanOf, yearStar } from './xuankong.js';
import { layersOf, shiHtml } from './view.js';
import { readLink } from './link.js';
import {
  createState, presentYear, readMode, readZhai, readLens, applyLink, MODE_KEY, ZHAI_KEY, lensKey,
} from './state.js';
import { mountPlate } from './plate.js';
import { mountHouse } from './house.js';
import { mountYears } from './years.js';
import { loadLocal as load, storeLocal as store } from '../shared/local-store.js';

/** Mounts the page on `doc`. */
export function mountXuankong(doc = document) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const el = Object.fromEntries([
    'crownYun', 'crownYear', 'mode', 'lens', 'lensAll', 'pan', 'panLegend', 'starsSub', 'stars',
    'sideShi', 'yearVal', 'shiLine', 'shiKey',
    'sideZhai', 'yunPick', 'buildVal', 'zhaiYearBox', 'zhaiYearVal', 'zhaiLine', 'luopan', 'zuoName', 'zuoLine', 'juSub', 'ju',
  ].map((id) => [id, $(id)]));

  const now = presentYear();
  const state = createState(now);
  // Layers a link turned on are shown, not kept: their list is stored only
  // once the user changes it.
  const linked = new Map();
  const keep = (key, value) => {
    if (linked.get(key) === value) return false;
    linked.delete(key);
    return store(key, value);
  };
  const page = { doc, win, el, state, render, store: keep };

  state.mode = readMode(load(MODE_KEY));
  state.zhai = readZhai(load(ZHAI_KEY));
  for (const mode of ['shi', 'zhai']) state.lens[mode] = readLens(load(lensKey(mode)), mode);

  const plate = mountPlate(page);
  const house = mountHouse(page);
  const years = mountYears(page);

  function render() {
    const layers = layersOf(state.mode, state.year, state.zhai);
    plate.render(layers);
    if (state.mode === 'shi') {
      const side = shiHtml(layers, state.year);
      el.shiLine.innerHTML = side.line;
      el.shiKey.innerHTML = side.html;
    } else {
      house.render(layers);
    }
    years.render();
  }

  // A linked chart is only shown: nothing is stored until the user changes something.
  // A link that is refused keeps its query, so the address still says what was asked.
  const link = readLink(win.location.search);
  if (link) {
    applyLink(state, link);
    linked.set(lensKey(link.mode), JSON.stringify(state.lens[link.mode]));
    win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
  }

  const yun = yunOfYear(now);
  const span = yunSpan(yun, now);
  el.crownYun.textContent = `${yuanOf(yun)}${NUM[yun]}运 · ${span.from}—${span.to}`;
  el.crownYear.textContent = `${now} · ${STAR[yearStar(now)].name}入中`;

  plate.renderMode();
  render();
  return { render, state };
}

if (typeof document !== 'undefined' && document.getElementById('luopan')) mountXuankong(document);
