// The five-cell date and time dial. The cells show civil dates (Julian before
// 1582-10-15); the page hands clock dates in and out through get and set, and
// the dial keeps no time of its own.

import { YEAR_MIN, YEAR_MAX } from './solar.js';
import { civilOfClock, clockOfCivil, civilDaysIn, farNotesOfClock } from './calendar.js';
import { keepInPlace } from './step-place.js';
import { keepDigits } from './typed-digits.js';

/** Wheel delta that makes one step; touchpad deltas add up until they reach it. */
export const WHEEL_STEP = 40;

const FIELDS = [
  { key: 'y', cap: '年', len: 4 },
  { key: 'm', cap: '月', len: 2 },
  { key: 'd', cap: '日', len: 2 },
  { key: 'h', cap: '时', len: 2 },
  { key: 'n', cap: '分', len: 2 },
];

const LIT_MS = 100;
// A moment typed cell after cell reaches the page once the typing pauses this
// long, or at once when the minute completes it: a chart redrawn at each cell
// would hold up the keys that follow.
export const TYPING_PAUSE_MS = 400;
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Process']);

// Keys people type between the parts of a date or time, half and full width.
const SEPARATOR = /^[\s\-/:.\uFF0D\uFF0F\uFF1A\uFF0E\u3002\u3000]$/u;

// The civil reading of a clock date, keyed like the cells.
function faceOf(date) {
  const c = civilOfClock(date);
  return { y: c.y, m: c.m, d: c.d, h: c.h, n: c.mi };
}

function bounds(key, face) {
  switch (key) {
    case 'y':
      return [YEAR_MIN, YEAR_MAX];
    case 'm':
      return [1, 12];
    case 'd':
      return [1, civilDaysIn(face.y, face.m)];
    case 'h':
      return [0, 23];
    default:
      return [0, 59];
  }
}

const clamp = (v, [lo, hi]) => Math.min(hi, Math.max(lo, v));

// One field replaced. Year, month and day go through the civil date (day
// clamped to the month, the reform gap skipped); hour and minute are set on
// the clock date itself.
function writeField(date, key, v) {
  if (key === 'h' || key === 'n') {
    const t = new Date(date.getTime());
    if (key === 'h') t.setUTCHours(v);
    else t.setUTCMinutes(v);
    return t;
  }
  const c = faceOf(date);
  const next = { y: c.y, m: c.m, d: c.d };
  next[key] = v;
  if (key === 'd' && next.y === 1582 && next.m === 10 && v >= 5 && v <= 14) {
    // Turning back from the 15th lands on the 4th, on from the 4th on the 15th.
    next.d = c.d >= 15 ? 4 : 15;
  }
  next.d = Math.min(next.d, civilDaysIn(next.y, next.m));
  return clockOfCivil(next.y, next.m, next.d, c.h, c.n);
}

const inRange = (date) => {
  const y = civilOfClock(date).y;
  return y >= YEAR_MIN && y <= YEAR_MAX;
};

/**
 * The clock date after stepping field `key` by `dir`, or null when nothing
 * changes: year, month and day stop at their ends, hour and minute carry, and
 * nothing may leave the year range.
 */
export function stepField(date, key, dir) {
  let next;
  if (key === 'h' || key === 'n') {
    next = new Date(date.getTime());
    if (key === 'h') next.setUTCHours(next.getUTCHours() + dir);
    else next.setUTCMinutes(next.getUTCMinutes() + dir);
  } else {
    const face = faceOf(date);
    const v = clamp(face[key] + dir, bounds(key, face));
    if (v === face[key]) return null;
    next = writeField(date, key, v);
  }
  return inRange(next) ? next : null;
}

/**
 * The clock date after typing `text` into field `key`, or null when the text
 * is not a number or changes nothing. The number is clamped to the field.
 */
export function typedField(date, key, text) {
  const t = String(text).trim();
  if (!/^\d+$/.test(t)) return null;
  const v = clamp(Number(t), bounds(key, faceOf(date)));
  const next = writeField(date, key, v);
  if (!inRange(next) || next.getTime() === date.getTime()) return null;
  return next;
}

const formatted = (key, v) => (key === 'y' ? String(v) : String(v).padStart(2, '0'));

