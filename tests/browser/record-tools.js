// Saved records of three tools driven as a person does, for page tests of tabs
// that write the record stores at once: the Four Pillars panel, the six-line
// cases and the plum-blossom journal, each saved, renamed and deleted through
// its own form and buttons. An action answers once the tool says it is done
// (its message, the form closing, the record leaving the list), whenever that
// comes; and the tabs of a device are brought to rest with the service before
// their stores are compared.
import assert from 'node:assert/strict';
import { until } from './harness.js';
import { WAIT_LIMIT } from './chromium.js';
import { comeBack } from './account-devices.js';

// A small seeded generator, so that a failing run can be run again as it was.
export function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const pause = (ms) => new Promise((ok) => { setTimeout(ok, ms); });

export const BAZI = 'bazi.charts.v1';
export const LIUYAO = 'liuyao.records.v1';
export const MEIHUA = 'meihua.cases.v1';
export const KEYS = [BAZI, LIUYAO, MEIHUA];

// Each tool's page, what shows it is ready, and the field a person names a record by.
export const TOOLS = {
  [BAZI]: { path: 'bazi.html', ready: '#grid .zi', field: 'name' },
  [LIUYAO]: { path: 'liuyao.html', ready: '#manualLines .manual-row', field: 'question' },
  [MEIHUA]: { path: 'meihua.html', ready: '#tilesUpper .tile', field: 'name' },
};

const GATE = 'test-gate';

/**
 * Lets every page of `context` watch itself for the end of an action. Each
 * change of the page and each dialog's closing is handed to `check` at once,
 * so that an answer shown for a moment is not missed.
 */
export async function watchPages(context) {
  await context.addInitScript(([limit, gate]) => {
    // Resolves with the first value `check(changes)` gives; {ok: false, text: 'hung'} after `limit` ms.
    window.testWatch = (check) => new Promise((resolve) => {
      let done = false;
      let timer = null;
      const observer = new MutationObserver((changes) => ask(changes));
      const closed = (e) => ask([{ type: 'close', target: e.target }]);
      function finish(value) {
        if (done) return;
        done = true;
        observer.disconnect();
        document.removeEventListener('close', closed, true);
        clearTimeout(timer);
        resolve(value);
      }
      function ask(changes) {
        let value;
        try {
          value = check(changes);
        } catch (e) {
          value = { ok: false, text: String(e) };
        }
        if (value !== undefined) finish(value);
      }
      observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
      document.addEventListener('close', closed, true);
      timer = setTimeout(() => finish({ ok: false, text: 'hung' }), limit);
    });
    // What `el` says once something wrote to it since the watch began, judged by `verdict(text, el)`.
    window.testSaid = (el, verdict) => {
      let touched = false;
      return window.testWatch((changes) => {
        if (changes.some((c) => c.target === el || el.contains(c.target))) touched = true;
        return touched ? verdict(el.textContent, el) : undefined;
      });
    };
    // The id of the record named `name` in this tab's copy of store `key`.
    window.testIdOf = (key, field, name) => {
      let list;
      try {
        list = JSON.parse(localStorage.getItem(key) ?? '[]');
      } catch {
        return null;
      }
      if (!Array.isArray(list)) list = Array.isArray(list?.records) ? list.records : [];
      return list.find((r) => r && r[field] === name)?.id ?? null;
    };
    // Blocks this tab (its copy of the storage too) until the test lets the request through.
    window.testGate = () => {
      const x = new XMLHttpRequest();
      x.open('GET', gate, false);
      x.send();
    };
  }, [WAIT_LIMIT, GATE]);
}

/** A tab of the device `dev` on the tool of store `key`, ready; its page errors go to `page.errors`. */
export async function openTool(dev, url, key) {
  const page = await dev.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  page.on('dialog', (d) => d.accept());
  await page.goto(`${url}${TOOLS[key].path}`);
  await page.waitForSelector(TOOLS[key].ready, { state: 'attached' });
  return page;
}

/**
 * Holds `page` still at the start of its next action given {gate: true}:
 * `reached` resolves once the tab waits there, its copy of the storage as it
 * was; `release()` lets it go on.
 */
export async function holdTab(page, url) {
  let reached;
  let release;
  const hold = {
    reached: new Promise((ok) => { reached = ok; }),
    release: () => release(),
  };
  const released = new Promise((ok) => { release = ok; });
  await page.route(`${url}${GATE}`, async (route) => {
    reached();
    await released;
    await route.fulfill({ status: 200, contentType: 'text/plain', body: 'go' });
  }, { times: 1 });
  return hold;
}

// ---- the Four Pillars panel ----

