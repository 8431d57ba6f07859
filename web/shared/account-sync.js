// The account client's sync driver: when record exchanges run and how many,
// the device keys of an end-to-end encrypted account, the status line, and
// signing out without losing or misplacing a saved record.
import { CACHE_KEY, CIPHER_ASKED_KEY, cipherAskDue, markCipherAsked, readCache } from './account.js';
import { openRecord, sealRecord } from './e2e.js';
import { dropKeys, loadKeys, saveKeys } from './e2e-keys.js';
import { onSaved, recordsPulled } from './membership.js';
import {
  RECORD_KEYS, RECORD_LABELS, clearLocal, emptyShadow, heldBack, leftOutText, newTurn, shadowHead, shadowMark, snapshot,
  storedShadow, syncRound, unsynced,
} from './sync.js';
import { ASIDE_KEY, asideCounts, dropAside, setAside, settleOwner } from './records-aside.js';
import { inTurn } from './write-turns.js';

export const SYNC_MS = 60000;
export const SAVED_DELAY_MS = 800;
export const MAX_ROUNDS = 50;
// Account refreshes one run may make for a reply whose mode differs from the account's.
export const MODE_REFRESHES = 3;
// The Web Lock under which the pages of one origin move records: one round,
// or one logout, at a time.
export const SYNC_LOCK = 'vesmire.records';
// Moved by a page that unlocked or forgot the device keys: they belong to the
// device, kept in IndexedDB, which tells no other page; this key's storage
// event does, and each page looks its keys up again.
export const KEYS_TURN_KEY = 'account.keysTurn';

// Where a browser has no Web Locks, the page that moves records holds a lease
// under this key, {holder, until}, and renews it while its job runs: one
// whose page closed or died meanwhile ends by itself soon after. Others look
// again after a moment.
export const LEASE_KEY = 'sync.lease.v1';
const LEASE_MS = 30000;
const LEASE_RENEW_MS = 2500;
const LEASE_WAIT_MS = 250;

// The stored lease as it reads; null when there is none or it does not read.
function readLease(storage) {
  try {
    return JSON.parse(storage.getItem(LEASE_KEY) ?? 'null');
  } catch {
    return null;
  }
}

// Takes the lease for `holder` unless another page holds it; whether it did.
function takeLease(storage, holder, now) {
  const lease = readLease(storage);
  const held = lease !== null && typeof lease === 'object' && lease.holder !== holder
    && Number.isFinite(lease.until) && lease.until > now && lease.until <= now + LEASE_MS;
  if (held) return false;
  try {
    storage.setItem(LEASE_KEY, JSON.stringify({ holder, until: now + LEASE_MS }));
  } catch {
    // a full storage: the job goes on without it rather than wait for ever
  }
  return true;
}

function dropLease(storage, holder) {
  if (readLease(storage)?.holder !== holder) return;
  try {
    storage.removeItem(LEASE_KEY);
  } catch {
    // a lease left behind ends by itself
  }
}

const LOGOUT_REFUSED = '还有存档没传上服务器，联网后再退出，免得丢失。';
const WAITING = '存档还没与服务器对齐，联网后自动同步。';
const MODE_UNCLEAR = '服务器对存档是否端到端加密前后说法不一，请稍后再试。';

/** "八字命盘 2 条、梅花卦例 1 条": what a list of unsent records holds, store by store. */
export function lossText(counts) {
  return RECORD_KEYS.filter((k) => counts[k] > 0).map((k) => `${RECORD_LABELS[k]} ${counts[k]} 条`).join('、');
}

// Local records per store that the shadow of `owner` does not hold as they stand.
function unsentByStore(storage, owner) {
  const snap = snapshot(storage);
  const shadow = storedShadow(storage);
  const items = shadow && shadow.owner === owner ? shadow.items : emptyShadow(owner).items;
  const counts = {};
  for (const key of RECORD_KEYS) {
    const known = items[key] ?? {};
    counts[key] = snap[key] ? [...snap[key].map].filter(([id, json]) => !Array.isArray(known[id]) || known[id][1] !== json).length : 0;
  }
  return counts;
}