function buildCell(doc, f) {
  const cell = doc.createElement('div');
  cell.className = 'cell';
  cell.dataset.key = f.key;
  cell.style.setProperty('--len', String(f.len));

  const input = doc.createElement('input');
  input.className = 'cell__val';
  input.setAttribute('data-val', '');
  // Text, not number: a number field's own arrows and validation fight the wheel and the clamps.
  input.type = 'text';
  input.inputMode = 'numeric';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.dataset.digits = String(f.len);
  input.size = f.len;
  input.setAttribute('role', 'spinbutton');
  input.setAttribute('aria-label', f.cap);

  const cap = doc.createElement('span');
  cap.className = 'cell__cap';
  cap.textContent = f.cap;

  cell.append(input, cap);
  for (const dir of ['up', 'dn']) {
    const b = doc.createElement('button');
    b.className = `cell__nudge cell__nudge--${dir}`;
    b.type = 'button';
    b.tabIndex = -1;
    b.setAttribute('aria-hidden', 'true');
    cell.append(b);
  }
  return { cell, input };
}

/** Mounts the dial into `host`; returns {paint}. */
export function mountDial(host, { get, set, onEnter, lunar = false }) {
  const doc = host.ownerDocument;
  const typed = new Set();
  const wheel = new Map(FIELDS.map((f) => [f.key, 0]));
  let lit = null;
  let litTimer = 0;
  // Typed cells not yet handed to the page: the moment they make and the page's
  // moment they were typed over (a page that changes its time drops them).
  let held = null;
  let heldTimer = 0;
  // A mouse press begun outside the dial while cells are typed or held: they
  // are handed on when it clicks, not when it takes the focus, so that the
  // redraw of the typed moment cannot move what was pressed from under the
  // pointer.
  let pressing = false;
  // The cell the focus just moved into on its own: the Tab or separator that
  // habit types next belongs to the move already made.
  let advancedInto = null;

  const parts = FIELDS.map((f) => ({ f, ...buildCell(doc, f) }));
  host.replaceChildren(...parts.map((p) => p.cell));

  let note = host.nextElementSibling;
  if (!note || !note.classList.contains('dial__note')) {
    note = doc.createElement('p');
    note.className = 'dial__note';
    host.after(note);
  }
  note.setAttribute('aria-live', 'polite');

  // The moment the cells show: the page's, with what was typed over it.
  function current() {
    const page = get();
    if (held && held.over !== page) drop();
    return held ? held.at : page;
  }

  function drop() {
    clearTimeout(heldTimer);
    held = null;
  }

  function hand() {
    if (!held) return;
    const { at } = held;
    drop();
    set(at);
  }

  function handUnlessPressing() {
    if (!pressing) hand();
  }

  // Hands the held cells on before an act outside the dial reads the page's
  // moment, keeping what the act is on where it stood.
  function handBefore(e) {
    pressing = false;
    if (!held || host.contains(e.target)) return;
    const at = e.target;
    keepInPlace(doc, () => (at.isConnected ? at : null), hand);
  }

  function hold(next) {
    held = { at: next, over: held?.over ?? get() };
    clearTimeout(heldTimer);
    heldTimer = setTimeout(handUnlessPressing, TYPING_PAUSE_MS);
  }

  function paint() {
    const d = current();
    const notes = farNotesOfClock(d, { lunar });
    note.textContent = notes.join('；');
    note.hidden = notes.length === 0;
    const face = faceOf(d);
    for (const { f, input } of parts) {
      if (typed.has(f.key)) continue;
      const text = formatted(f.key, face[f.key]);
      input.value = text;
      input.setAttribute('aria-valuenow', String(face[f.key]));
      input.setAttribute('aria-valuetext', text + f.cap);
    }
  }

  function unlight() {
    lit?.classList.remove('is-spun');
    lit = null;
  }

  // A wheel has no end event, so the highlight lasts until a short silence.
  function light(cell) {
    if (lit !== cell) {
      lit?.classList.remove('is-spun');
      lit = cell;
      cell.classList.add('is-spun');
    }
    clearTimeout(litTimer);
    litTimer = setTimeout(unlight, LIT_MS);
  }

  function apply(part, next) {
    typed.delete(part.f.key);
    drop();
    set(next);
    paint();
    light(part.cell);
  }

  function step(part, dir) {
    const next = stepField(current(), part.f.key, dir);
    if (next) apply(part, next);
  }

  // Typed text becomes part of the held moment; the page gets it when the
  // typing pauses, the moment is whole, Enter is pressed or the focus leaves.
  function commit(part) {
    if (!typed.has(part.f.key)) return;
    typed.delete(part.f.key);
    const next = typedField(current(), part.f.key, part.input.value);
    if (next) {
      hold(next);
      light(part.cell);
    }
    paint();
    if (doc.activeElement === part.input) part.input.select();
  }

  parts.forEach((part, i) => {
    const { cell, input, f } = part;

    cell.addEventListener(
      'wheel',
      (e) => {
        e.preventDefault();
        if (lit === cell) light(cell);
        let acc = wheel.get(f.key) + e.deltaY;
        while (Math.abs(acc) >= WHEEL_STEP) {
          const down = acc > 0;
          acc += down ? -WHEEL_STEP : WHEEL_STEP;
          step(part, down ? -1 : 1);
        }
        wheel.set(f.key, acc);
      },
      { passive: false },
    );

    // Focus selects the whole text so typing replaces it; the mouse-up of the
    // click that focused would otherwise collapse the selection. A click on a
    // cell that already has focus puts a caret in; what is typed there over
    // the shown value replaces it (keepDigits), never mixing old and new.
    let pressedUnfocused = false;
    input.addEventListener('mousedown', () => {
      pressedUnfocused = doc.activeElement !== input;
    });
    input.addEventListener('mouseup', (e) => {
      if (pressedUnfocused) e.preventDefault();
      pressedUnfocused = false;
    });
    input.addEventListener('focus', () => input.select());
    input.addEventListener('blur', () => {
      if (advancedInto === part) advancedInto = null;
      commit(part);
    });

    // The caption and the cell's edges are part of the cell: a click there
    // focuses its field (the arrows keep their own clicks).
    cell.addEventListener('mousedown', (e) => {
      if (e.target === input || e.target.closest('.cell__nudge')) return;
      e.preventDefault();
      input.focus();
    });

    function moveOn() {
      const next = parts[i + 1];
      if (!next) return;
      next.input.focus();
      advancedInto = next;
    }

    // Whatever the cell holds once an edit is in; at its full length the cell
    // is done and the dial moves on.
    function took(full) {
      typed.add(f.key);
      if (full) {
        commit(part);
        if (i === parts.length - 1) hand();
        moveOn();
      }
    }

    // The cell the focus moved into on its own takes the first character typed
    // as the one after that move.
    let fresh = false;
    input.addEventListener('beforeinput', (e) => {
      if (!e.inputType.startsWith('insert')) return;
      fresh = advancedInto === part;
      advancedInto = null;
    });

    keepDigits(input, {
      shows: () => !typed.has(f.key),
      typedIn: took,
      otherKey: (text) => {
        // A separator ends the cell being typed, like Tab; right after a move
        // on its own, or in a cell not typed in, it is swallowed.
        if (!SEPARATOR.test(text) || fresh || !typed.has(f.key) || input.value === '') return;
        commit(part);
        parts[i + 1]?.input.focus();
      },
    });

    input.addEventListener('keydown', (e) => {
      if (e.key === 'Tab' && !e.shiftKey && advancedInto === part) {
        e.preventDefault();
        advancedInto = null;
        return;
      }
      // Keys that type a character are judged on their text (beforeinput).
      if (e.key.length > 1 && !MODIFIERS.has(e.key)) advancedInto = null;
      if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'a') {
        // The cell's text, not the page (the cell takes no text selection).
        e.preventDefault();
        input.select();
        return;
      }
      switch (e.key) {
        case 'Enter':
          e.preventDefault();
          commit(part);
          hand();
          onEnter?.();
          return;
        case 'Escape':
          typed.delete(f.key);
          paint();
          input.select();
          return;
        case 'ArrowUp':
        case 'ArrowDown':
        case 'PageUp':
        case 'PageDown': {
          e.preventDefault();
          const size = e.key.startsWith('Page') ? 10 : 1;
          step(part, e.key.endsWith('Up') ? size : -size);
          return;
        }
        default:
      }
    });

    cell.querySelector('.cell__nudge--up').addEventListener('click', () => step(part, 1));
    cell.querySelector('.cell__nudge--dn').addEventListener('click', () => step(part, -1));
  });

  host.addEventListener('focusout', (e) => {
    if (!host.contains(e.relatedTarget)) handUnlessPressing();
  });

  // Every act outside the dial starts from the moment the cells show: the
  // capture phase hands the held cells on before the act's own listeners run.
  // A touch takes the focus only at its tap, which hands them then.
  doc.addEventListener('pointerdown', (e) => {
    pressing = (held !== null || typed.size > 0) && e.pointerType !== 'touch' && !host.contains(e.target);
  }, true);
  // A release that clicks nothing (dragged off, another button) hands them next.
  const released = () => {
    if (!pressing) return;
    pressing = false;
    clearTimeout(heldTimer);
    heldTimer = setTimeout(hand, 0);
  };
  doc.addEventListener('pointerup', released, true);
  doc.addEventListener('pointercancel', released, true);
  doc.addEventListener('click', handBefore, true);
  doc.addEventListener('wheel', handBefore, { capture: true, passive: true });
  // A print made while cells are held prints the chart of the moment they show.
  doc.defaultView?.addEventListener('beforeprint', hand);

  paint();
  return { paint };
}
