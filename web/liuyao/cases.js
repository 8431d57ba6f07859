// The saved cases' controller: the save dialog and the case list with its
// actions. The list is read from the store each time it is drawn; a store that
// cannot be read is never written.

import { parseCivil } from './liuyao.js';
import { clip } from '../shared/clip.js';
import { escape } from './view.js';
import { KEY, read, write, normalize, newId } from './records.js';
import { civilText, placeRecord } from './state.js';
import { STORE_UNREADABLE } from './flow.js';
import { clockNow } from '../shared/calendar.js';
import { hexByLines } from '../shared/zhouyi.js';
import { onPulled } from '../shared/membership.js';
import { recordWriter } from '../shared/record-writer.js';

/** Mounts the dialog and the list; `page` holds win, el, state, say, storage, showTab and the plate. */
export function mountCases(page) {
  const { win, el, state } = page;

  function readList() {
    const store = page.storage();
    if (!store) throw new Error('浏览器存储不可用。');
    return read(store);
  }

  // Read once at start; casting works whatever the store holds.
  try {
    const store = page.storage();
    if (store) read(store);
  } catch {
    state.readError = STORE_UNREADABLE;
  }

  // The store as a write reads it: one that cannot be read says so rather
  // than the backup importer's sentence.
  function storedList(storage) {
    if (!storage) throw new Error('浏览器存储不可用。');
    try {
      return read(storage);
    } catch {
      throw new Error(STORE_UNREADABLE);
    }
  }

  // A save or deletion pressed while another is under way is made after it.
  const update = (change) => writer.update(change);

  // ---- save dialog ----
  function openSave() {
    const cur = state.current;
    if (!cur) return;
    el.saveTitle.textContent = cur.id ? '修改卦例' : '保存卦例';
    el.saveQuestion.value = cur.question;
    el.saveAt.value = cur.at ?? civilText(clockNow());
    page.say(el.saveError, '');
    el.saveDialog.showModal();
    (cur.question ? el.note : el.saveQuestion).focus();
  }

  async function save(copy) {
    const cur = state.current;
    cur.note = el.note.value;
    cur.use = el.chartUse.value;
    const at = el.saveAt.value;
    try {
      parseCivil(at);
    } catch {
      page.say(el.saveError, '时间不合，请填年月日时分。');
      return;
    }
    cur.question = el.saveQuestion.value.trim();
    cur.at = at;
    state.saving += 1;
    try {
      const inPlace = Boolean(cur.id) && !copy;
      const { savedNote, savedUse, ...fields } = cur;
      const record = normalize({ ...fields, id: inPlace ? cur.id : newId() });
      if (!record) throw new Error('卦例无效。');
      await update((list) => placeRecord(list, record, inPlace));
      state.current = { ...record, savedNote: record.note, savedUse: record.use };
      el.saveDialog.close();
      page.plate.render();
      page.showTab('records');
      page.say(el.chartMessage, '卦例已保存。');
    } catch (e) {
      page.say(el.chartMessage, `保存失败：${e.message}`);
      page.say(el.saveError, `保存失败：${e.message}`);
    } finally {
      state.saving -= 1;
    }
  }

  el.saveOpen.addEventListener('click', openSave);
  el.saveForm.addEventListener('submit', (e) => {
    e.preventDefault();
    save(false);
  });
  el.saveCopy.addEventListener('click', () => save(true));
  el.saveCancel.addEventListener('click', () => el.saveDialog.close());
  el.saveDialog.addEventListener('click', (e) => {
    if (e.target === el.saveDialog) el.saveDialog.close();
  });
  el.saveDialog.addEventListener('close', () => {
    const cur = state.current;
    if (cur) el.note.value = cur.id ? cur.savedNote : cur.note;
  });

  // ---- list ----
  function recordHtml(r) {
    // The list needs only the two hexagrams, not the whole chart.
    const hex = hexByLines(r.values.map((v) => v % 2));
    const moving = r.values.some((v) => v === 6 || v === 9);
    const changed = hexByLines(r.values.map((v) => (v === 6 ? 1 : v === 9 ? 0 : v % 2)));
    const current = state.current?.id === r.id;
    const name = r.question
      ? `<strong translate="no">${escape(r.question)}</strong>`
      : `<strong>${escape(hex.sym)}</strong>`;
    // Each item of the line stays whole: a narrow list wraps between them.
    const bits = moving ? [`${hex.sym} 之 ${changed.sym}`] : [hex.sym, '静卦'];
    bits.push(r.time.replace('T', ' '));
    if (r.use) bits.push(`用神${r.use}`);
    const whole = (text) => `<span class="record-bit">${escape(text)}</span>`;
    const actions = state.deleting === r.id
      ? '<button type="button" class="ghost" data-act="confirm">确认删除</button><button type="button" class="ghost" data-act="cancel">取消</button>'
      : '<button type="button" class="ghost" data-act="open">复盘</button><button type="button" class="ghost" data-act="edit">修改</button><button type="button" class="ghost" data-act="delete">删除</button>';
    return `<li class="record${current ? ' is-current' : ''}" data-id="${escape(r.id)}"><div>${name}<p>${bits.map(whole).join(' · ')}</p>`
      + (r.at ? `<p>事于 ${whole(r.at.replace('T', ' '))}</p>` : '')
      + (r.note ? `<p class="record-note" translate="no">${escape(clip(r.note, 140))}</p>` : '')
      + `</div><div class="record-actions">${actions}</div></li>`;
  }

  function render() {
    let list;
    try {
      list = readList();
      page.say(el.recordMessage, '');
    } catch (e) {
      page.say(el.recordMessage, state.readError || `读取卦例失败：${e.message}`);
      // The number of cases is unknown while the store cannot be read.
      el.recordCount.textContent = '—';
      el.records.innerHTML = '';
      el.recordsEmpty.hidden = true;
      return;
    }
    el.recordCount.textContent = String(list.length);
    el.recordsEmpty.hidden = list.length > 0;
    el.records.innerHTML = list.map(recordHtml).join('');
  }

  el.records.addEventListener('click', async (e) => {
    const btn = e.target.closest('button[data-act]');
    if (!btn) return;
    const id = btn.closest('li.record').dataset.id;
    try {
      const act = btn.dataset.act;
      if (act === 'confirm') {
        await update((list) => list.filter((x) => x.id !== id));
        state.deleting = null;
        render();
        page.say(el.recordMessage, '卦例已删除。');
        return;
      }
      const r = storedList(page.storage()).find((x) => x.id === id);
      if (act === 'delete') state.deleting = id;
      else if (act === 'cancel') state.deleting = null;
      else if (!r) {
        throw new Error('卦例已不存在。');
      } else if (act === 'open') {
        page.plate.start(r);
      } else if (act === 'edit') {
        if (state.current?.id !== r.id && !page.plate.start(r, { quiet: true })) return;
        openSave();
      }
      render();
    } catch (err) {
      page.say(el.recordMessage, `操作失败：${err.message}`);
    }
  });
  const writer = recordWriter({ win, key: KEY, read: storedList, write, storage: page.storage });
  win.addEventListener('storage', (e) => {
    if (e.key === null || e.key === KEY) render();
  });
  onPulled(KEY, render);

  return { render };
}
