// The saved-charts panel in one page of two: the other page writes the store
// and this page's storage event has not arrived yet. A save, an edit and a
// deletion here change only their own record in the store as it stands, and
// the list shown catches up. The page is a small stand-in document.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { attachSavedCharts } from '../../web/shared/saved-charts.js';
import { storedRecords, writeKeepingDropped } from '../../web/shared/record-store.js';
import { syncRound } from '../../web/shared/sync.js';
import { deletionNotes } from '../../web/shared/deletion-notes.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { startService } from './helpers/records-service.js';

const KEY = 'fixture.charts.v1';

// Just enough of an element for the panel: text, children, a class list, data, clicks.
class El {
  constructor(tag, id = '') {
    Object.assign(this, { tag, id, children: [], dataset: {}, attrs: {}, hidden: false, className: '', listeners: [] });
    this.classList = {
      toggle: (name, on) => {
        const names = new Set(this.className.split(' ').filter(Boolean));
        if (on) names.add(name);
        else names.delete(name);
        this.className = [...names].join(' ');
      },
      contains: (name) => this.className.split(' ').includes(name),
    };
  }

  set textContent(text) {
    this.children = [String(text)];
  }

  get textContent() {
    return this.children.map((c) => (typeof c === 'string' ? c : c.textContent)).join('');
  }

  append(...nodes) { this.children.push(...nodes); }

  replaceChildren(...nodes) { this.children = nodes; }

  setAttribute(name, value) { this.attrs[name] = String(value); }

  addEventListener(type, fn) { this.listeners.push([type, fn]); }

  focus() {}

  closest(selector) { return selector === 'button[data-action]' && this.dataset.action ? this : null; }

  contains(el) { return el === this || this.children.some((c) => c instanceof El && c.contains(el)); }

  all() { return this.children.filter((c) => c instanceof El).flatMap((c) => [c, ...c.all()]); }

  querySelectorAll(selector) { return selector === 'button[data-id]' ? this.all().filter((e) => e.dataset.id) : []; }
}

const IDS = ['savedCount', 'savedEmpty', 'savedList', 'savedMessage', 'chartFormTitle', 'newSavedChart', 'cancelSavedEdit',
  'savedName', 'saveChart'];
const GLOBALS = ['document', 'window', 'localStorage'];

// Runs `steps` with the page's globals in place and puts the process's back.
// The steps wait only on the page's own writes, which, with no IndexedDB
// here, take their turn at once; the tests of a process run one at a time,
// so nothing else in the process sees the page.
async function inPage(storage, steps, panelStore = store) {
  const els = Object.fromEntries(IDS.map((id) => [id, new El('x', id)]));
  const kept = GLOBALS.map((name) => [name, Object.getOwnPropertyDescriptor(globalThis, name)]);
  const page = {
    document: { getElementById: (id) => els[id], createElement: (tag) => new El(tag) },
    window: Object.assign(new El('window'), { localStorage: storage }),
    localStorage: storage,
  };
  for (const name of GLOBALS) Object.defineProperty(globalThis, name, { value: page[name], configurable: true, writable: true });
  try {
    await steps(mount(els, panelStore));
  } finally {
    for (const [name, descriptor] of kept) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete globalThis[name];
    }
  }
}

const normalize = (r) => (r && typeof r.id === 'string' && r.id && Number.isInteger(r.year)
  ? { id: r.id, name: typeof r.name === 'string' ? r.name : '', year: r.year } : null);
const storeAt = (key) => ({
  key,
  read: (storage) => storedRecords(storage.getItem(key), normalize),
  write: (storage, records) => writeKeepingDropped(storage, key, records, normalize, '不覆盖'),
  normalize,
  same: (a, b) => a.name === b.name && a.year === b.year,
});
const store = storeAt(KEY);

// The panel on the page's elements; the page's storage events are never delivered.
function mount(els, panelStore) {
  const panel = attachSavedCharts({ store: panelStore, describe: (r) => ({ detail: `${r.year} 年`, note: '' }) });
  // Resolves once what the click set off is through: a write here is promises only.
  const click = (action, id) => {
    const button = els.savedList.all().find((e) => e.dataset.action === action && e.dataset.id === id);
    assert.ok(button, `a ${action} button for ${id}`);
    for (const [type, fn] of els.savedList.listeners) if (type === 'click') fn({ target: button });
    return new Promise((ok) => setImmediate(ok));
  };
  const shown = () => els.savedList.children.map((li) => li.all().find((e) => e.dataset.id).dataset.id);
  const message = () => (els.savedMessage.hidden ? '' : els.savedMessage.textContent);
  return { panel, click, shown, message };
}

