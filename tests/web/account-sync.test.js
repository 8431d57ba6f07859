// The sync driver's timing and its status line, with the account client's
// parts it uses stood in for: how many runs start, when, one at a time, how a
// run ends, and what the line then says. The passphrase rules and the
// recovery-code file of the encryption views are here too.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { mountSync, SAVED_DELAY_MS, LEASE_KEY, lossText } from '../../web/shared/account-sync.js';
import { newPass, codeFileText } from '../../web/shared/account-e2e-ui.js';
import { recordsSaved } from '../../web/shared/membership.js';
import { createMaterial } from '../../web/shared/e2e.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { memoryIdb } from './helpers/memory-idb.js';
import { loadKeys, saveKeys } from '../../web/shared/e2e-keys.js';
import { readAside } from '../../web/shared/records-aside.js';
import { RECORD_MAX, syncRound, unsynced } from '../../web/shared/sync.js';
import { startService } from './helpers/records-service.js';

const BAZI = 'bazi.charts.v1';

function coded(message, code, status) {
  const e = new Error(message);
  e.code = code;
  if (status !== undefined) e.status = status;
  return e;
}

// A mounted driver whose requests go to `post`; `refreshMe` counts and may change the cache.
// Pages of one origin share `storage` and `locks` (a stand-in for the Web Locks API).
function driver({
  post, entries = {}, records = { mode: 'server', e2e: null }, onMe = () => {}, idb = memoryIdb(),
  storage = memoryStorage(entries), locks,
}) {
  const cache = { account: { id: 'u1', email: 'u1@example.com' }, records };
  const stats = { me: 0, posts: 0, inFlight: 0, most: 0, shown: [], said: [] };
  const listeners = [];
  const ctx = {
    win: {
      setTimeout, clearTimeout, setInterval: () => 0, indexedDB: idb, navigator: locks ? { locks } : {},
      addEventListener: (type, fn) => listeners.push([type, fn]),
    },
    doc: { visibilityState: 'visible', addEventListener() {} },
    dialog: { open: true, querySelector: () => null },
    storage,
    cache, hooks: {}, VIEWS: {}, ACTS: {}, SUBMITS: {},
    signedIn: () => cache.account !== null,
    failure: coded,
    load: () => null, save() {}, show(view, text = '') { stats.shown.push([view, text]); }, persist() {}, render() {},
    esc: (s) => s, head: (s) => s,
    async busy(button, job) {
      try {
        await job();
      } catch (error) {
        stats.said.push(error.message);
      }
    },
    async call(path, body) {
      stats.posts += 1;
      stats.inFlight += 1;
      stats.most = Math.max(stats.most, stats.inFlight);
      try {
        return await post(body, stats.posts, path);
      } finally {
        stats.inFlight -= 1;
      }
    },
    async refreshMe() {
      stats.me += 1;
      onMe(cache, stats.me, ctx);
    },
  };
  const api = mountSync(ctx);
  // Inert once the test is over: the records bus is shared by every driver here.
  const done = () => { cache.account = null; };
  // Another page of the origin wrote `key` in the shared storage.
  const hear = (key) => { for (const [type, fn] of listeners) if (type === 'storage') fn({ key }); };
  // The page is left, as a closed tab is.
  const leave = () => { for (const [type, fn] of [...listeners]) if (type === 'pagehide') fn({ persisted: false }); };
  return { ...api, ctx, stats, cache, done, hear, leave };
}

const empty = (version = 0) => ({ version, epoch: 'e1', mode: 'server', records: [] });

