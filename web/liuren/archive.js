// The saved lessons' controller: the save form, the list in the records tab,
// the two tabs, and reloading when another tab or the sync changes the store.
// The store is read again before every write and never written over when it
// could not be read.

import { onPulled } from '../shared/membership.js';
import { failedWriteText } from '../shared/local-store.js';
import { attemptUpdate, recordWriter } from '../shared/record-writer.js';
import { KEY, readRecords, writeRecords, putRecord, newId } from './records.js';
import { applyRecord, recordOf, recordWhen } from './state.js';
import { recordHtml } from './view.js';
import { refusalOf, castLesson } from './flow.js';

const MSG = {
  unreadAtBoot: '无法读取已存课式；仍可起课。请恢复站点存储或检查原数据后重试保存。',
  unreadSave: '无法读取原课式，未写入。请检查站点存储后重试。',
  gone: '原课式已被删除，请另存一课。',
  saved: '课式已保存。',
  writeFailed: '保存失败，原课式未改动。请允许站点存储后重试。',
  deleteFailed: '删除失败，原课式未改动。请允许站点存储后重试。',
  unreadDelete: '无法读取课式，未删除。请刷新后重试。',
  unreadSync: '无法同步已存课式，请刷新后重试。',
};

// Local storage behind guards: a browser that refuses it throws on access.
function storeOf(win) {
  return {
    getItem: (k) => win.localStorage.getItem(k),
    setItem: (k, v) => win.localStorage.setItem(k, v),
  };
}

/** Mounts the archive; `page` holds win, el, state, render and the last cast `chart`. */
export function mountArchive(page) {
  const { win, el, state } = page;
  const store = storeOf(win);
  let records = [];

  const say = (node, text) => {
    node.textContent = text;
    node.hidden = !text;
  };

  function boot() {
    try {
      records = readRecords(store);
    } catch {
      records = [];
      say(el.saveMessage, MSG.unreadAtBoot);
    }
  }

  function renderForm() {
    const reviewing = state.source !== null;
    el.sourceName.textContent = reviewing ? '正在复盘已存课式' : '';
    el.save.textContent = reviewing ? '保存修改' : '保存课式';
    el.saveCopy.hidden = !reviewing;
  }

  function renderTabs() {
    const onChart = state.view === 'chart';
    for (const [tab, panel, on] of [[el.chartTab, el.chartPanel, onChart], [el.recordsTab, el.recordsPanel, !onChart]]) {
      tab.setAttribute('aria-selected', String(on));
      tab.tabIndex = on ? 0 : -1;
      panel.hidden = !on;
    }
  }

  // A hidden list is not drawn; its count always is.
  function renderList() {
    el.recordCount.textContent = String(records.length);
    el.recordsEmpty.hidden = records.length > 0;
    if (state.view !== 'records') return;
    page.put(el.records, records.map((r) => {
      const when = recordWhen(r);
      return recordHtml(r, castLesson(when, r.opts, r.tzMin), state.deleting === r.id, refusalOf(when));
    }).join(''));
  }

  function render() {
    renderForm();
    renderTabs();
    renderList();
  }

  function show(view, focus = true) {
    state.view = view;
    page.render();
    if (focus) (view === 'chart' ? el.chartTab : el.recordsTab).focus();
  }

  // Stores `change(list)` of the store as the write reads it and takes the
  // list as stored; gives null, or {stage, error} of what failed: the
  // 'read', the 'change' (a refusal) or the 'write'. One asked for while
  // another is under way is made after it.
  async function update(change) {
    const { list, ...failed } = await attemptUpdate(writer, change);
    if (!list) return failed;
    records = list;
    return null;
  }

  async function save(copy) {
    say(el.saveMessage, '');
    say(el.recordMessage, '');
    const replacing = state.source !== null && !copy;
    const id = replacing ? state.source : newId(win.crypto);
    if (!page.chart) return;
    const record = recordOf(state, page.chart, id, el.question.value, el.note.value);
    const failed = await update((fresh) => {
      if (replacing && !fresh.some((r) => r.id === id)) throw new Error(MSG.gone);
      return putRecord(fresh, record);
    });
    if (failed?.stage === 'read') say(el.saveMessage, MSG.unreadSave);
    else if (failed?.stage === 'change') say(el.saveMessage, MSG.gone);
    else if (failed) say(state.view === 'records' ? el.recordMessage : el.saveMessage, failedWriteText(failed.error, '保存失败', MSG.writeFailed));
    if (failed) return;
    state.source = id;
    page.render();
    say(el.saveMessage, MSG.saved);
  }

  function focusAfter(id) {
    const b = [...el.records.querySelectorAll('button[data-id]')].find((x) => x.dataset.id === id);
    (b ?? el.recordsTab).focus();
  }

  function open(id) {
    const record = records.find((r) => r.id === id);
    if (!record) return;
    const when = recordWhen(record);
    if (!castLesson(when, record.opts, record.tzMin)) {
      say(el.recordMessage, refusalOf(when));
      return;
    }
    applyRecord(state, record);
    el.question.value = record.question;
    el.note.value = record.note;
    page.showError('');
    say(el.saveMessage, '');
    show('chart');
  }

  async function confirmDelete(id) {
    const failed = await update((fresh) => fresh.filter((r) => r.id !== id));
    if (failed?.stage === 'read') say(el.recordMessage, MSG.unreadDelete);
    else if (failed) say(el.recordMessage, failedWriteText(failed.error, '删除失败', MSG.deleteFailed));
    if (failed) return;
    state.deleting = null;
    if (state.source === id) state.source = null;
  }

  el.records.addEventListener('click', async (e) => {
    const b = e.target.closest('button[data-action]');
    if (!b) return;
    const { action, id } = b.dataset;
    say(el.recordMessage, '');
    if (action === 'open') {
      open(id);
      if (state.view === 'chart') return;
    } else if (action === 'delete') {
      state.deleting = id;
    } else if (action === 'cancel') {
      state.deleting = null;
    } else if (action === 'confirm') {
      await confirmDelete(id);
    }
    page.render();
    focusAfter(id);
  });

  el.saveForm.addEventListener('submit', (e) => {
    e.preventDefault();
    save(false);
  });
  el.saveCopy.addEventListener('click', () => save(true));

  el.chartTab.addEventListener('click', () => show('chart', false));
  el.recordsTab.addEventListener('click', () => show('records', false));
  for (const tab of [el.chartTab, el.recordsTab]) {
    tab.addEventListener('keydown', (e) => {
      let to = null;
      if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') to = state.view === 'chart' ? 'records' : 'chart';
      else if (e.key === 'Home') to = 'chart';
      else if (e.key === 'End') to = 'records';
      if (!to) return;
      e.preventDefault();
      show(to);
    });
  }

  function reload() {
    try {
      records = readRecords(store);
    } catch {
      say(el.recordMessage, MSG.unreadSync);
      return;
    }
    state.deleting = null;
    renderList();
  }
  const writer = recordWriter({ win, key: KEY, read: readRecords, write: writeRecords });
  win.addEventListener('storage', (e) => {
    if (e.key === KEY || e.key === null) reload();
  });
  onPulled(KEY, reload);

  return { boot, render };
}
