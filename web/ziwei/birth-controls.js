// The entry form's five birth fields (year, month, day, hour, minute) over its
// hidden date and time texts. Values are civil dates (Julian before
// 1582-10-15); hours and minutes step on the day number, so no machine
// daylight-saving rule can swallow an hour.

import { YEAR_MIN, YEAR_MAX } from './ziwei.js';
import { civilDayNo, civilDaysIn, civilOf } from '../shared/calendar.js';
import { WHEEL_STEP } from '../shared/dial.js';
import { birthValues, birthOfValues } from './records.js';
import { keepDigits } from '../shared/typed-digits.js';

const PARTS = ['year', 'month', 'day', 'hour', 'minute'];
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function range(birth, part) {
  switch (part) {
    case 'year': return [YEAR_MIN, YEAR_MAX];
    case 'month': return [1, 12];
    case 'day': return [1, civilDaysIn(birth.year, birth.month)];
    case 'hour': return [0, 23];
    default: return [0, 59];
  }
}

/** A copy with one part set (clamped), the day then fitted to the month and the 1582 gap. */
export function setBirthPart(birth, part, value) {
  const next = { ...birth };
  const [lo, hi] = range(birth, part);
  next[part] = clamp(Math.trunc(value), lo, hi);
  next.day = clamp(next.day, 1, civilDaysIn(next.year, next.month));
  if (next.year === 1582 && next.month === 10 && next.day >= 5 && next.day <= 14) {
    next.day = part === 'day' && birth.day >= 15 && value < birth.day ? 4 : 15;
  }
  return next;
}

/** One step (or `dir` steps) of a part; hours and minutes carry into the date. */
export function stepBirthPart(birth, part, dir) {
  if (part === 'year' || part === 'month' || part === 'day') {
    const v = birth[part] + dir;
    if (part === 'year' && (v < YEAR_MIN || v > YEAR_MAX)) return { ...birth };
    return setBirthPart(birth, part, v);
  }
  const total = civilDayNo(birth.year, birth.month, birth.day) * 1440 + birth.hour * 60 + birth.minute
    + dir * (part === 'hour' ? 60 : 1);
  const n = Math.floor(total / 1440);
  const r = total - n * 1440;
  const { y, m, d } = civilOf(n);
  if (y < YEAR_MIN || y > YEAR_MAX) return { ...birth };
  return { ...birth, year: y, month: m, day: d, hour: Math.floor(r / 60), minute: r % 60 };
}

const pad = (part, v) => (part === 'year' ? String(v) : String(v).padStart(2, '0'));

/** Wires the five fields of `form`; returns a function that re-reads the hidden fields. */
export function attachBirthControls(form, onChange) {
  const dateEl = form.querySelector('#birthDate');
  const timeEl = form.querySelector('#birthTime');
  const inputs = PARTS.map((p) => form.querySelector(`[data-birth-part="${p}"]`));
  const stored = () => birthOfValues(dateEl.value, timeEl.value);
  // Fields typed in since they last showed their value.
  const typed = new Set();

  function refresh() {
    const b = stored();
    if (!b) return;
    typed.clear();
    inputs.forEach((input, i) => {
      const part = PARTS[i];
      const [lo, hi] = range(b, part);
      input.value = pad(part, b[part]);
      input.setAttribute('aria-valuemin', String(lo));
      input.setAttribute('aria-valuemax', String(hi));
      input.setAttribute('aria-valuenow', String(b[part]));
    });
  }

  function write(b) {
    const v = birthValues(b);
    dateEl.value = v.date;
    timeEl.value = v.time;
    refresh();
    onChange?.();
  }

  inputs.forEach((input, i) => {
    const part = PARTS[i];
    input.setAttribute('role', 'spinbutton');
    input.setAttribute('autocomplete', 'off');
    input.spellcheck = false;
    let keepSelection = false;
    let wheelSum = 0;

    const commit = () => {
      const b = stored();
      if (!b) return;
      const text = input.value.trim();
      if (!text) {
        refresh();
        return;
      }
      write(setBirthPart(b, part, Number(text)));
    };
    const step = (dir) => {
      const b = stored();
      if (!b) return;
      write(stepBirthPart(b, part, dir));
      input.select();
    };

    input.addEventListener('focus', () => {
      input.select();
      keepSelection = true;
    });
    input.addEventListener('mouseup', (e) => {
      if (keepSelection) e.preventDefault();
      keepSelection = false;
    });
    keepDigits(input, { shows: () => !typed.has(input), typedIn: () => typed.add(input) });
    input.addEventListener('change', (e) => {
      e.stopPropagation();
      commit();
    });
    input.addEventListener('blur', commit);
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        commit();
      } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
        e.preventDefault();
        commit();
        step(e.key === 'ArrowUp' ? 1 : -1);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        refresh();
        input.select();
      }
    });
    const box = input.closest('.birth-unit') ?? input;
    box.addEventListener('wheel', (e) => {
      if (e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 40 : 1;
      const dy = e.deltaY * unit;
      if (dy === 0) return;
      if (Math.sign(dy) !== Math.sign(wheelSum)) wheelSum = 0;
      wheelSum += dy;
      while (Math.abs(wheelSum) >= WHEEL_STEP) {
        const dir = wheelSum > 0 ? -1 : 1;
        wheelSum -= Math.sign(wheelSum) * WHEEL_STEP;
        step(dir);
      }
    }, { passive: false });
    box.addEventListener('pointerleave', () => {
      wheelSum = 0;
    });
  });
  refresh();
  return refresh;
}