test('saves in a row start one run after the last, and calls during a run each get a full run after it', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const d = driver({ post: async () => empty() });
    recordsSaved();
    mock.timers.tick(300);
    recordsSaved();
    mock.timers.tick(SAVED_DELAY_MS - 1);
    assert.equal(d.stats.posts, 0);
    mock.timers.tick(1);
    for (let i = 0; i < 20; i += 1) await new Promise((ok) => setImmediate(ok));
    assert.equal(d.stats.posts, 1);
    d.done();
  } finally {
    mock.timers.reset();
  }

  let release;
  const d = driver({ post: () => new Promise((ok) => { release = () => ok(empty()); }) });
  const first = d.syncNow();
  const more = [d.syncNow(), d.syncNow(), d.syncNow()];
  // Each run takes its turns at the storage before its request goes out.
  const flush = async () => {
    for (let k = 0; k < 30; k += 1) await new Promise((ok) => setImmediate(ok));
  };
  for (let i = 1; i <= 4; i += 1) {
    await flush();
    assert.equal(d.stats.posts, i);
    release();
  }
  await Promise.all([first, ...more]);
  assert.equal(d.stats.posts, 4);
  assert.equal(d.stats.most, 1);
  d.done();
});

test('how a run ends: rounds, mode changes and refusals, and the status line after it', async () => {
  const many = Object.fromEntries([[BAZI, JSON.stringify(Array.from({ length: 201 }, (_, i) => ({ id: `r${i}` })))]]);
  const cases = [
    {
      name: 'replies that never take the changes stop after 50 rounds without error',
      entries: many, post: async () => empty(), posts: 50, me: 0, ok: true, line: '还有 201 条存档待传，联网后自动同步。',
    },
    {
      name: 'e2e_on four times in a row ends the run with it',
      post: async () => { throw coded('这个账号的存档已端到端加密。', 'e2e_on', 400); },
      posts: 4, me: 3, ok: false, line: '存档同步出错：这个账号的存档已端到端加密。',
    },
    {
      name: 'e2e_off once asks for the account and goes on',
      post: async (body, n) => { if (n === 1) throw coded('没有端到端加密。', 'e2e_off', 400); return empty(); },
      posts: 2, me: 1, ok: true, line: '卦例命盘已存进账号，换设备登录即见。',
    },
    {
      name: 'a reply in another mode asks for the account before the next round',
      post: async (body, n) => (n === 1 ? { ...empty(), mode: 'e2e' } : empty()),
      onMe: (cache) => { cache.records = { mode: 'server', e2e: null }; },
      posts: 2, me: 1, ok: true, line: '卦例命盘已存进账号，换设备登录即见。',
    },
    {
      name: 'offline leaves no error text, only the count',
      entries: { [BAZI]: '[{"id":"a"}]' },
      post: async () => { throw coded('连不上服务器，请检查网络后再试。', 'offline'); },
      posts: 1, me: 0, ok: false, line: '还有 1 条存档待传，联网后自动同步。',
    },
    {
      name: 'a lapsed sign-in asks for the account in the background',
      post: async () => { throw coded('请先登录。', 'signed_out', 401); },
      posts: 1, me: 1, ok: false, line: '存档同步出错：请先登录。',
    },
  ];
  for (const c of cases) {
    const d = driver({ post: c.post, entries: c.entries, onMe: c.onMe });
    const outcome = await d.syncNow().then(() => true, () => false);
    await new Promise((ok) => setImmediate(ok));
    assert.deepEqual([outcome, d.stats.posts, d.stats.me, d.syncState().text], [c.ok, c.posts, c.me, c.line], c.name);
    assert.equal(d.syncState().ok, c.line.startsWith('卦例'), c.name);
    d.done();
  }
});

// Mended fault: when another device had filled a store since this device's
// last exchange, the service refused every exchange with too_many, as the
// device kept sending a new record it had no room for, and never learnt why.
test('a store that another device filled meanwhile still syncs: the new record that does not fit stays on the device', async () => {
  const service = await startService();
  try {
    const { post } = service.client('u1');
    const many = Array.from({ length: RECORD_MAX - 1 }, (_, i) => ({ id: `r${i}` }));
    const other = memoryStorage({ [BAZI]: JSON.stringify(many) });
    for (let i = 0; i < 10 && (await syncRound(other, 'u1', post)).more; i += 1);
    const d = driver({ post: (body) => post(body), storage: memoryStorage() });
    await d.syncNow();
    other.setItem(BAZI, JSON.stringify([{ id: 'there' }, ...many]));
    await syncRound(other, 'u1', post);
    d.ctx.storage.setItem(BAZI, JSON.stringify([{ id: 'here' }, ...many]));

    await d.syncNow();
    const held = (await service.control('u1', 'dump')).records.filter((r) => !r.deleted).map((r) => r.id);
    assert.equal(held.length, RECORD_MAX);
    assert.ok(held.includes('there') && !held.includes('here'));
    const local = JSON.parse(d.ctx.storage.getItem(BAZI)).map((r) => r.id);
    assert.ok(local.includes('here') && local.includes('there'));
    assert.equal(unsynced(d.ctx.storage, 'u1'), 1);
    assert.match(d.syncState().text, /超过 1000 条/);
    d.done();
  } finally {
    service.stop();
  }
});

