// The trigram tiles and the typed pair: two rows of eight tiles and the field
// that takes two trigram names. It draws `state.picked` and `state.input`; a
// complete pair casts at once.

import { TRIGRAMS, ORDER } from './meihua.js';
import { guaMarkup } from './view.js';
import { inputVerdict } from './flow.js';
import { inPageScript } from '../shared/language-ui.js';

const MSG_INPUT = '请输入两个卦名，先上后下，如「乾乾」「离艮」。';

/** Mounts the tiles and the pair field; `page` holds el, state and the plate. */
export function mountTiles(page) {
  const { el, state } = page;
  const input = el.guaInput;

  for (const [row, box] of [['upper', el.tilesUpper], ['lower', el.tilesLower]]) {
    box.innerHTML = ORDER.map((id) => {
      const t = TRIGRAMS[id];
      return `<button type="button" class="tile" data-id="${id}" data-row="${row}" aria-pressed="false">${guaMarkup(t.lines)}`
        + `<span class="tile__name">${t.name}</span><span class="tile__meta">${t.nature} · ${t.num} · ${t.wuxing}</span></button>`;
    }).join('');
    box.addEventListener('click', (e) => {
      const tile = e.target.closest('.tile');
      if (tile) pick(row, tile.dataset.id);
    });
  }
  const tiles = [...el.tilesUpper.children, ...el.tilesLower.children];

  function markTiles() {
    for (const tile of tiles) {
      tile.setAttribute('aria-pressed', String(state.picked[tile.dataset.row] === tile.dataset.id));
    }
  }

  function inputError(on) {
    page.say(el.guaInputError, on ? MSG_INPUT : '');
    if (on) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  }

  /** Draws the tiles and the field from the state; the painter never reaches a field's value. */
  function render() {
    markTiles();
    const shown = inPageScript(page.doc, state.input);
    if (input.value !== shown) input.value = shown;
  }

  function pick(row, id) {
    state.picked[row] = id;
    const { upper, lower } = state.picked;
    state.input = upper && lower ? TRIGRAMS[upper].name + TRIGRAMS[lower].name : '';
    render();
    inputError(false);
    page.plate.alert('');
    if (upper && lower) page.plate.cast({ auto: true });
  }

  function read() {
    state.input = input.value;
    const { pair, error } = inputVerdict(state.input);
    if (pair) {
      state.picked = { ...pair };
      markTiles();
      inputError(false);
      page.plate.alert('');
      page.plate.cast({ auto: true });
      return;
    }
    state.picked = { upper: null, lower: null };
    markTiles();
    page.plate.reset();
    inputError(error);
  }

  /** Empties the tiles, the field and its error (the tab's reset). */
  function clear() {
    state.picked = { upper: null, lower: null };
    state.input = '';
    render();
    inputError(false);
  }

  page.doc.addEventListener('shared:language', render);
  input.addEventListener('input', (e) => {
    if (!e.isComposing) read();
  });
  input.addEventListener('compositionend', read);
  input.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key === 'Escape' && input.value) {
      e.preventDefault();
      e.stopPropagation();
      input.value = '';
      read();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      e.stopPropagation();
      el.cast.click();
    }
  });

  return { render, clear, inputError, focus: () => input.focus() };
}
