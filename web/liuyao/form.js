// The casting form's controller: the six hand-entered lines, the hexagram
// picker with its moving lines, the casting time and the useful god. It
// changes `state.manual` and `state.hex` and asks the plate to cast.

import { LINE_NAMES, KIN } from './liuyao.js';
import { POS, escape, glyph } from './view.js';
import { valuesOfHex, civilText } from './state.js';
import { openedHex, stepHex } from './flow.js';
import { clockNow } from '../shared/calendar.js';
import { HEXES, search } from '../shared/zhouyi.js';

const CHOICES = [7, 8, 9, 6];
const moving = (v) => v === 6 || v === 9;

/** Mounts the form; `page` holds doc, el, state, script and, once mounted, the plate. */
export function mountForm(page) {
  const { doc, el, state } = page;
  const hexText = (n) => page.script(`${n} · ${HEXES[n - 1].sym}`);
  const autoCast = () => page.plate.cast({ auto: true });

  // ---- hand-entered lines ----
  el.manualLines.innerHTML = [5, 4, 3, 2, 1, 0].map((i) => {
    const choices = CHOICES.map((v) => `<label class="line-choice"><input type="radio" id="choice${i}-${v}" name="yao${i}" value="${v}" data-position="${i}">`
      + `${glyph(v % 2, moving(v))}<span class="line-choice__name">${LINE_NAMES[v]}<small>${moving(v) ? '动' : '静'}</small></span></label>`).join('');
    const options = ['<option value="">请选择</option>', ...CHOICES.map((v) => `<option value="${v}">${v} · ${LINE_NAMES[v]}</option>`)].join('');
    return `<div class="manual-row"><span class="line-position">${POS[i]}</span>`
      + `<div class="line-choices" role="radiogroup" aria-label="${POS[i]}阴阳动静">${choices}</div>`
      + `<select id="line${i}" hidden tabindex="-1" aria-hidden="true">${options}</select>`
      + `<span class="line-preview" id="preview${i}">—</span></div>`;
  }).join('');

  function drawLine(i) {
    const v = state.manual[i];
    doc.getElementById(`line${i}`).value = v === null ? '' : String(v);
    for (const r of doc.querySelectorAll(`input[name="yao${i}"]`)) r.checked = Number(r.value) === v;
    doc.getElementById(`preview${i}`).innerHTML = v === null
      ? '待录'
      : `${glyph(v % 2, moving(v))}<small>${moving(v) ? '动爻' : '静爻'}</small>`;
  }

  /** Sets hand-entered line `i` (null clears it). */
  function setLine(i, value) {
    state.manual[i] = value;
    drawLine(i);
  }

  el.manualLines.addEventListener('change', (e) => {
    const input = e.target;
    if (input.type !== 'radio') return;
    setLine(Number(input.dataset.position), Number(input.value));
    autoCast();
  });

  // ---- hexagram picker ----
  const input = el.hexInput;
  el.movingPicks.innerHTML = POS.map((p, i) => `<label class="moving-pick"><input type="checkbox" value="${i}"><span>${p}</span></label>`).join('');

  function drawPreview() {
    const values = valuesOfHex(state.hex.n, state.hex.moving);
    el.selectPreview.innerHTML = [5, 4, 3, 2, 1, 0].map((i) => glyph(values[i] % 2, moving(values[i]))).join('');
  }

  function drawHexList() {
    const h = state.hex;
    el.hexList.hidden = !h.open;
    input.setAttribute('aria-expanded', String(h.open));
    if (!h.open) {
      input.removeAttribute('aria-activedescendant');
      return;
    }
    el.hexList.innerHTML = h.hits.length
      ? h.hits.map((x, k) => `<li role="option" id="hexOpt${x.n}" data-n="${x.n}" aria-selected="${k === h.active}"${x.n === h.n ? ' class="is-current"' : ''}>`
        + `<span class="hexbox__glyph" aria-hidden="true">${x.glyph}</span>${x.n} · ${escape(x.sym)}</li>`).join('')
      : '<li class="hexbox__none" aria-disabled="true">无此卦。试试卦名、卦号或拼音</li>';
    const active = h.hits[h.active];
    if (active) {
      input.setAttribute('aria-activedescendant', `hexOpt${active.n}`);
      doc.getElementById(`hexOpt${active.n}`)?.scrollIntoView({ block: 'nearest' });
    } else {
      input.removeAttribute('aria-activedescendant');
    }
  }

  function openHex(hits = HEXES.slice()) {
    state.hex = openedHex(state.hex, hits);
    drawHexList();
  }

  function closeHex() {
    state.hex.open = false;
    drawHexList();
  }

  function pickHex(n) {
    state.hex.n = n;
    closeHex();
    input.value = hexText(n);
    drawPreview();
    autoCast();
  }

  el.movingPicks.addEventListener('change', () => {
    state.hex.moving = [...el.movingPicks.querySelectorAll('input:checked')].map((c) => Number(c.value));
    drawPreview();
    autoCast();
  });
  input.value = hexText(state.hex.n);
  input.addEventListener('focus', () => {
    input.select();
    openHex();
  });
  input.addEventListener('input', () => {
    const q = input.value.trim();
    openHex(q ? search(q).hexes : HEXES.slice());
    state.hex.active = 0;
    drawHexList();
  });
  input.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;
    const h = state.hex;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!h.open) {
        openHex();
        return;
      }
      state.hex = stepHex(h, e.key === 'ArrowDown' ? 1 : -1);
      drawHexList();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (h.open && h.hits[h.active]) pickHex(h.hits[h.active].n);
    } else if (e.key === 'Escape' && h.open) {
      e.preventDefault();
      closeHex();
      input.select();
    }
  });
  input.addEventListener('blur', () => {
    closeHex();
    input.value = hexText(state.hex.n);
  });
  el.hexList.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    const li = e.target.closest('li[data-n]');
    if (li) pickHex(Number(li.dataset.n));
  });
  el.hexToggle.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (state.hex.open) closeHex();
    else openHex();
  });
  doc.addEventListener('shared:language', () => {
    if (!state.hex.open) input.value = hexText(state.hex.n);
  });

  // ---- casting time and useful god ----
  for (const select of [el.castUse, el.chartUse]) {
    select.insertAdjacentHTML('beforeend', KIN.map((k) => `<option value="${k}">${k}</option>`).join(''));
  }
  el.castTime.value = civilText(clockNow());
  el.castTime.addEventListener('change', autoCast);
  el.now.addEventListener('click', () => {
    el.castTime.value = civilText(clockNow());
    autoCast();
  });
  el.castUse.addEventListener('change', () => page.plate.useFromCast());
  el.castForm.addEventListener('submit', (e) => {
    e.preventDefault();
    page.plate.cast({ auto: false });
  });

  function render() {
    // A line never entered keeps the row's first "—".
    state.manual.forEach((v, i) => v !== null && drawLine(i));
    drawPreview();
  }

  return { render, setLine };
}
