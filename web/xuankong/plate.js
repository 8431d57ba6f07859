// The plate column's controller: the chart switch, the layer switches, the
// board and the star list. It draws from the state and changes only the chart
// kind and the shown layers; the page redraws through `page.render`.

import { LAYER, LEGEND, panHtml, starsHtml } from './view.js';
import { MODE_KEY, lensKey, toggleLayer, allLayers } from './state.js';

const KEYS = ['shan', 'xiang', 'yun', 'nian'];

/** Mounts the plate; `page` holds doc, el, state, render and store. */
export function mountPlate(page) {
  const { doc, el, state } = page;
  const modeBtns = [...el.mode.querySelectorAll('.mode__btn')];

  function renderMode() {
    for (const b of modeBtns) b.setAttribute('aria-pressed', String(b.dataset.mode === state.mode));
    el.sideShi.hidden = state.mode !== 'shi';
    el.sideZhai.hidden = state.mode !== 'zhai';
    el.panLegend.innerHTML = LEGEND[state.mode];
    el.lens.replaceChildren(...LAYER[state.mode].map((l) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'lens__btn';
      b.dataset.layer = l.key;
      b.setAttribute('aria-pressed', 'false');
      const pip = doc.createElement('i');
      pip.className = `lens__pip lens__pip--${l.pip}`;
      pip.setAttribute('aria-hidden', 'true');
      b.append(pip, l.label);
      return b;
    }));
  }

  function render(layers) {
    const shown = state.lens[state.mode];
    el.pan.className = `pan__grid is-${state.mode}${KEYS.filter((k) => !shown.includes(k)).map((k) => ` off-${k}`).join('')}`;
    el.pan.innerHTML = panHtml(state.mode, layers);
    for (const b of el.lens.querySelectorAll('.lens__btn')) {
      b.setAttribute('aria-pressed', String(shown.includes(b.dataset.layer)));
    }
    el.lensAll.hidden = allLayers(state.mode).every((k) => shown.includes(k));
    page.store(lensKey(state.mode), JSON.stringify(shown));
    const stars = starsHtml(layers, shown);
    el.starsSub.textContent = stars.sub;
    el.stars.innerHTML = stars.html;
  }

  function switchTo(mode) {
    if (mode === state.mode) return;
    state.mode = mode;
    page.store(MODE_KEY, JSON.stringify(mode));
    renderMode();
    page.render();
  }

  for (const b of modeBtns) b.addEventListener('click', () => switchTo(b.dataset.mode));

  const layerOf = (e) => e.target.closest?.('.lens__btn')?.dataset.layer;
  el.lens.addEventListener('click', (e) => {
    const key = layerOf(e);
    if (!key) return;
    state.lens[state.mode] = toggleLayer(state.mode, state.lens[state.mode], key);
    page.render();
  });
  // The two clicks before a double click have already toggled twice and cancelled out.
  el.lens.addEventListener('dblclick', (e) => {
    const key = layerOf(e);
    if (!key) return;
    state.lens[state.mode] = [key];
    page.render();
  });
  el.lensAll.addEventListener('click', () => {
    state.lens[state.mode] = allLayers(state.mode);
    page.render();
  });

  return { render, renderMode };
}