export function mountSync(ctx) {
  const { win, doc, dialog } = ctx;
  let syncing = null;
  let syncTimer = null;
  let syncError = '';
  // The last run of this page ended without the service's answer.
  let lastRunOffline = false;
  let deviceKeys = null;
  // Counts unlocks and forgets: a key lookup or lock check that began before
  // one must not write what it found over what that one set.
  let keysTurn = 0;
  let lockState = 'none';
  let lastOwner = ctx.cache.account?.id ?? null;
  // A question about records that would be lost or misplaced: {reason, count, detail, owner}.
  let dropAsk = null;

  const accountId = () => ctx.cache.account?.id ?? null;
  // Another page signed out or in: the sign-in cookie is shared, so this page
  // learns the account anew before it moves any record.
  const accountMoved = () => {
    const stored = readCache(ctx.load(CACHE_KEY));
    return Boolean(stored) && (stored.account?.id ?? null) !== accountId();
  };
  // Runs `job` while no other page of the origin moves records: under the Web
  // Lock, or where a browser has none, under a lease taken in the pages'
  // turn. When the lock is refused it runs at once: a round still drops an
  // answer that came too late.
  const exclusive = async (job) => {
    let locks = null;
    try {
      locks = win.navigator?.locks ?? null;
    } catch {
      locks = null;
    }
    if (!locks) return leased(job);
    let ran = false;
    try {
      return await locks.request(SYNC_LOCK, () => {
        ran = true;
        return job();
      });
    } catch (error) {
      if (ran) throw error;
      return job();
    }
  };
  // This page's name for the lease.
  const holder = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  const sleep = (ms) => new Promise((ok) => { win.setTimeout(ok, ms); });
  // A page that closes while it holds the lease lets it go, so the others
  // need not wait it out; a take still waiting for its turn, which the page
  // makes as it goes, takes nothing until the page shows again.
  let away = false;
  win.addEventListener?.('pagehide', () => {
    away = true;
    if (ctx.storage) dropLease(ctx.storage, holder);
  });
  win.addEventListener?.('pageshow', () => {
    away = false;
  });
  async function leased(job) {
    const storage = ctx.storage;
    if (!storage) return job();
    while (!(await turn(() => !away && takeLease(storage, holder, Date.now())))) await sleep(LEASE_WAIT_MS);
    // Renewed as a new take, at once rather than in a turn, which may queue
    // behind the other pages' looks for longer than the lease lasts: a page
    // late to renew gets it back only where no other page took it meanwhile.
    let renew = null;
    const renewLater = () => {
      renew = win.setTimeout(() => {
        takeLease(storage, holder, Date.now());
        renewLater();
      }, LEASE_RENEW_MS);
    };
    renewLater();
    try {
      return await job();
    } finally {
      win.clearTimeout(renew);
      await turn(() => dropLease(storage, holder)).catch(() => {});
    }
  }
  // A job that reads and writes the records, run once this page's copy of the
  // storage shows the last write of any page.
  const turn = (job) => inTurn(win, ctx.storage, job);
  const mode = () => ctx.cache.records?.mode ?? 'server';
  const material = () => ctx.cache.records?.e2e ?? null;
  const idb = () => {
    try {
      return win.indexedDB;
    } catch {
      return undefined;
    }
  };

  async function deviceKey() {
    const id = accountId();
    const m = material();
    if (!id || !m) return null;
    if (!deviceKeys || deviceKeys.owner !== id) {
      const turn = keysTurn;
      const stored = await loadKeys(id, idb());
      if (accountId() !== id) return null;
      if (turn === keysTurn) deviceKeys = { owner: id, ...(stored ?? {}) };
      if (deviceKeys?.owner !== id) return null;
    }
    return deviceKeys.enc && deviceKeys.check === m.check ? deviceKeys : null;
  }

  async function refreshLock() {
    const turn = keysTurn;
    let next = 'none';
    if (ctx.signedIn() && material()) next = (await deviceKey()) ? 'open' : 'locked';
    if (turn !== keysTurn) return;
    const before = lockState;
    lockState = next;
    if (before !== lockState) updateLines();
  }

  async function remember(keys, check) {
    const id = accountId();
    keysTurn += 1;
    deviceKeys = { owner: id, enc: keys.enc, mac: keys.mac, check };
    try {
      await saveKeys(id, { enc: keys.enc, mac: keys.mac, check }, idb());
      keysMoved();
    } catch {
      // kept in memory until the page closes
    }
    await refreshLock();
  }

  async function forget() {
    keysTurn += 1;
    deviceKeys = null;
    lockState = 'none';
    await dropKeys(idb());
    keysMoved();
  }

  // Tells the other pages, once the key store holds what this one did.
  function keysMoved() {
    ctx.save(KEYS_TURN_KEY, `${Date.now()}-${Math.random().toString(36).slice(2)}`);
  }

  // Another page unlocked or forgot the keys: this one looks them up again,
  // and sends at once what waited for an unlock.
  async function followKeys() {
    keysTurn += 1;
    deviceKeys = null;
    const before = lockState;
    await refreshLock();
    if (before !== 'open' && lockState === 'open' && ctx.signedIn()) syncSoon(0);
  }

  async function codec() {
    const m = mode();
    const keys = await deviceKey();
    if (!keys) return { mode: m };
    const id = accountId();
    return {
      mode: m,
      seal: (store, rid, json) => sealRecord(keys, id, store, rid, json),
      open: (store, rid, sealed) => openRecord(keys, id, store, rid, sealed),
    };
  }

  function syncSoon(delay) {
    win.clearTimeout(syncTimer);
    syncTimer = win.setTimeout(() => {
      syncTimer = null;
      syncNow().catch(() => {});
    }, delay);
  }

  // A run asks for the account and goes on with what it brings; the run
  // started by that refresh would only repeat this one, and against a service
  // whose api/me and sync replies disagree it would start the next forever.
  let refreshingInRun = false;
  async function refreshInRun() {
    refreshingInRun = true;
    try {
      await ctx.refreshMe();
    } finally {
      refreshingInRun = false;
    }
  }

  // The device copy becomes the signed-in account's; open tools re-read what moved.
  function settle() {
    if (!ctx.storage) return;
    const changed = settleOwner(ctx.storage, accountId());
    if (changed.length) recordsPulled(changed);
  }

  async function follow() {
    if (accountMoved()) await refreshInRun();
    await turn(settle);
  }

  // One exchange under the lock; dropped, without a request, when the account
  // changed in another page while this one waited.
  async function exchange(options) {
    const keys = await codec();
    const post = (body) => ctx.call('api/records/sync', body);
    return exclusive(() => (accountMoved() || !ctx.signedIn()
      ? { changed: [], more: true, dropped: true }
      : syncRound(ctx.storage, accountId(), post, keys, { ...options, turn })));
  }

  function syncNow() {
    if (syncing) return syncing.catch(() => {}).then(() => syncNow());
    if (!ctx.storage || !ctx.signedIn()) return Promise.resolve();
    const run = (async () => {
      try {
        let modeRefreshes = 0;
        let lockAsked = false;
        let holdNew = false;
        let fullAsked = false;
        await follow();
        for (let round = 0; round < MAX_ROUNDS && ctx.signedIn(); round += 1) {
          let out;
          try {
            out = await exchange({ holdNew });
            if (!out.dropped) holdNew = false;
          } catch (error) {
            // The service holds more than the shadow knows (another device
            // filled a store): one exchange without new records brings that
            // in, and the next plan keeps back what does not fit.
            if (error.code === 'too_many' && !fullAsked) {
              fullAsked = true;
              holdNew = true;
              continue;
            }
            if ((error.code === 'e2e_on' || error.code === 'e2e_off') && round < 3) {
              await refreshInRun();
              continue;
            }
            // Locked with records to seal stops before anything is sent, so
            // no reply can tell of encryption switched off elsewhere: ask once.
            if (error.code === 'locked' && !lockAsked) {
              lockAsked = true;
              await refreshInRun();
              if (mode() !== 'e2e' || (await deviceKey())) continue;
            }
            throw error;
          }
          // Another page moved the records meanwhile: start again from what is stored now.
          if (out.dropped) {
            await follow();
            continue;
          }
          if (out.changed.length) recordsPulled(out.changed);
          if (out.mode && out.mode !== mode()) {
            if (modeRefreshes >= MODE_REFRESHES) throw ctx.failure(MODE_UNCLEAR, 'mode_unclear');
            modeRefreshes += 1;
            await refreshInRun();
            continue;
          }
          if (!out.more) break;
        }
        syncError = '';
        lastRunOffline = false;
      } catch (error) {
        const syncCode = error?.code ?? '';
        syncError = syncCode === 'offline' || syncCode === 'locked' ? '' : (error?.message || '请求失败');
        lastRunOffline = syncCode === 'offline';
        if (syncCode === 'locked') await refreshLock();
        if (error?.status === 401) ctx.refreshMe().catch(() => {});
        throw error;
      } finally {
        syncing = null;
        updateLines();
      }
    })();
    syncing = run;
    return run;
  }

  function syncState() {
    if (!ctx.signedIn()) return { text: '', ok: false };
    if (syncError) return { text: `存档同步出错：${syncError}`, ok: false };
    if (lockState === 'locked') return { text: '存档同步已暂停，这台设备解锁后接着传。', ok: false };
    let left = 0;
    let held = [];
    let aligned = false;
    try {
      left = ctx.storage ? unsynced(ctx.storage, accountId()) : 0;
      held = ctx.storage ? heldBack(ctx.storage, accountId()) : [];
      aligned = Boolean(ctx.storage) && shadowHead(ctx.storage)?.owner === accountId();
    } catch {
      left = 0;
      held = [];
    }
    // Records the service would refuse wait for no connection: they are named, not counted as waiting.
    const parts = [];
    if (left > held.length) parts.push(`还有 ${left - held.length} 条存档待传，联网后自动同步。`);
    if (held.length) parts.push(leftOutText(held));
    if (parts.length) return { text: parts.join(''), ok: false };
    // Nothing waits here, but the account's records are in only once a round came through.
    if (lastRunOffline || !aligned) return { text: WAITING, ok: false };
    return { text: '卦例命盘已存进账号，换设备登录即见。', ok: true };
  }

  // How many records set aside here wait for accounts other than the signed-in one.
  function asideTotal() {
    try {
      return ctx.storage ? Object.values(asideCounts(ctx.storage, accountId())).reduce((a, b) => a + b, 0) : 0;
    } catch {
      return 0;
    }
  }

  function lockLine() {
    if (lockState === 'locked') {
      return '<p class="acct__e2e is-bad" data-lock>存档已端到端加密，这台设备尚未解锁 · '
        + '<a href="#" data-go="unlock">输口令解锁</a></p>';
    }
    // Another account's records set aside here: they wait for it, and go only when asked.
    const aside = asideTotal();
    if (aside > 0) {
      return `<p class="acct__e2e" data-lock>这台设备上另放着别的账号没传上的 ${aside} 条存档，等那个账号登录时接着传 · `
        + '<a href="#" data-act="drop-switch">删掉它们</a></p>';
    }
    return '';
  }

  // The status line and the line below it follow the state while the account view is open.
  function updateLines() {
    const line = dialog.querySelector('[data-sync]');
    if (!line) return;
    const state = syncState();
    line.textContent = state.text;
    line.classList.toggle('is-ok', state.ok);
    for (const old of dialog.querySelectorAll('[data-lock]')) old.remove();
    const extra = lockLine();
    if (extra) line.insertAdjacentHTML('afterend', extra);
  }

  // Sets records that never reached `owner` aside, tied to it, so that no
  // other account's first exchange takes them as its own.
  function keepFor(owner) {
    if (!ctx.storage || !owner || shadowHead(ctx.storage)) return;
    if (unsynced(ctx.storage, owner) === 0) return;
    setAside(ctx.storage, owner);
    recordsPulled(RECORD_KEYS);
  }

  function clearDevice() {
    try {
      clearLocal(ctx.storage);
    } catch {
      // a store that could not be cleared keeps its records
    }
    recordsPulled(RECORD_KEYS);
  }

  // The last push before the device copy is cleared: a run of its own, outside the lock.
  async function pushLast(push) {
    if (ctx.storage && push && ctx.signedIn()) await syncNow().catch(() => {});
  }

  // What dropLocal clears or sets aside, decided on what is stored now; run under the lock.
  function clearOwn({ push }) {
    const storage = ctx.storage;
    if (!storage) return;
    const id = accountId();
    const shadow = shadowHead(storage);
    if (push && ctx.signedIn()) {
      if (!shadow && unsynced(storage, id) > 0) {
        const error = ctx.failure(LOGOUT_REFUSED, 'unowned');
        error.counts = unsentByStore(storage, id);
        throw error;
      }
    }
    // Never synced here, or another account's copy: not this account's to clear.
    if (!shadow || (id && shadow.owner !== id)) return;
    if (push && ctx.signedIn()) {
      const held = heldBack(storage, id).length;
      if (unsynced(storage, id) > held) throw ctx.failure(LOGOUT_REFUSED, 'unsynced');
      // Records the service refuses can never be pushed: they stay here, tied to this account.
      if (held > 0) {
        setAside(storage, id);
        recordsPulled(RECORD_KEYS);
        return;
      }
    }
    clearDevice();
  }

  async function dropLocal({ push }) {
    await pushLast(push);
    await exclusive(() => turn(() => clearOwn({ push })));
  }

  async function signOut() {
    // A logout the service did not take leaves the page signed in: its keys stay.
    await ctx.call('api/auth/logout', {});
    // A round of another page whose request was out drops its answer.
    if (ctx.storage) await turn(() => newTurn(ctx.storage));
    await forget();
    ctx.cache.account = null;
    lastOwner = null;
    ctx.hooks.signedOut?.();
    ctx.persist();
    ctx.render();
    ctx.show('signin', '已退出登录。');
  }

  // The records a question is about, as stored now: another page may save,
  // sync or sign out while it is open.
  const askedOn = (reason) => JSON.stringify(reason === 'logout'
    ? [shadowMark(ctx.storage), ...RECORD_KEYS.map((key) => ctx.storage.getItem(key))]
    : [ctx.storage.getItem(ASIDE_KEY), accountId()]);

  function ask(reason, counts, owner) {
    const count = Object.values(counts).reduce((a, b) => a + b, 0);
    dropAsk = { reason, count, detail: lossText(counts), owner, on: askedOn(reason) };
    ctx.show('drop-ask');
  }

  // An answer holds for the records it was asked about; when they changed, the question is asked again.
  function askedStill(asked) {
    if (asked.on === askedOn(asked.reason)) return true;
    const counts = asked.reason === 'logout' ? unsentByStore(ctx.storage, asked.owner) : asideCounts(ctx.storage, accountId());
    if (Object.values(counts).some((n) => n > 0)) ask(asked.reason, counts, asked.owner);
    else ctx.show('account', asked.reason === 'logout' ? '存档刚有变动，请再点一次「退出登录」。' : '');
    return false;
  }

  ctx.ACTS.logout = (button) => ctx.busy(button, async () => {
    await pushLast(true);
    await exclusive(async () => {
      try {
        await turn(() => clearOwn({ push: true }));
      } catch (error) {
        if (error.code !== 'unowned') throw error;
        ask('logout', error.counts, accountId());
        return;
      }
      await signOut();
    });
  });

  ctx.ACTS['drop-keep'] = (button) => ctx.busy(button, () => exclusive(async () => {
    const asked = dropAsk;
    if (asked?.reason !== 'logout' || asked.owner !== accountId()) return ctx.show('account');
    if (!askedStill(asked)) return undefined;
    await turn(() => keepFor(asked.owner));
    await signOut();
    return undefined;
  }));

  ctx.ACTS['drop-clear'] = (button) => ctx.busy(button, () => exclusive(async () => {
    const asked = dropAsk;
    if (!asked || !ctx.storage) return ctx.show('account');
    if (asked.reason === 'logout' && asked.owner !== accountId()) return ctx.show('account');
    if (!askedStill(asked)) return undefined;
    if (asked.reason === 'logout') {
      await turn(clearDevice);
      await signOut();
      return undefined;
    }
    // Other accounts' records set aside here, deleted on the user's word.
    await turn(() => dropAside(ctx.storage, accountId()));
    return ctx.show('account');
  }));

  ctx.ACTS['drop-switch'] = () => {
    if (!ctx.storage) return;
    ask('aside', asideCounts(ctx.storage, accountId()), null);
  };

  // Signed out, the tools no longer show records set aside: the sign-in view says where they are.
  const signin = ctx.VIEWS.signin;
  if (signin) {
    ctx.VIEWS.signin = () => {
      const aside = asideTotal();
      return signin() + (aside > 0
        ? `<p class="acct__note" data-aside>这台设备上另放着 ${aside} 条还没传上服务器的存档，登录它们所属的账号后接着传。</p>` : '');
    };
  }

  ctx.VIEWS['drop-ask'] = () => {
    const a = dropAsk ?? { reason: 'aside', count: 0, detail: '' };
    const lead = `<p class="sheet__lead">这台设备上有 ${a.count} 条存档还没传上服务器：${ctx.esc(a.detail)}。</p>`;
    if (a.reason === 'logout') {
      return `${ctx.head('退出前')}${lead}<p class="acct__note">留着，它们只等这个账号再登录时接着传，`
        + '不会传进别的账号；删掉，就找不回了。</p><div class="sheet__actions">'
        + '<button type="button" class="sheet__btn sheet__btn--main" data-act="drop-keep">留着，退出登录</button>'
        + '<button type="button" class="sheet__btn" data-act="drop-clear">删掉，退出登录</button>'
        + '<button type="button" class="sheet__btn" data-go="account">返回</button></div>';
    }
    return `${ctx.head('别的账号的存档')}${lead}<p class="acct__note">它们属于另一个在这台设备上登录过的账号，`
      + '另放在一边，只等那个账号再登录时接着传，不会传进这个账号；删掉，就找不回了。</p><div class="sheet__actions">'
      + '<button type="button" class="sheet__btn" data-act="drop-clear">删掉</button>'
      + '<button type="button" class="sheet__btn sheet__btn--main" data-go="account">留着</button></div>';
  };

  // The unsent records that clearing this account's copy would lose, store by
  // store: none when the device never synced or holds another account's copy,
  // since those are left as they are.
  const unsentCounts = () => {
    const shadow = ctx.storage ? shadowHead(ctx.storage) : null;
    return shadow && shadow.owner === accountId() ? unsentByStore(ctx.storage, accountId()) : {};
  };

  ctx.hooks.syncSoon = (delay) => {
    if (!refreshingInRun) syncSoon(delay);
  };
  ctx.hooks.refreshLock = () => {
    refreshLock().catch(() => {});
  };
  ctx.hooks.syncState = syncState;
  ctx.hooks.lockLine = lockLine;
  const before = ctx.hooks.afterMe;
  ctx.hooks.afterMe = (me) => {
    before?.(me);
    // Signed out behind the page's back (a 401, a logout elsewhere), or
    // another account signed in: records that never reached the account they
    // were saved in are set aside for it, before anything else is saved.
    const now = accountId();
    const was = lastOwner;
    lastOwner = now;
    turn(() => {
      if (was && now !== was) keepFor(was);
      settle();
    }).catch(() => {
      // kept where they are; the next run says why
    });
  };

  // Another page signed out or in: this one follows at once rather than at its next round.
  win.addEventListener?.('storage', (event) => {
    if ((event.key === CACHE_KEY || event.key === null) && accountMoved()) ctx.refreshMe().catch(() => {});
    if (event.key === KEYS_TURN_KEY || event.key === null) followKeys().catch(() => {});
  });

  win.setInterval(() => {
    if (ctx.signedIn() && doc.visibilityState === 'visible') syncSoon(0);
  }, SYNC_MS);
  doc.addEventListener('visibilitychange', () => {
    if (ctx.signedIn()) syncSoon(0);
  });
  onSaved(() => {
    if (!ctx.signedIn()) return;
    syncSoon(SAVED_DELAY_MS);
    if (dialog.open) return;
    const asked = ctx.load(CIPHER_ASKED_KEY);
    if (!cipherAskDue({ accountId: accountId(), records: ctx.cache.records, asked })) return;
    ctx.save(CIPHER_ASKED_KEY, markCipherAsked(asked, accountId()));
    ctx.show('cipher-ask');
  });

  const api = {
    syncNow, syncSoon, syncState, lockLine, deviceKey, remember, forget, refreshLock, codec, dropLocal, unsentCounts,
    lockState: () => lockState,
    clearOwner: () => { lastOwner = null; },
  };
  Object.assign(ctx, api);
  return api;
}
