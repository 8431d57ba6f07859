// The saved-charts panel shared by the charting pages: one card per record
// with cast, edit and delete, and one form for adding and editing. It knows
// nothing of a tool's fields: the page brings a store and a describer.
//
// Stored records are never lost. A save, an edit or a deletion changes only
// its one record in the store as the page's record writer reads it in the
// write's turn: the list shown may lag behind a write of another tab whose
// storage event has not arrived. When the store cannot be read nothing is
// written and the stored text stays as it was.

import { onPulled } from './membership.js';
import { failedWriteText } from './local-store.js';
import { NO_NAME, showRecordName } from './record-name.js';
import { recordWriter } from './record-writer.js';

const WRITE_FAILED = '保存失败，浏览器无法写入本地数据。原记录未改动，请允许站点存储后重试。';
const DELETE_FAILED = '删除失败，浏览器无法写入本地数据。原记录未改动，请允许站点存储后重试。';
// The store reads but is damaged (not JSON, or not a list of records).
const UNREAD_REFUSED =
  '已存命盘的资料已损坏（不是一份命盘列表），读不出来；为免覆盖，原资料不动，暂不写入。'
  + '请刷新页面后重试；仍不行时，清除本站的网站数据即可再存（本站存在这台设备上的其他记录也会一并清除）。';
const INVALID = '请填写有效的命盘资料。';
const GONE = '原命盘已不存在，请从「已存命盘」重新选择。';

// A change that refuses to write, and what the panel says instead.
class Refusal extends Error {
  constructor(said, bad = true) {
    super(said);
    this.bad = bad;
  }
}