const A = { id: 'a', name: '甲', year: 1990 };
const B = { id: 'b', name: '乙', year: 1985 };
const OTHER = { id: 'o', name: '别页', year: 2001 };

test('a save, an edit and a deletion keep what another page wrote before its storage event arrived', async () => {
  const cases = [
    {
      what: 'a new chart',
      act: ({ panel }) => panel.commit({ name: '新', year: 2010 }),
      names: ['新', '别页', '甲', '乙'],
      said: '命盘已保存。',
    },
    {
      what: 'an edit',
      act: async ({ panel, click }) => {
        await click('edit', 'b');
        return panel.commit({ name: '乙改', year: 1985 });
      },
      names: ['别页', '甲', '乙改'],
      said: '命盘修改已保存。',
    },
    {
      what: 'a deletion',
      act: async ({ click }) => {
        await click('delete', 'a');
        await click('confirm', 'a');
      },
      names: ['别页', '乙'],
      said: '命盘已删除。',
    },
    {
      what: 'a chart replaced by id',
      act: ({ panel }) => panel.replace({ id: 'a', name: '甲改', year: 1990 }),
      names: ['别页', '甲改', '乙'],
      said: '命盘修改已保存。',
    },
  ];
  for (const { what, act, names, said } of cases) {
    const storage = memoryStorage({ [KEY]: JSON.stringify([A, B]) });
    await inPage(storage, async (here) => {
      assert.deepEqual(here.shown(), ['a', 'b'], what);
      // The other page saves; this one has not heard of it yet.
      storage.setItem(KEY, JSON.stringify([OTHER, A, B]));
      await act(here);
      const now = storage.json(KEY);
      assert.deepEqual(now.map((r) => r.name), names, what);
      assert.deepEqual(now.find((r) => r.id === 'o'), OTHER, what);
      assert.equal(here.message(), said, what);
      assert.deepEqual(here.shown(), now.map((r) => r.id), `${what}: the list shows the store`);
    });
  }
});

test('an edit of a chart another page deleted meanwhile writes nothing and ends the edit', async () => {
  const storage = memoryStorage({ [KEY]: JSON.stringify([A, B]) });
  await inPage(storage, async (here) => {
    await here.click('edit', 'b');
    storage.setItem(KEY, JSON.stringify([A]));
    assert.equal(await here.panel.commit({ name: '乙改', year: 1985 }), false);
    assert.equal(here.message(), '原命盘已不存在，请从「已存命盘」重新选择。');
    assert.deepEqual(storage.json(KEY), [A]);
    assert.deepEqual(here.shown(), ['a']);
    assert.equal(here.panel.editing(), null);
  });
});

test('the same chart saved in another page meanwhile is not stored twice', async () => {
  const storage = memoryStorage({ [KEY]: JSON.stringify([A]) });
  await inPage(storage, async (here) => {
    storage.setItem(KEY, JSON.stringify([OTHER, A]));
    const twin = await here.panel.commit({ name: OTHER.name, year: OTHER.year });
    assert.deepEqual(twin, OTHER);
    assert.equal(here.message(), '这条命盘已经保存。');
    assert.deepEqual(storage.json(KEY), [OTHER, A]);
    assert.deepEqual(here.shown(), ['o', 'a']);
  });
});

let service;
before(async () => { service = await startService(); });
after(() => service?.stop());

test('a deletion in the panel reaches the service and every other device', async () => {
  const SYNCED = 'bazi.charts.v1';
  const account = 'panel-deletion';
  const { post } = service.client(account);
  const storage = memoryStorage({ [SYNCED]: JSON.stringify([A, B]) });
  const other = memoryStorage();
  await syncRound(storage, account, post);
  await syncRound(other, account, post);
  await inPage(storage, async (here) => {
    await here.click('delete', 'a');
    await here.click('confirm', 'a');
    assert.equal(here.message(), '命盘已删除。');
  }, storeAt(SYNCED));
  assert.deepEqual(deletionNotes(storage), new Map([[SYNCED, new Set(['a'])]]));
  await syncRound(storage, account, post);
  const live = (await service.control(account, 'dump')).records.filter((r) => !r.deleted).map((r) => r.id);
  assert.deepEqual(live, ['b']);
  // The service has the deletion: its note is let go.
  assert.deepEqual(deletionNotes(storage), new Map());
  assert.deepEqual(storage.json(SYNCED), [B]);
  await syncRound(other, account, post);
  assert.deepEqual(other.json(SYNCED), [B]);
});
