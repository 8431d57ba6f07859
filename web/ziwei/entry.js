// The birth controls' controller: the saved-charts panel and its entry form
// (name, sex, the five birth fields, the two rules) with a live preview. A
// cast from the list becomes the 排盘's `state.current`.

import { clockNowMinute as nowMinute } from '../shared/calendar.js';
import { attachSavedCharts } from '../shared/saved-charts.js';
import { paipan } from './ziwei.js';
import {
  STORAGE_KEY, localBirth, birthValues, birthOfValues, normalizeRecord, readRecords, writeRecords, sameRecord,
} from './records.js';
import { financial } from './flow.js';
import { freshRecord } from './state.js';
import { attachBirthControls } from './birth-controls.js';

/** Mounts the panel and form; `page` holds win, el, state, say, chooseTab, showTab and the board. */
export function mountEntry(page) {
  const { win, el, state } = page;

  const fields = () => ({
    name: el.savedName.value.trim(),
    ...(birthOfValues(el.birthDate.value, el.birthTime.value) ?? {}),
    gender: el.birthForm.querySelector('input[name="gender"]:checked')?.value ?? '男',
    leapRule: el.leapRule.value,
    ziRule: el.ziRule.value,
  });

  function preview() {
    try {
      const c = paipan(fields());
      const life = c.palaces[c.life];
      el.formPreview.textContent = `命宫 ${life.stem}${life.branch} · ${c.bureau.name} · ${c.yearGanzhi}年${c.yinYang}${c.gender}`;
      el.formPreview.classList.remove('is-bad');
    } catch (e) {
      el.formPreview.textContent = e.message;
      el.formPreview.classList.add('is-bad');
    }
  }

  function close() {
    el.birthForm.hidden = true;
    el.newSavedChart.hidden = false;
  }

  // The form's hidden fields start at the present.
  const lb = localBirth();
  el.birthDate.value = lb.date;
  el.birthTime.value = lb.time;
  let refreshBirth = () => {};

  function open(record) {
    el.birthForm.hidden = false;
    el.newSavedChart.hidden = true;
    el.savedName.value = record.name ?? '';
    const v = birthValues(record);
    el.birthDate.value = v.date;
    el.birthTime.value = v.time;
    refreshBirth();
    for (const r of el.birthForm.querySelectorAll('input[name="gender"]')) r.checked = r.value === record.gender;
    el.leapRule.value = record.leapRule;
    el.ziRule.value = record.ziRule;
    el.advanced.open = record.leapRule !== 'split' || record.ziRule !== 'next';
    preview();
    page.chooseTab('ming');
    el.savedName.focus();
  }

  function forgetLink() {
    if (!state.link) return;
    state.link = null;
    if (win.location.search) win.history.replaceState(win.history.state, '', win.location.pathname + win.location.hash);
  }

  const panel = attachSavedCharts({
    store: { key: STORAGE_KEY, read: readRecords, write: writeRecords, normalize: normalizeRecord, same: sameRecord },
    describe: (r) => {
      const v = birthValues(r);
      return {
        detail: `${r.gender} · ${v.date} ${v.time}`,
        note: `${r.leapRule === 'same' ? '闰月全作本月' : '闰月十五分界'} · ${r.ziRule === 'same' ? '子正换日' : '子初换日'}`,
      };
    },
    applyRecord: (record) => {
      forgetLink();
      state.current = { ...record };
      page.board.writeCurrent();
      page.say('');
      close();
      state.mode = 'ming';
      page.chooseTab('pan');
      page.board.recast(false);
      page.showTab();
    },
    editRecord: (record) => open(record),
    newRecord: () => open(freshRecord(nowMinute())),
    closeForm: close,
    formatCount: (n) => `·${financial(n)}`,
  });

  el.birthForm.addEventListener('submit', async (e) => {
    e.preventDefault();
    if (!el.birthForm.checkValidity()) {
      el.birthForm.reportValidity();
      return;
    }
    if (await panel.commit(fields())) {
      close();
      el.newSavedChart.focus({ preventScroll: true });
    }
  });
  el.birthForm.addEventListener('change', preview);
  el.birthForm.addEventListener('input', (e) => {
    if (e.target === el.savedName) preview();
  });
  el.birthForm.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.dataset?.birthPart) {
      e.preventDefault();
      // The field's own handler has committed its typed value by now.
      el.birthForm.requestSubmit();
    }
  });
  refreshBirth = attachBirthControls(el.birthForm, preview);

  return {
    open,
    /** Opens the form on a new record made from `record` (the 时盘's or a link's). */
    openNew: (record) => {
      panel.clearEdit();
      open({ ...record, name: record.name ?? '' });
    },
    /** Saves `record` over its saved namesake; a promise of the saved record, or false. */
    replace: (record) => panel.replace(record),
  };
}