const baziSave = (page, name, gate) => page.evaluate(([n, g, key]) => {
  if (g) window.testGate();
  const msg = document.getElementById('savedMessage');
  document.getElementById('newSavedChart').click();
  document.getElementById('savedName').value = n;
  const done = window.testSaid(msg, (text, el) => {
    if (text === '命盘已保存。') return { ok: true, text, id: window.testIdOf(key, 'name', n) };
    if (el.classList.contains('is-bad') || text === '这条命盘已经保存。') return { ok: false, text };
    return undefined;
  });
  document.getElementById('saveChart').click();
  return done;
}, [name, gate, BAZI]);

const baziRename = (page, id, name) => page.evaluate(([rid, n]) => {
  const msg = document.getElementById('savedMessage');
  const button = (action) => [...document.querySelectorAll(`#savedList button[data-action="${action}"]`)].find((b) => b.dataset.id === rid);
  const edit = button('edit');
  if (!edit) return { ok: false, text: 'not listed' };
  edit.click();
  document.getElementById('savedName').value = n;
  const done = window.testSaid(msg, (text, el) => {
    if (text === '命盘修改已保存。') return { ok: true, text };
    if (el.classList.contains('is-bad')) return { ok: false, text };
    return undefined;
  });
  document.getElementById('saveChart').click();
  return done;
}, [id, name]);

const baziDelete = (page, id) => page.evaluate((rid) => {
  const msg = document.getElementById('savedMessage');
  const button = (action) => [...document.querySelectorAll(`#savedList button[data-action="${action}"]`)].find((b) => b.dataset.id === rid);
  const remove = button('delete');
  if (!remove) return { ok: false, text: 'not listed' };
  remove.click();
  const confirm = button('confirm');
  if (!confirm) return { ok: false, text: 'no confirm button' };
  const done = window.testSaid(msg, (text, el) => {
    if (text === '命盘已删除。') return { ok: true, text };
    if (el.classList.contains('is-bad')) return { ok: false, text };
    return undefined;
  });
  confirm.click();
  return done;
}, id);

// ---- the six-line cases ----

// A chart on the plate, cast from six lines by the form, when there is none yet.
async function liuyaoChart(page) {
  const cast = await page.evaluate(() => {
    if (!document.getElementById('saveOpen').hidden) return false;
    [7, 8, 9, 6, 6, 7].forEach((v, i) => document.getElementById(`choice${i}-${v}`).click());
    return true;
  });
  if (cast) await page.waitForFunction(() => !document.getElementById('saveOpen').hidden);
}

async function liuyaoSave(page, name, gate) {
  await liuyaoChart(page);
  return page.evaluate(([n, g, key]) => {
    if (g) window.testGate();
    document.getElementById('saveOpen').click();
    document.getElementById('saveQuestion').value = n;
    // A case on the plate that is saved already is kept: the new one is a copy.
    const copy = document.getElementById('saveCopy');
    const done = window.testSaid(document.getElementById('chartMessage'), (text) => {
      if (text === '卦例已保存。') return { ok: true, text, id: window.testIdOf(key, 'question', n) };
      if (/失败/.test(text)) return { ok: false, text };
      return undefined;
    });
    (copy.hidden ? document.getElementById('save') : copy).click();
    return done;
  }, [name, gate, LIUYAO]);
}

const liuyaoRename = (page, id, name) => page.evaluate(([rid, n]) => {
  const item = [...document.querySelectorAll('#records li.record')].find((li) => li.dataset.id === rid);
  if (!item) return { ok: false, text: 'not listed' };
  item.querySelector('button[data-act="edit"]').click();
  if (!document.getElementById('saveDialog').open) return { ok: false, text: 'no form' };
  document.getElementById('saveQuestion').value = n;
  const done = window.testSaid(document.getElementById('chartMessage'), (text) => (
    text === '卦例已保存。' ? { ok: true, text } : /失败/.test(text) ? { ok: false, text } : undefined));
  document.getElementById('save').click();
  return done;
}, [id, name]);

const liuyaoDelete = (page, id) => page.evaluate((rid) => {
  const item = () => [...document.querySelectorAll('#records li.record')].find((li) => li.dataset.id === rid);
  const remove = item()?.querySelector('button[data-act="delete"]');
  if (!remove) return { ok: false, text: 'not listed' };
  remove.click();
  const confirm = item()?.querySelector('button[data-act="confirm"]');
  if (!confirm) return { ok: false, text: 'no confirm button' };
  const done = window.testSaid(document.getElementById('recordMessage'), (text) => (
    text === '卦例已删除。' ? { ok: true, text } : /失败/.test(text) ? { ok: false, text } : undefined));
  confirm.click();
  return done;
}, id);

// ---- the plum-blossom journal ----

// Eight trigrams in the tiles' order; a save casts a pair of them first.
const TRIGRAMS = ['qian', 'dui', 'li', 'zhen', 'xun', 'kan', 'gen', 'kun'];
let pairs = 0;