test('api/me and the sync replies that keep disagreeing on the mode give one bounded run per trigger', async () => {
  const { material } = await createMaterial({ accountId: 'u1', passphrase: 'a good pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 });
  const cases = [
    ['server', { mode: 'server', e2e: null }, '这个账号的存档已端到端加密。'],
    ['e2e', { mode: 'e2e', e2e: material }, '服务器对存档是否端到端加密前后说法不一，请稍后再试。'],
  ];
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    for (const [account, records, error] of cases) {
      const other = account === 'e2e' ? 'server' : 'e2e';
      // Each refresh leaves the page signed in, so it asks for a run at once, as the account client does.
      const d = driver({ post: async () => ({ ...empty(), mode: other }), records, onMe: (cache, n, ctx) => ctx.hooks.syncSoon(0) });
      const outcome = d.syncNow().then(() => 'done', (e) => e.code);
      for (let i = 0; i < 100; i += 1) {
        mock.timers.tick(0);
        await new Promise((ok) => setImmediate(ok));
      }
      assert.deepEqual([await outcome, d.stats.posts, d.stats.me], [account === 'e2e' ? 'mode_unclear' : 'e2e_on', 4, 3], account);
      assert.deepEqual(d.syncState(), { text: `存档同步出错：${error}`, ok: false }, account);
      d.done();
    }
  } finally {
    mock.timers.reset();
  }
});

test('an encrypted account without keys here pauses: no error text, the lock line, and nothing sent', async () => {
  const { material } = await createMaterial({ accountId: 'u1', passphrase: 'a good pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 });
  const d = driver({
    post: async () => empty(), entries: { [BAZI]: '[{"id":"a"}]' }, records: { mode: 'e2e', e2e: material },
  });
  await assert.rejects(d.syncNow(), { code: 'locked' });
  assert.equal(d.stats.posts, 0);
  assert.deepEqual(d.syncState(), { text: '存档同步已暂停，这台设备解锁后接着传。', ok: false });
  assert.equal(d.lockLine(), '<p class="acct__e2e is-bad" data-lock>存档已端到端加密，这台设备尚未解锁 · <a href="#" data-go="unlock">输口令解锁</a></p>');
  d.done();
});

test('a locked device with a record to seal asks the account once, and goes on when encryption was switched off elsewhere', async () => {
  const { material } = await createMaterial({ accountId: 'u1', passphrase: 'a good pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 });
  const sent = [];
  const d = driver({
    post: async (body) => { sent.push(...body.changes); return { ...empty(1), records: [{ store: BAZI, id: 'a', version: 1, deleted: false, data: '{"id":"a"}' }] }; },
    entries: { [BAZI]: '[{"id":"a"}]' },
    records: { mode: 'e2e', e2e: material },
    onMe: (cache) => { cache.records = { mode: 'server', e2e: null }; },
  });
  await d.syncNow();
  assert.deepEqual([d.stats.posts, d.stats.me, sent.map((c) => c.data)], [1, 1, ['{"id":"a"}']]);
  assert.deepEqual(d.syncState(), { text: '卦例命盘已存进账号，换设备登录即见。', ok: true });
  d.done();
});

test('passphrases, the loss summary and the recovery-code file', () => {
  const passes = [
    ['1234567', '1234567', '口令至少 8 位。'],
    ['e\u0301e\u0301e\u0301e\u0301', 'e\u0301e\u0301e\u0301e\u0301', '口令至少 8 位。'],
    ['cafe\u0301 noir', 'caf\u00e9 noir', '两遍口令不一致。'],
    ['12345678', '12345678', null],
  ];
  for (const [pass, again, error] of passes) {
    if (error) assert.throws(() => newPass(pass, again), { message: error }, pass);
    else assert.equal(newPass(pass, again), pass);
  }
  assert.equal(lossText({ 'bazi.charts.v1': 2, 'meihua.cases.v1': 1, 'ziwei.charts.v1': 0 }), '梅花卦例 1 条、八字命盘 2 条');
  const when = new Date(2026, 0, 2, 3, 4, 5);
  assert.equal(codeFileText('a@example.com', 'AAAAA-BBBBB-CCCCC-DDDDD-EEEEE', when),
    'Vesmire存档恢复码\n\n账号：a@example.com\n恢复码：AAAAA-BBBBB-CCCCC-DDDDD-EEEEE\n'
    + `生成于：${when.toLocaleString('zh-CN')}\n\n忘了端到端加密的口令时，凭它设新口令。请妥善保存，我们这里没有副本。\n`);
});

// Mended fault: the keys were dropped in a `finally`, so a logout the service
// never took left an end-to-end device signed in but locked.
test('the device keys go only once the service has taken the logout', async () => {
  const { material, keys } = await createMaterial({ accountId: 'u1', passphrase: 'a good pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 });
  let reachable = false;
  const d = driver({
    records: { mode: 'e2e', e2e: material },
    post: async (body, n, path) => {
      if (path !== 'api/auth/logout') return { ...empty(), mode: 'e2e' };
      if (!reachable) throw coded('连不上服务器，请检查网络后再试。', 'offline');
      return {};
    },
  });
  await d.remember(keys, material.check);
  assert.equal(d.lockState(), 'open');
  await d.ctx.ACTS.logout(null);
  assert.deepEqual(d.stats.said, ['连不上服务器，请检查网络后再试。']);
  assert.equal(d.cache.account?.id, 'u1');
  assert.equal(d.lockState(), 'open');
  assert.ok(await d.deviceKey());
  await d.syncNow();
  assert.equal(d.syncState().text, '卦例命盘已存进账号，换设备登录即见。');

  reachable = true;
  await d.ctx.ACTS.logout(null);
  assert.equal(d.cache.account, null);
  assert.equal(d.lockState(), 'none');
  assert.deepEqual(d.stats.shown.at(-1), ['signin', '已退出登录。']);
  d.done();
});

// Mended fault: a key lookup still waiting on IndexedDB when the unlock
// landed wrote what it had read (no keys) over the new ones, and the device
// showed locked until the page was opened again; one waiting when the keys
// were forgotten brought them back.
test('a key lookup that began before an unlock or a forget never undoes it', async () => {
  const { material, keys } = await createMaterial({ accountId: 'u1', passphrase: 'a good pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 });
  const cases = [
    { act: 'remember', stored: false, lock: 'open', keys: true },
    { act: 'forget', stored: true, lock: 'none', keys: false },
  ];
  for (const c of cases) {
    // The page's first lookup reads the key store, then its answer waits.
    let read;
    const reading = new Promise((ok) => { read = ok; });
    let release;
    const gate = new Promise((ok) => { release = ok; });
    let first = true;
    const idb = memoryIdb({
      hold: (mode) => {
        if (mode !== 'readonly' || !first) return null;
        first = false;
        read();
        return gate;
      },
    });
    if (c.stored) await saveKeys('u1', { enc: keys.enc, mac: keys.mac, check: material.check }, idb);
    const d = driver({ post: async () => ({ ...empty(), mode: 'e2e' }), records: { mode: 'e2e', e2e: material }, idb });
    const looking = d.refreshLock();
    await reading;
    if (c.act === 'remember') await d.remember(keys, material.check);
    else await d.forget();
    release();
    await looking;
    assert.equal(d.lockState(), c.lock, c.act);
    assert.equal(Boolean(await d.deviceKey()), c.keys, c.act);
    assert.equal(Boolean(await loadKeys('u1', idb)), c.keys, c.act);
    d.done();
  }
});

// Mended fault: the keys live in IndexedDB, which tells no page of a change:
// a page kept the miss it looked up before another page's unlock, and stayed
// locked until it was opened again; one that had its keys kept sealing and
// sending after another page forgot them.
test('the pages of one device follow each other\'s unlock and forget of the device keys at once', async () => {
  const { material, keys } = await createMaterial({ accountId: 'u1', passphrase: 'a good pass', recovery: '0123456789ABCDEFGHJKMNPQR', iter: 1000 });
  const storage = memoryStorage({ [BAZI]: '[{"id":"r1"}]' });
  const idb = memoryIdb();
  const sent = [];
  const post = async (body) => {
    sent.push(...body.changes);
    return { ...taken(body, sent.length), mode: 'e2e', records: [] };
  };
  const pages = [0, 1].map(() => driver({ storage, idb, post, records: { mode: 'e2e', e2e: material } }));
  const [first, second] = pages;
  for (const [from, to] of [[first, second], [second, first]]) {
    from.ctx.save = (key, value) => {
      storage.setItem(key, value);
      to.hear(key);
    };
  }
  const until = async (check, what) => {
    for (let i = 0; i < 1000 && !check(); i += 1) await new Promise((ok) => setTimeout(ok, 1));
    assert.ok(check(), what);
  };
  await Promise.all(pages.map((d) => d.refreshLock()));
  assert.deepEqual(pages.map((d) => d.lockState()), ['locked', 'locked']);

  // The second page sends the record that waited, sealed, without a save of its own.
  await first.remember(keys, material.check);
  await until(() => sent.length === 1, 'the waiting record sent');
  assert.equal(second.lockState(), 'open');
  assert.equal(typeof sent[0].sealed, 'string');
  assert.equal(sent[0].data, undefined);

  await second.forget();
  await until(() => first.lockState() === 'locked', 'the first page locked');
  storage.setItem(BAZI, '[{"id":"r2"},{"id":"r1"}]');
  await assert.rejects(first.syncNow(), { code: 'locked' });
  assert.equal(sent.length, 1);
  for (const d of pages) d.done();
});

// Mended fault: a record too long for the service was counted as waiting for
// a connection, forever, and logout refused while online; nothing said which
// record it was.
test('a record held back as too long is named in the status line and lets the person log out, set aside for the account', async () => {
  let version = 0;
  const echo = async (body, n, path) => {
    if (path === 'api/auth/logout') return {};
    const records = body.changes.map((c) => ({ store: c.store, id: c.id, version: ++version, deleted: c.data === null, data: c.data }));
    return { version, epoch: 'e1', mode: 'server', records };
  };
  const big = { id: 'big', name: '张三', note: '长'.repeat(70000) };
  const d = driver({ post: echo, entries: { [BAZI]: JSON.stringify([{ id: 'small' }, big, { id: 'big2', note: '长'.repeat(70000) }]) } });
  await d.syncNow();
  assert.deepEqual(d.syncState(), {
    text: '八字命盘「张三」和另 1 条太大（超过 65536 字），没有同步。这些存档仍留在这台设备上。', ok: false,
  });
  d.ctx.storage.setItem('meihua.cases.v1', JSON.stringify([{ id: 'm' }]));
  assert.match(d.syncState().text, /^还有 1 条存档待传，联网后自动同步。八字命盘「张三」/);

  await d.ctx.ACTS.logout(null);
  assert.deepEqual(d.stats.said, []);
  assert.deepEqual(d.stats.shown.at(-1), ['signin', '已退出登录。']);
  assert.equal(d.cache.account, null);
  assert.equal(d.ctx.storage.getItem(BAZI), '[]');
  const kept = readAside(d.ctx.storage).get('u1');
  assert.deepEqual(kept.stores[BAZI].map((r) => r.id), ['small', 'big', 'big2']);
  assert.deepEqual(Object.keys(kept.shadow.items[BAZI]), ['small']);
  d.done();
});

// A page left open while another tab signed in another account shares that
// account's sign-in cookie: it learns the account anew before it moves a
// record, so it neither sets the new account's records aside nor pushes its
// old account's records with the new sign-in.
test('a page whose account changed in another tab asks the service before it moves any record', async () => {
  const bodies = [];
  const d = driver({
    post: async (body) => { bodies.push(body); return empty(); },
    entries: {
      [BAZI]: JSON.stringify([{ id: 'theirs' }]),
      'sync.v1': JSON.stringify({ owner: 'u2', version: 0, items: {} }),
      'sync.aside.v1': JSON.stringify({ u1: { shadow: { owner: 'u1', version: 0, items: {} }, stores: { [BAZI]: [{ id: 'mine' }] } } }),
    },
    onMe: (cache) => { cache.account = { id: 'u2', email: 'u2@example.com' }; },
  });
  d.ctx.load = (key) => (key === 'account.v1' ? JSON.stringify({ account: { id: 'u2', email: 'u2@example.com' } }) : null);
  await d.syncNow();
  assert.equal(d.stats.me, 1);
  assert.deepEqual(bodies.flatMap((b) => b.changes.map((c) => c.id)), ['theirs']);
  assert.deepEqual(readAside(d.ctx.storage).get('u1').stores[BAZI], [{ id: 'mine' }]);
  d.done();
});

// One lock at a time, granted in the order asked, as the Web Locks API does.
function turnLocks() {
  let tail = Promise.resolve();
  return {
    request(name, job) {
      const run = tail.then(() => job());
      tail = run.catch(() => {});
      return run;
    },
  };
}

// The service's answer to a body that holds only new records.
const taken = (body, version) => ({
  version, epoch: 'e1', mode: 'server', records: body.changes.map((c) => ({ ...c, version, deleted: c.data === null })),
});

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await new Promise((ok) => setImmediate(ok));
};

// Mended fault: a page's answer that came after another page's logout wrote
// the old shadow back over the emptied stores, so that the account's records
// went out as deletions at its next sign-in.
for (const withLocks of [true, false]) test(`the pages of one origin take turns${withLocks ? '' : ' without Web Locks, under a lease'}: a logout waits for the other page's round, and that page then signs out too`, async () => {
  const storage = memoryStorage({ [BAZI]: '[{"id":"r1"}]', 'account.v1': JSON.stringify({ account: { id: 'u1' } }) });
  const locks = withLocks ? turnLocks() : undefined;
  let release;
  const first = driver({
    storage, locks, post: (body) => new Promise((ok) => { release = () => ok(taken(body, 1)); }),
    onMe: (cache) => { cache.account = null; },
  });
  const second = driver({ storage, locks, post: async (body, n, path) => (path === 'api/auth/logout' ? {} : taken(body, 2)) });
  for (const d of [first, second]) d.ctx.load = (key) => storage.getItem(key);
  second.ctx.persist = () => storage.setItem('account.v1', JSON.stringify({ account: second.cache.account }));

  const run = first.syncNow();
  await settle();
  const logout = second.ctx.ACTS.logout(null);
  await settle();
  assert.deepEqual([first.stats.posts, second.stats.posts], [1, 0]);
  release();
  await run;
  await logout;
  assert.deepEqual(second.stats.shown.at(-1), ['signin', '已退出登录。']);
  assert.deepEqual([storage.getItem(BAZI), storage.getItem('sync.v1')], ['[]', null]);

  await first.syncNow();
  assert.deepEqual([first.cache.account, first.stats.posts, first.stats.me], [null, 1, 1]);
  assert.deepEqual([storage.getItem(BAZI), storage.getItem('sync.v1')], ['[]', null]);
  first.done();
  second.done();
});

// Mended fault: the answer to the question at logout deleted what the stores
// held by then, a record another page saved meanwhile included.
test('an answer to the logout question holds only for the records asked about: a record saved meanwhile asks again', async () => {
  let online = false;
  const d = driver({
    entries: { [BAZI]: '[{"id":"x"}]' },
    post: async (body, n, path) => {
      if (!online && path !== 'api/auth/logout') throw coded('连不上服务器，请检查网络后再试。', 'offline');
      return {};
    },
  });
  await d.ctx.ACTS.logout(null);
  assert.deepEqual(d.stats.shown.at(-1), ['drop-ask', '']);
  d.ctx.storage.setItem(BAZI, '[{"id":"y"},{"id":"x"}]');
  await d.ctx.ACTS['drop-clear'](null);
  assert.deepEqual([d.stats.shown.at(-1), d.cache.account?.id], [['drop-ask', ''], 'u1']);
  assert.match(d.ctx.VIEWS['drop-ask'](), /有 2 条存档还没传上服务器：八字命盘 2 条/);
  assert.equal(d.ctx.storage.getItem(BAZI), '[{"id":"y"},{"id":"x"}]');
  await d.ctx.ACTS['drop-clear'](null);
  assert.deepEqual([d.stats.shown.at(-1), d.cache.account, d.ctx.storage.getItem(BAZI)], [['signin', '已退出登录。'], null, '[]']);
  d.done();
});

// Mended fault: the lease lasted a fixed minute, so one left by a page that
// closed or died while it held it kept every other page from syncing that long.
test('without Web Locks, a live holder keeps its lease past its length, and one whose page died frees the other pages sooner', async () => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const pages = [];
  const wait = async (seconds) => {
    for (let s = 0; s < seconds * 4; s += 1) {
      mock.timers.tick(250);
      await settle();
    }
  };
  // A page whose round's request stays out, and another page that wants to sync.
  const pair = async () => {
    const storage = memoryStorage({ [BAZI]: '[{"id":"r1"}]' });
    const holder = driver({ storage, post: () => new Promise(() => {}) });
    const other = driver({ storage, post: async (body) => taken(body, 1) });
    pages.push(holder, other);
    holder.syncNow();
    await settle();
    assert.equal(holder.stats.posts, 1);
    other.syncNow();
    return { holder, other };
  };
  try {
    const live = await pair();
    await wait(45);
    assert.equal(live.other.stats.posts, 0, 'the live holder renews');
    const dead = await pair();
    await wait(5);
    // The holder's page is gone: none of its timers run any more.
    dead.holder.ctx.win.setTimeout = () => 0;
    await wait(35);
    assert.equal(dead.other.stats.posts, 1, 'the dead holder\'s lease ends');
  } finally {
    mock.timers.reset();
    for (const d of pages) d.done();
  }
});

// The turns' database of a page, telling `onTransaction` of each transaction it begins.
function spiedIdb(onTransaction) {
  const idb = memoryIdb();
  return {
    ...idb,
    open(name, version) {
      const req = idb.open(name, version);
      let conn;
      Object.defineProperty(req, 'result', {
        get: () => conn,
        set: (c) => {
          conn = Object.assign(Object.create(c), {
            transaction: (...args) => {
              const tx = c.transaction(...args);
              onTransaction();
              return tx;
            },
          });
        },
      });
      return req;
    },
  };
}

// A page left makes the jobs still waiting for its turn as it goes; the take
// of the lease is one of them, and a page that is gone could neither renew
// nor let go what it took.
test('without Web Locks, a page left while its take of the lease waits for its turn leaves no lease behind', async () => {
  const storage = memoryStorage({ [BAZI]: '[{"id":"r1"}]' });
  let d = null;
  let transactions = 0;
  // The page's first turn settles the owner; its second takes the lease: the page is left then.
  const idb = spiedIdb(() => {
    transactions += 1;
    if (transactions === 2) queueMicrotask(() => d.leave());
  });
  d = driver({ storage, idb, post: async (body) => taken(body, 1) });
  try {
    d.syncNow().catch(() => {});
    for (let i = 0; i < 50 && transactions < 2; i += 1) await settle();
    assert.equal(transactions, 2, 'the page asked for the lease in a turn');
    await settle();
    assert.equal(storage.getItem(LEASE_KEY), null);
    assert.equal(d.stats.posts, 0);
  } finally {
    // The page is gone: none of its timers run any more.
    d.ctx.win.setTimeout = () => 0;
    d.done();
  }
});
