// The case journal: the save button, the form in its dialog and the list on
// the 历史卦例 tab, which follows writes of other tabs and of sync. It draws
// `state.journal`. The journal reads and writes local storage itself: a
// guarded read that answered "nothing" on a failure would let the next save
// erase the store.

import {
  KEY, readRecords, writeRecords, sortRecords, parseTime, timeValue, timeSay, timeOf,
} from './records.js';
import { chartOfStored } from './chart-state.js';
import { savedJournal, afterReload } from './flow.js';
import { clockNow } from '../shared/calendar.js';
import { esc } from '../shared/html.js';
import { onPulled } from '../shared/membership.js';
import { failedWriteText } from '../shared/local-store.js';
import { attemptUpdate, recordWriter } from '../shared/record-writer.js';

function newId() {
  try {
    if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  } catch { /* falls through */ }
  return `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

function entryHtml(c, journal) {
  let chart = null;
  try {
    chart = chartOfStored(c.chart, c.mode);
  } catch {
    chart = null;
  }
  const on = c.id === journal.selected;
  const name = c.name || chart?.ben.name || '卦例';
  const nameHtml = c.name ? `<strong class="case__name" translate="no">${esc(c.name)}</strong>` : `<strong class="case__name">${esc(name)}</strong>`;
  // 動 is written in Traditional on purpose: the painter leaves it as written.
  const gua = chart
    ? `${esc(`${chart.ben.name} 之 ${chart.bian.name} · ${chart.yaoName}`)}<span translate="no">動</span>`
    : '盘不能成';
  const id = esc(c.id);
  const act = (action, text, extra = '') => `<button type="button" class="case__act${extra}" data-action="${action}" data-id="${id}" aria-label="${esc(`${text} ${name}`)}">${text}</button>`;
  const actions = journal.deleting === c.id
    ? act('confirm', '确认删除', ' case__act--bad') + act('keep', '取消')
    : act('edit', '修改') + act('delete', '删除');
  return `<li class="case-item${on ? ' is-current' : ''}"><button type="button" class="case" data-id="${id}"${on ? ' aria-current="true"' : ''}>`
    + `${nameHtml}<span class="case__gua">${gua}</span><span class="case__time">${esc(timeSay(c.time))}</span></button>`
    + `<div class="case__actions">${actions}</div></li>`;
}

/** Mounts the journal; `page` holds win, el, state, say, the plate and `switchTab`. */
export function mountJournal(page) {
  const { win, el, state } = page;
  const journal = state.journal;
  const store = () => win.localStorage;

  function message(text, bad = false) {
    page.say(el.caseMsg, text);
    el.caseMsg.classList.toggle('is-bad', bad && Boolean(text));
  }

  /** Reads the journal; false after a failure, which leaves the list empty and says so. */
  function load() {
    try {
      journal.cases = sortRecords(readRecords(store()));
      if (el.caseMsg.classList.contains('is-bad')) message('');
      return true;
    } catch {
      journal.cases = [];
      message('无法读取已存卦例；仍可起卦。', true);
      return false;
    }
  }

  /** Shows the save button exactly when there is a chart off the journal tab. */
  function syncSave() {
    el.caseSave.hidden = !(state.currentChart && state.mode !== 'li');
  }

  /** Draws the list. */
  function render() {
    el.caseEmpty.hidden = journal.cases.length > 0;
    el.cases.innerHTML = journal.cases.map((c) => entryHtml(c, journal)).join('');
  }

  function closeForm() {
    if (el.caseDialog.open) el.caseDialog.close();
  }

  /** The journal tab's reset: no case on the plate, none waiting, no form. */
  function clear() {
    journal.selected = null;
    journal.deleting = null;
    closeForm();
  }

  function resetTab() {
    clear();
    page.plate.reset();
    render();
  }

  function show(id) {
    const c = journal.cases.find((r) => r.id === id);
    if (!c) return false;
    const before = journal.selected;
    // Chosen before drawing, so that the study links carry this case.
    journal.selected = id;
    if (!page.plate.show(c.chart, c.mode, '盘不能成', '此例起卦资料有误。')) {
      journal.selected = before;
      return false;
    }
    journal.deleting = null;
    message('');
    render();
    page.plate.writeHistory(page.plate.snapshot());
    return true;
  }

  function openForm(c = null) {
    journal.editing = c ? c.id : null;
    el.caseFormTitle.textContent = c ? '修改卦例' : '保存卦例';
    el.caseName.value = c ? c.name : '';
    el.caseEvent.value = c ? c.event : '';
    el.caseTime.value = timeValue(c ? c.time : timeOf(clockNow()));
    page.say(el.caseFormError, '');
    message('');
    el.caseDialog.showModal();
    el.caseName.focus();
  }

  // Stores `change(list)` of the store as the write reads it and takes the
  // list as stored as the journal; gives null, or {stage, error} of what
  // failed: the 'read', the 'change' (a refusal) or the 'write'. One asked
  // for while another is under way is made after it.
  async function update(change) {
    const { list, ...failed } = await attemptUpdate(writer, change);
    if (!list) return failed;
    journal.cases = sortRecords(list);
    return null;
  }

  async function submit() {
    const fail = (text) => page.say(el.caseFormError, text);
    const time = parseTime(el.caseTime.value);
    if (!time) return fail('时间不合，请填年月日时分。');
    const how = {
      editing: journal.editing,
      fields: { name: el.caseName.value, event: el.caseEvent.value, time },
      chart: state.currentChart,
      mode: state.mode,
      id: journal.editing ? null : newId(),
    };
    let record;
    const failed = await update((list) => {
      const made = savedJournal(list, how);
      if (made.error) throw new Error(made.error);
      record = made.record;
      return made.next;
    });
    if (failed?.stage === 'read') return fail('无法读取已存卦例，未保存，以免覆盖原数据。');
    if (failed?.stage === 'change') return fail(failed.error.message);
    if (failed) return fail(failedWriteText(failed.error, '保存失败', '保存失败，浏览器无法写入本地数据。请允许站点存储后重试。'));
    el.caseDialog.close();
    if (state.mode !== 'li') page.switchTab('li');
    show(record.id);
    return true;
  }

  async function confirmDelete(id) {
    const failed = await update((list) => list.filter((r) => r.id !== id));
    // A store that cannot be read is never written over with a shorter list.
    if (failed?.stage === 'read') {
      message('无法读取已存卦例，未删除，以免覆盖原数据。', true);
      return;
    }
    if (failed) {
      message(failedWriteText(failed.error, '删除失败', '删除失败，浏览器无法写入本地数据。'), true);
      return;
    }
    journal.deleting = null;
    if (journal.selected === id) resetTab();
    else render();
    const first = el.cases.querySelector('button.case');
    (first ?? el.tabLi).focus({ preventScroll: true });
  }

  el.caseSave.addEventListener('click', () => openForm());
  el.caseForm.addEventListener('submit', (e) => {
    e.preventDefault();
    submit();
  });
  el.caseCancel.addEventListener('click', closeForm);
  el.caseDialog.addEventListener('click', (e) => {
    if (e.target === el.caseDialog) closeForm();
  });
  el.cases.addEventListener('click', (e) => {
    const btn = e.target.closest('[data-action]');
    if (btn) {
      const { id, action } = btn.dataset;
      if (action === 'edit') {
        journal.deleting = null;
        render();
        const c = journal.cases.find((r) => r.id === id);
        if (c) openForm(c);
      } else if (action === 'delete') {
        journal.deleting = id;
        render();
        el.cases.querySelector(`[data-action="confirm"][data-id="${CSS.escape(id)}"]`)?.focus();
      } else if (action === 'keep') {
        journal.deleting = null;
        render();
        el.cases.querySelector(`[data-action="delete"][data-id="${CSS.escape(id)}"]`)?.focus();
      } else if (action === 'confirm') {
        confirmDelete(id);
      }
      return;
    }
    const entry = e.target.closest('button.case');
    if (entry) show(entry.dataset.id);
  });
  const follow = () => {
    load();
    if (state.mode !== 'li') return;
    if (afterReload(journal) === 'reset') resetTab();
    else render();
  };
  const writer = recordWriter({ win, key: KEY, read: readRecords, write: writeRecords });
  win.addEventListener('storage', (e) => {
    if (e.key === KEY || e.key === null) follow();
  });
  onPulled(KEY, follow);

  load();
  return { render, show, clear, syncSave, closeForm };
}