function newId() {
  try {
    if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  } catch {
    // Falls through to the time-based id.
  }
  return `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

/** Wires the panel into the page once; returns its handle. */
export function attachSavedCharts({
  store,
  describe,
  applyRecord = () => {},
  editRecord = () => {},
  newRecord = () => {},
  closeForm = () => {},
  formatCount = (n) => String(n),
  readFail = '无法读取已存命盘；仍可排盘。',
}) {
  const $ = (id) => document.getElementById(id);
  const countEl = $('savedCount');
  const emptyEl = $('savedEmpty');
  const listEl = $('savedList');
  const messageEl = $('savedMessage');
  const titleEl = $('chartFormTitle');
  const newBtn = $('newSavedChart');
  const cancelBtn = $('cancelSavedEdit');
  const nameEl = $('savedName');
  const saveBtn = $('saveChart');

  let records = [];
  // Whether `records` came from a successful read (or our own write after one).
  let readable = false;
  // Whether the last read failed because the browser refuses the storage
  // itself (a private window, site data blocked): refreshing cannot help then.
  let refused = false;
  let editingId = null;
  let pendingId = null;

  const byId = (id) => records.find((r) => r.id === id) ?? null;
  const nameOf = (r) => (typeof r.name === 'string' && r.name ? r.name : '');

  function say(message, bad = false) {
    messageEl.textContent = message || '';
    messageEl.hidden = !message;
    messageEl.classList.toggle('is-bad', Boolean(message) && bad);
  }

  function storageRefuses() {
    try {
      localStorage.getItem(store.key);
      return false;
    } catch {
      return true;
    }
  }

  // The store's records; on a throw notes whether the storage itself refused.
  function readStore() {
    try {
      const list = store.read(localStorage);
      refused = false;
      return list;
    } catch (e) {
      refused = storageRefuses();
      throw e;
    }
  }

  // Stores `change(list)` of the store as the write reads it and says
  // `message`; gives the list as stored, or null once the failure is said
  // (`unread` when the store cannot be read, `act` and `usual` those of a
  // refused write). A write asked for while another is under way is made
  // after it, from the store as that one left it, and says its own message.
  async function write(change, message, { unread = [WRITE_FAILED, UNREAD_REFUSED], act = '保存失败', usual = WRITE_FAILED } = {}) {
    let seen = null;
    try {
      const after = await writer.update((list) => {
        seen = list;
        return change(list);
      });
      adopt(after);
      say(message);
      return after;
    } catch (e) {
      if (seen === null) {
        readable = false;
        refused = storageRefuses();
        say(refused ? unread[0] : unread[1], true);
      } else if (e instanceof Refusal) {
        take(seen);
        say(e.message, e.bad);
      } else {
        say(failedWriteText(e, act, usual), true);
      }
      return null;
    }
  }

  function nameNode(tag, record) {
    const el = document.createElement(tag);
    showRecordName(el, nameOf(record));
    return el;
  }

  function drawTitle() {
    const editing = byId(editingId);
    if (!editing) {
      titleEl.textContent = '新增命盘';
      return;
    }
    titleEl.replaceChildren('修改：', nameNode('span', editing));
  }

  function actionButton(record, action, text, note) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = action === 'cast' ? 'ghost saved-cast' : 'ghost';
    b.dataset.action = action;
    b.dataset.id = record.id;
    b.textContent = text;
    b.setAttribute('aria-label', [text, nameOf(record) || NO_NAME, note].filter(Boolean).join(' '));
    return b;
  }

  function card(record) {
    const { detail = '', note = '' } = describe(record) ?? {};
    const li = document.createElement('li');
    li.className = record.id === editingId ? 'saved-item is-editing' : 'saved-item';

    const info = document.createElement('div');
    info.className = 'saved-info';
    const detailEl = document.createElement('span');
    detailEl.textContent = detail;
    const noteEl = document.createElement('small');
    noteEl.textContent = note;
    info.append(nameNode('strong', record), detailEl, noteEl);

    const actions = document.createElement('div');
    actions.className = 'saved-actions';
    const buttons =
      record.id === pendingId
        ? [['confirm', '确认删除'], ['cancel', '取消']]
        : [['cast', '排盘'], ['edit', '修改'], ['delete', '删除']];
    for (const [action, text] of buttons) actions.append(actionButton(record, action, text, note));

    li.append(info, actions);
    return li;
  }

  function draw() {
    countEl.textContent = formatCount(records.length);
    emptyEl.hidden = records.length > 0;
    newBtn.textContent = '＋ 新增命盘';
    saveBtn.textContent = '确认保存';
    drawTitle();
    listEl.replaceChildren(...records.map(card));
  }

  function focusAfter(id) {
    const own = [...listEl.querySelectorAll('button[data-id]')].find((b) => b.dataset.id === id);
    (own ?? newBtn).focus({ preventScroll: true });
  }

  // Takes a fresh read as the list shown; the edit ends when its record is gone.
  function adopt(fresh) {
    records = fresh;
    readable = true;
    if (!byId(editingId)) editingId = null;
  }

  function reload() {
    let fresh;
    try {
      fresh = readStore();
    } catch {
      readable = false;
      say(refused ? '无法同步已存命盘，请允许站点存储后重试。' : '无法同步已存命盘，请刷新后重试。', true);
      return;
    }
    adopt(fresh);
    pendingId = null;
    draw();
  }

  // The list a refused write read becomes the list shown; one that differs
  // from the list shown is a reload that had not come yet.
  function take(fresh) {
    const stale = !readable || JSON.stringify(fresh) !== JSON.stringify(records);
    adopt(fresh);
    if (!stale) return;
    pendingId = null;
    draw();
  }

  async function remove(id) {
    const after = await write((list) => list.filter((r) => r.id !== id), '命盘已删除。', {
      unread: [DELETE_FAILED, UNREAD_REFUSED], act: '删除失败', usual: DELETE_FAILED,
    });
    if (after) {
      if (editingId === id) editingId = null;
      pendingId = null;
    }
    draw();
    focusAfter(id);
  }

  listEl.addEventListener('click', (e) => {
    const button = e.target.closest?.('button[data-action]');
    if (!button || !listEl.contains(button)) return;
    const record = byId(button.dataset.id);
    if (!record) return;
    const { action } = button.dataset;
    switch (action) {
      case 'delete':
        pendingId = record.id;
        break;
      case 'cancel':
        pendingId = null;
        break;
      case 'confirm':
        remove(record.id);
        return;
      case 'edit':
        editingId = record.id;
        pendingId = null;
        editRecord(record);
        say('');
        break;
      case 'cast':
        editingId = null;
        pendingId = null;
        applyRecord(record);
        break;
      default:
        return;
    }
    draw();
    if (action === 'edit') nameEl.focus();
    else if (action === 'delete' || action === 'cancel') focusAfter(record.id);
  });

  newBtn.addEventListener('click', () => {
    editingId = null;
    pendingId = null;
    draw();
    say('');
    newRecord();
  });

  cancelBtn.addEventListener('click', () => {
    const wasEditing = editingId !== null;
    editingId = null;
    draw();
    closeForm();
    say(wasEditing ? '已取消修改，原命盘未改动。' : '');
  });

  const writer = recordWriter({ win: window, key: store.key, read: store.read, write: store.write });
  window.addEventListener('storage', (e) => {
    if (e.key === store.key || e.key === null) reload();
  });
  onPulled(store.key, reload);

  try {
    records = readStore();
    readable = true;
  } catch {
    say(readFail, true);
  }
  draw();

  return {
    say,

    clearEdit() {
      editingId = null;
      pendingId = null;
      draw();
    },

    editing() {
      return byId(editingId);
    },

    /**
     * Writes the list shown, with the stored records it lacks after it;
     * whether it was written. The savers below give the record saved (or the
     * one already stored), or false. Each composes its record at the call;
     * one called while a write is under way is made after it.
     */
    async persistAll(message) {
      const shown = records.slice();
      const after = await write((list) => {
        const ids = new Set(shown.map((r) => r.id));
        return [...shown, ...list.filter((r) => !ids.has(r.id))];
      }, message);
      if (!after) return false;
      draw();
      return true;
    },

    async replace(given) {
      const record = store.normalize(given);
      if (!record) {
        say(INVALID, true);
        return false;
      }
      const after = await write((list) => {
        if (!list.some((r) => r.id === record.id)) throw new Refusal(GONE);
        return list.map((r) => (r.id === record.id ? record : r));
      }, '命盘修改已保存。', { unread: ['无法读取原命盘，请允许站点存储后重试。', '无法读取原命盘，请刷新后重试。'] });
      if (!after) return false;
      draw();
      return record;
    },

    async commit(fields) {
      const { id: givenId, ...rest } = fields ?? {};
      const editId = editingId;
      const record = store.normalize({ id: givenId ?? editId ?? newId(), ...rest });
      if (!record) {
        say(INVALID, true);
        return false;
      }
      let twin = null;
      const after = await write((list) => {
        if (editId !== null) {
          if (!list.some((r) => r.id === editId)) throw new Refusal(GONE);
          return list.map((r) => (r.id === editId ? record : r));
        }
        twin = list.find((r) => store.same(r, record)) ?? null;
        if (twin) throw new Refusal('这条命盘已经保存。', false);
        return [record, ...list];
      }, editId !== null ? '命盘修改已保存。' : '命盘已保存。');
      if (!after) return twin ?? false;
      editingId = null;
      pendingId = null;
      draw();
      return record;
    },
  };
}
