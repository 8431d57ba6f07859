// The entry form's controller: a new or edited saved chart, entered as a birth
// on a dial or as four typed pillars, with a preview of its pillars. It draws
// and changes `state.form`; saving goes through the saved-charts panel.

import { mountDial } from '../shared/dial.js';
import { civilOfClock } from '../shared/calendar.js';
import { paipan, parseBazi, localTzOf } from './bazi.js';
import { recordDate } from './records.js';

/**
 * Mounts the form; `page` holds doc, el, state, nowMinute, and once mounted
 * the natal tab's `natal` and the panel's `saver`.
 */
export function mountEntry(page) {
  const { el, state } = page;
  const form = state.form;

  const dial = mountDial(el.formCells, {
    get: () => form.when,
    set: (d) => {
      form.when = d;
      preview();
    },
    onEnter: () => submit(),
  });

  function preview() {
    el.preview.classList.remove('is-bad');
    if (form.how === 'birth') {
      const tz = form.tz ?? localTzOf(form.when);
      el.preview.textContent = `四柱\u3000${paipan(form.when, form.sex, tz).bazi}`;
      return;
    }
    const text = el.benInput.value;
    if (!text.trim()) {
      el.preview.textContent = '';
      return;
    }
    const parsed = parseBazi(text);
    if (parsed.error) {
      el.preview.textContent = parsed.error;
      el.preview.classList.add('is-bad');
    } else {
      el.preview.textContent = `四柱\u3000${parsed.pillars.map((p) => p.gan + p.zhi).join(' ')}`;
    }
  }

  function setHow(how, focus = false) {
    form.how = how;
    for (const b of el.formHow.querySelectorAll('[data-how]')) b.setAttribute('aria-checked', String(b.dataset.how === how));
    el.formCells.hidden = how !== 'birth';
    el.benInput.hidden = how !== 'pillars';
    if (focus) (how === 'birth' ? el.formCells.querySelector('input') : el.benInput)?.focus();
    preview();
  }

  /** Opens the form on a record to edit, or empty at `when` (default: now). */
  function open(record, when) {
    el.form.hidden = false;
    el.newSaved.hidden = true;
    el.savedName.value = record?.name ?? '';
    form.sex = record ? record.sex : 1;
    form.tz = record?.type === 'birth' ? record.tz : null;
    if (record?.type === 'birth') form.when = recordDate(record);
    else if (!record) form.when = when ? new Date(when.getTime()) : page.nowMinute();
    el.benInput.value = record?.type === 'pillars' ? record.pillars.join(' ') : '';
    dial.paint();
    for (const r of page.sexRadios()) r.checked = Number(r.value) === form.sex;
    setHow(record?.type === 'pillars' ? 'pillars' : 'birth');
    page.natal.selectView('saved');
    el.savedName.focus();
  }

  function close() {
    el.form.hidden = true;
    el.newSaved.hidden = false;
  }

  async function submit() {
    const name = el.savedName.value.trim();
    let saved;
    if (form.how === 'birth') {
      const c = civilOfClock(form.when);
      const tz = form.tz ?? localTzOf(form.when);
      saved = await page.saver.saveBirth({ year: c.y, month: c.m, day: c.d, hour: c.h, minute: c.mi, tz }, form.sex, name);
    } else {
      const parsed = parseBazi(el.benInput.value);
      if (parsed.error) {
        preview();
        el.benInput.focus();
        return;
      }
      saved = await page.saver.savePillars(parsed.pillars.map((p) => p.gan + p.zhi), form.sex, name);
    }
    if (saved) {
      close();
      el.newSaved.focus({ preventScroll: true });
    }
  }

  el.form.addEventListener('submit', (e) => {
    e.preventDefault();
    submit();
  });
  el.formHow.addEventListener('click', (e) => {
    const b = e.target.closest('[data-how]');
    if (b) setHow(b.dataset.how, true);
  });
  el.benInput.addEventListener('input', preview);
  for (const r of page.sexRadios()) {
    r.addEventListener('change', () => {
      if (r.checked) form.sex = Number(r.value);
      preview();
    });
  }

  return { open, close };
}