async function meihuaSave(page, name, gate) {
  const n = pairs++;
  await page.evaluate(([upper, lower]) => {
    document.getElementById('tabXiang').click();
    document.querySelector(`#tilesUpper .tile[data-id="${upper}"]`).click();
    document.querySelector(`#tilesLower .tile[data-id="${lower}"]`).click();
  }, [TRIGRAMS[n % 8], TRIGRAMS[(n >> 3) % 8]]);
  await page.waitForFunction(() => !document.getElementById('caseSave').hidden);
  return page.evaluate(([nm, g, key]) => {
    if (g) window.testGate();
    const dialog = document.getElementById('caseDialog');
    const error = document.getElementById('caseFormError');
    document.getElementById('caseSave').click();
    document.getElementById('caseName').value = nm;
    const done = window.testWatch((changes) => {
      if (changes.some((c) => c.type === 'close' && c.target === dialog)) return { ok: true, id: window.testIdOf(key, 'name', nm) };
      if (error.textContent) return { ok: false, text: error.textContent };
      return undefined;
    });
    dialog.querySelector('.case-form__ok').click();
    return done;
  }, [name, gate, MEIHUA]);
}

// The journal's own tab, whose list shows what the store holds.
const journalButton = (page, id, action) => page.evaluate(([rid, act]) => {
  if (document.getElementById('tabLi').getAttribute('aria-selected') !== 'true') document.getElementById('tabLi').click();
  return [...document.querySelectorAll(`#cases [data-action="${act}"]`)].some((b) => b.dataset.id === rid);
}, [id, action]);

async function meihuaRename(page, id, name) {
  if (!(await journalButton(page, id, 'edit'))) return { ok: false, text: 'not listed' };
  return page.evaluate(([rid, nm]) => {
    const dialog = document.getElementById('caseDialog');
    const error = document.getElementById('caseFormError');
    [...document.querySelectorAll('#cases [data-action="edit"]')].find((b) => b.dataset.id === rid).click();
    if (!dialog.open) return { ok: false, text: 'no form' };
    document.getElementById('caseName').value = nm;
    const done = window.testWatch((changes) => {
      if (changes.some((c) => c.type === 'close' && c.target === dialog)) return { ok: true };
      if (error.textContent) return { ok: false, text: error.textContent };
      return undefined;
    });
    dialog.querySelector('.case-form__ok').click();
    return done;
  }, [id, name]);
}

async function meihuaDelete(page, id) {
  if (!(await journalButton(page, id, 'delete'))) return { ok: false, text: 'not listed' };
  return page.evaluate((rid) => {
    const buttons = (act) => [...document.querySelectorAll(`#cases [data-action="${act}"]`)].filter((b) => b.dataset.id === rid);
    const msg = document.getElementById('caseMsg');
    buttons('delete')[0].click();
    const confirm = buttons('confirm')[0];
    if (!confirm) return { ok: false, text: 'no confirm button' };
    const done = window.testWatch(() => {
      if (buttons('confirm').length === 0 && buttons('delete').length === 0) return { ok: true };
      if (msg.classList.contains('is-bad') && msg.textContent) return { ok: false, text: msg.textContent };
      return undefined;
    });
    confirm.click();
    return done;
  }, id);
}

const DRIVERS = {
  [BAZI]: { save: baziSave, rename: baziRename, remove: baziDelete },
  [LIUYAO]: { save: liuyaoSave, rename: liuyaoRename, remove: liuyaoDelete },
  [MEIHUA]: { save: meihuaSave, rename: meihuaRename, remove: meihuaDelete },
};

/**
 * Saves a new record named `name` through the tool's form; {ok, id, text}
 * once the tool answers. With `gate` the tab first waits at its hold (see
 * holdTab), then saves from its copy of the storage as it was.
 */
export const toolSave = (page, key, name, { gate = false } = {}) => DRIVERS[key].save(page, name, gate);
/** Renames record `id` through the tool's edit form; {ok, text}. */
export const toolRename = (page, key, id, name) => DRIVERS[key].rename(page, id, name);
/** Deletes record `id` through the tool's delete and confirm buttons; {ok, text}. */
export const toolDelete = (page, key, id) => DRIVERS[key].remove(page, id);

/**
 * The api/… requests of `context` under way: `open()` counts those of pages
 * still open, made by the document each page shows. A request cut off by its
 * page's reload is never reported as failed, and the document being left goes
 * on running until the next one commits: what it asks for meanwhile (the
 * next piece of a round under way, say) is never counted, and what it asked
 * for before is let go once the next document shows.
 */
export function trackRequests(context) {
  const under = new Map(); // request → when it was made
  const leaving = new WeakSet(); // pages whose next document is asked for and not yet shown
  const pageOf = (r) => {
    try {
      return r.frame().page();
    } catch {
      return null;
    }
  };
  const watch = (page) => page.on('framenavigated', (frame) => {
    if (frame !== page.mainFrame() || !leaving.delete(page)) return;
    for (const r of under.keys()) if (pageOf(r) === page) under.delete(r);
  });
  context.pages().forEach(watch);
  context.on('page', watch);
  context.on('request', (r) => {
    const page = pageOf(r);
    if (!page) return;
    // Only loading another document asks the network for the page itself.
    if (r.isNavigationRequest() && r.frame() === page.mainFrame()) leaving.add(page);
    else if (!leaving.has(page) && new URL(r.url()).pathname.startsWith('/api/')) under.set(r, Date.now());
  });
  context.on('requestfinished', (r) => under.delete(r));
  context.on('requestfailed', (r) => under.delete(r));
  const live = () => [...under].filter(([r]) => !(pageOf(r)?.isClosed() ?? true));
  return {
    open: () => live().length,
    // What is under way, for a failure to tell.
    told: () => live().map(([r, at]) => `${r.method()} ${new URL(r.url()).pathname} for ${Date.now() - at} ms`).join(', '),
  };
}

const listOf = (text) => {
  let v;
  try {
    v = JSON.parse(text ?? '[]');
  } catch {
    return [];
  }
  return Array.isArray(v) ? v : Array.isArray(v?.records) ? v.records : [];
};
// A store as [id, name] pairs sorted by id.
const pairsOf = (key, list) => list.filter((r) => r && typeof r.id === 'string')
  .map((r) => [r.id, r[TOOLS[key].field] ?? null]).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));

/**
 * What each page's copy of the stores and the service hold, as [id, name]
 * pairs a store; `all` lists every record of the service, deleted ones too,
 * and `left` what the pages' sync still has to send.
 */
export async function storesNow(env, account, pages) {
  const tabs = [];
  let left = 0;
  for (const page of pages) {
    const { texts, unsent } = await page.evaluate(async ([keys, owner]) => ({
      texts: keys.map((k) => localStorage.getItem(k)),
      unsent: (await import('./shared/sync.js')).unsynced(localStorage, owner),
    }), [KEYS, account]);
    tabs.push(Object.fromEntries(KEYS.map((k, i) => [k, pairsOf(k, listOf(texts[i]))])));
    left += unsent;
  }
  const dump = await env.control('/__records', { account, op: 'dump' });
  const service = Object.fromEntries(KEYS.map((k) => [k, pairsOf(k, dump.records
    .filter((r) => r.store === k && !r.deleted).map((r) => JSON.parse(r.data)))]));
  return { tabs, service, all: dump.records.map((r) => `${r.store}/${r.id}`), version: dump.version, left };
}

/**
 * Resolves once no page of the device of `page` has a request under way and,
 * with `locks`, none holds the sync's lock nor waits for a lock.
 */
export async function atRest(page, requests, { locks = true } = {}) {
  try {
    await until(async () => requests.open() === 0
      && (!locks || await page.evaluate(async () => {
        const { SYNC_LOCK } = await import('./shared/account-sync.js');
        const { held, pending } = await navigator.locks.query();
        return pending.length === 0 && !held.some((l) => l.name === SYNC_LOCK);
      })), 'the tabs at rest');
  } catch (error) {
    assert.fail(`${error.message}; under way: ${requests.told() || 'nothing'}`);
  }
}

/**
 * Brings `pages` (one device's tabs, signed in to `account`) to rest: they are
 * asked to sync until they are at rest (atRest), nothing waits to be sent,
 * every page's stores agree with the service and that stays so for one more
 * round. Gives the stores as then, with `settled` false when they never came
 * to rest in `tries` rounds.
 */
export async function settle(env, account, pages, requests, { locks, tries = 60 } = {}) {
  let last = null;
  let now = null;
  for (let n = 0; n < tries; n++) {
    for (const page of pages) await comeBack(page);
    await new Promise((ok) => { setTimeout(ok, 300); });
    await atRest(pages[0], requests, { locks });
    now = await storesNow(env, account, pages);
    const service = JSON.stringify(now.service);
    const text = JSON.stringify([now.tabs, now.service, now.version]);
    if (now.left === 0 && now.tabs.every((t) => JSON.stringify(t) === service) && text === last) return { ...now, settled: true };
    last = text;
  }
  return { ...now, settled: false };
}

/**
 * Ends the sign-in of the device `dev` on the service, as a logout on another
 * device or an expiry does; the device learns it only from its next request.
 */
export async function endSignIn(env, dev) {
  const reply = await env.toService({
    method: 'POST', path: '/api/auth/logout', body: '{}',
    headers: { 'Content-Type': 'application/json', Cookie: `sid=${dev.jar.get('sid')}` },
  });
  if (reply?.status !== 200) throw new Error(`logout: ${reply?.status}`);
}
