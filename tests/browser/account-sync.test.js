// Saved-record sync and signing out in Chromium, with devices that are
// browser contexts of their own against the test service: a save on one shows
// on the other, an edit on both keeps a conflict copy, logout pushes first or
// refuses, and records never land in another account's cloud.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { SHOTS } from './harness.js';
import {
  startDevices, waitTitle, waitMessage, message, signIn, storeOf, shadowOf, save, comeBack, until,
} from './account-devices.js';

const KEYS = ['meihua.cases.v1', 'liuyao.records.v1', 'liuren.records.v1', 'bazi.charts.v1', 'ziwei.charts.v1'];
const [MEI, , , BAZI] = KEYS;
const SEEN = { 'account.seen': '1' };
let env;

before(async () => {
  env = await startDevices();
  await mkdir(SHOTS, { recursive: true });
});
after(() => env?.close());

const list = async (dev, key) => JSON.parse((await storeOf(dev.page, key)) ?? '[]');
const shadow = (dev) => shadowOf(dev.page);
const aside = async (dev) => JSON.parse((await storeOf(dev.page, 'sync.aside.v1')) ?? 'null');
const synced = (dev, store, id, check = () => true) => until(async () => {
  const s = await shadow(dev);
  const entry = s?.items?.[store]?.[id];
  return Boolean(entry) && check(JSON.parse(entry[1]));
}, `${id} synced`);
const cloud = async (accountId) => (await env.control('/__records', { account: accountId, op: 'dump' }))
  .records.filter((r) => !r.deleted);
const accountIdOf = (dev) => dev.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const syncLine = (dev) => dev.page.$eval('[data-sync]', (p) => ({ text: p.textContent, ok: p.classList.contains('is-ok') }));

async function account(name) {
  const email = env.uniqueEmail(name);
  await env.control('/__account', { email, password: 'password 1' });
  return email;
}

test('A save on one device shows on the other, and an edit made on both keeps the later one as a copy', async () => {
  const email = await account('two');
  const a = await env.device({ seed: SEEN });
  const b = await env.device({ seed: SEEN });
  await signIn(a.page, email, 'password 1');
  await signIn(b.page, email, 'password 1');
  await b.page.evaluate(async () => {
    window.pulled = [];
    (await import('./shared/membership.js')).onPulled('bazi.charts.v1', () => window.pulled.push('bazi'));
  });

  await save(a.page, BAZI, [{ id: 'c1', name: '甲子' }]);
  await synced(a, BAZI, 'c1');
  await a.page.waitForFunction(() => document.querySelector('[data-sync]')?.classList.contains('is-ok'));
  assert.deepEqual(await syncLine(a), { text: '卦例命盘已存进账号，换设备登录即见。', ok: true });
  await comeBack(b.page);
  await until(async () => (await list(b, BAZI)).length === 1, 'the chart on the other device');
  assert.deepEqual(await list(b, BAZI), [{ id: 'c1', name: '甲子' }]);
  // The round tells the page once its turn has ended, a moment after the store is written.
  await until(async () => (await b.page.evaluate(() => window.pulled.length)) > 0, 'the pull told');
  assert.deepEqual(await b.page.evaluate(() => window.pulled), ['bazi']);

  // Both edit the one chart; the second to arrive becomes c1~2 with its own id inside.
  await save(a.page, BAZI, [{ id: 'c1', name: '乙丑' }]);
  await synced(a, BAZI, 'c1', (r) => r.name === '乙丑');
  await save(b.page, BAZI, [{ id: 'c1', name: '丙寅' }]);
  await synced(b, BAZI, 'c1~2');
  await comeBack(a.page);
  await synced(a, BAZI, 'c1~2');
  const sorted = (items) => [...items].sort((x, y) => x.id.localeCompare(y.id));
  const want = [{ id: 'c1', name: '乙丑' }, { id: 'c1~2', name: '丙寅' }];
  await until(async () => (await list(a, BAZI)).length === 2, 'the copy on the first device');
  assert.deepEqual(sorted(await list(a, BAZI)), want);
  assert.deepEqual(sorted(await list(b, BAZI)), want);
  assert.deepEqual((await cloud(await accountIdOf(a))).map((r) => r.id).sort(), ['c1', 'c1~2']);
  assert.deepEqual([...a.page.errors, ...b.page.errors], []);
  await a.context.close();
  await b.context.close();
});

test('Logout pushes the last change first, refuses while it cannot, and then clears the device copy', async () => {
  const email = await account('out');
  const a = await env.device({ seed: { ...SEEN, 'shared.accent.v1': 'mu' } });
  await signIn(a.page, email, 'password 1');
  await until(async () => (await storeOf(a.page, 'account.accent')) === 'mu', 'the device accent adopted');
  await save(a.page, MEI, [{ id: 'm1' }]);
  await synced(a, MEI, 'm1');

  // Offline with a change not yet sent: the person stays signed in and nothing goes.
  a.down = true;
  await a.page.evaluate(() => localStorage.setItem('meihua.cases.v1', JSON.stringify([{ id: 'm1' }, { id: 'm2' }])));
  await a.page.click('[data-act="logout"]');
  await waitMessage(a.page, '还有存档没传上服务器');
  assert.deepEqual(await message(a.page), { text: '还有存档没传上服务器，联网后再退出，免得丢失。', bad: true });
  assert.equal(await a.page.textContent('#accountTitle'), '账号');
  assert.equal((await list(a, MEI)).length, 2);
  assert.notEqual(await storeOf(a.page, 'sync.v1'), null);
  await a.page.screenshot({ path: `${SHOTS}account-sync-logout-refused.png` });

  a.down = false;
  const id = await accountIdOf(a);
  await a.page.evaluate(() => {
    window.events = [];
    for (const name of ['vesmire:accent', 'vesmire:back']) window.addEventListener(name, () => window.events.push(name));
  });
  await a.page.click('[data-act="logout"]');
  await waitTitle(a.page, 'Vesmire账号');
  assert.deepEqual(await message(a.page), { text: '已退出登录。', bad: false });
  assert.deepEqual((await cloud(id)).map((r) => r.id).sort(), ['m1', 'm2']);
  const left = await a.page.evaluate((keys) => Object.fromEntries(
    [...keys, 'sync.v1', ...keys.map((k) => `sync.v1.${k}`), 'account.accent', 'account.back', 'account.seen', 'shared.accent.v1']
      .map((k) => [k, localStorage.getItem(k)]),
  ), KEYS);
  assert.deepEqual(left, {
    ...Object.fromEntries(KEYS.map((k) => [k, '[]'])), 'sync.v1': null, ...Object.fromEntries(KEYS.map((k) => [`sync.v1.${k}`, null])),
    'account.accent': null, 'account.back': null,
    'account.seen': '1', 'shared.accent.v1': 'mu',
  });
  assert.deepEqual(await a.page.evaluate(() => window.events), ['vesmire:accent', 'vesmire:back']);
  assert.equal(await a.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account), null);
  assert.equal(await a.page.textContent('.account-entry'), '登录');
  assert.ok(a.calls.some((c) => c.path === 'api/auth/logout'));
  await a.context.close();
});

test('Records that never reached the account wait aside for it; the next account syncs at once and keeps its own', async () => {
  const first = await account('first');
  const second = await account('second');
  const a = await env.device({ seed: { ...SEEN, [BAZI]: JSON.stringify([{ id: 'own1' }, { id: 'own2' }]), [MEI]: '[{"id":"m"}]' } });
  a.block.add('api/records/sync');
  await signIn(a.page, first, 'password 1');
  const firstId = await accountIdOf(a);
  await a.page.click('[data-act="logout"]');
  await waitTitle(a.page, '退出前');
  const ask = await a.page.$eval('#accountDialog', (d) => ({
    lead: d.querySelector('.sheet__lead').textContent,
    buttons: [...d.querySelectorAll('.sheet__actions button')].map((b) => b.textContent),
  }));
  assert.deepEqual(ask, {
    lead: '这台设备上有 3 条存档还没传上服务器：梅花卦例 1 条、八字命盘 2 条。',
    buttons: ['留着，退出登录', '删掉，退出登录', '返回'],
  });
  await a.page.screenshot({ path: `${SHOTS}account-sync-logout-ask.png` });
  await a.page.click('[data-act="drop-keep"]');
  await waitMessage(a.page, '已退出登录。');
  // Set aside, tied to the first account: the stores are free for whoever signs in next.
  assert.deepEqual(await list(a, BAZI), []);
  assert.equal(await shadow(a), null);
  assert.deepEqual(Object.keys(await aside(a)), [firstId]);

  // Another account on this device syncs at once, and none of them go into its cloud.
  a.block.clear();
  await a.page.fill('#acct-email', second);
  await a.page.fill('#acct-password', 'password 1');
  await a.page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(a.page, '账号');
  const secondId = await accountIdOf(a);
  await a.page.waitForFunction(() => document.querySelector('[data-sync]')?.classList.contains('is-ok'));
  assert.deepEqual(await cloud(secondId), []);
  assert.equal(await a.page.textContent('#accountDialog p[data-lock]'),
    '这台设备上另放着别的账号没传上的 3 条存档，等那个账号登录时接着传 · 删掉它们');
  await a.page.click('[data-act="drop-switch"]');
  await waitTitle(a.page, '别的账号的存档');
  assert.match(await a.page.textContent('#accountDialog .sheet__lead'), /3 条存档还没传上服务器：梅花卦例 1 条、八字命盘 2 条/);
  await a.page.screenshot({ path: `${SHOTS}account-sync-aside-ask.png` });
  await a.page.click('[data-go="account"]');
  await waitTitle(a.page, '账号');

  // A record the second account saves is its own: it goes up at once, and logout clears it as usual.
  await save(a.page, BAZI, [{ id: 'sec1' }]);
  await synced(a, BAZI, 'sec1');
  assert.deepEqual((await cloud(secondId)).map((r) => r.id), ['sec1']);
  await a.page.click('[data-act="logout"]');
  await waitMessage(a.page, '已退出登录。');
  assert.deepEqual(await list(a, BAZI), []);

  // Back in the first account its records come back and go up to it, and only they.
  await a.page.fill('#acct-email', first);
  await a.page.fill('#acct-password', 'password 1');
  await a.page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(a.page, '账号');
  await synced(a, BAZI, 'own2');
  assert.deepEqual((await cloud(firstId)).map((r) => r.id).sort(), ['m', 'own1', 'own2']);
  assert.deepEqual((await cloud(secondId)).map((r) => r.id), ['sec1']);
  assert.deepEqual((await list(a, BAZI)).map((r) => r.id).sort(), ['own1', 'own2']);
  assert.equal(await storeOf(a.page, 'sync.aside.v1'), null);
  assert.deepEqual(a.page.errors, []);
  await a.context.close();
});

test('A sign-in that lapsed sets unsent records aside for their account; deleting them is a choice', async () => {
  const email = await account('lapse');
  const other = await account('lapse-other');
  const a = await env.device({ seed: { ...SEEN, [BAZI]: '[{"id":"x"}]' } });
  a.block.add('api/records/sync');
  await signIn(a.page, email, 'password 1');
  const id = await accountIdOf(a);
  // The sign-in ends elsewhere (a password reset, a logout on the service).
  await env.toService({ method: 'POST', path: '/api/auth/logout', headers: { Cookie: `sid=${a.jar.get('sid')}`, 'Content-Type': 'application/json' }, body: '{}' });
  await env.reload(a);
  await until(async () => Object.keys((await aside(a)) ?? {}).includes(id), 'records set aside for the lapsed account');
  assert.equal(await a.page.textContent('.account-entry'), '登录');
  assert.deepEqual(await list(a, BAZI), []);
  await a.page.click('.account-entry');
  await waitTitle(a.page, 'Vesmire账号');
  assert.equal(await a.page.textContent('#accountDialog [data-aside]'), '这台设备上另放着 1 条还没传上服务器的存档，登录它们所属的账号后接着传。');
  await a.page.click('#accountDialog [data-act="close"]');
  a.block.clear();
  await signIn(a.page, other, 'password 1');
  const otherId = await accountIdOf(a);
  await a.page.waitForFunction(() => document.querySelector('[data-sync]')?.classList.contains('is-ok'));
  assert.deepEqual(await cloud(otherId), []);
  assert.equal((await shadow(a)).owner, otherId);

  // Choosing to delete them: only the records set aside go.
  await a.page.click('[data-act="drop-switch"]');
  await waitTitle(a.page, '别的账号的存档');
  await a.page.click('[data-act="drop-clear"]');
  await waitTitle(a.page, '账号');
  assert.equal(await a.page.$('#accountDialog p[data-lock]'), null);
  assert.equal(await storeOf(a.page, 'sync.aside.v1'), null);
  assert.equal((await shadow(a)).owner, otherId);

  // And at logout with nothing synced yet, "删掉" clears without a push.
  const third = await account('lapse-third');
  await a.page.click('[data-act="logout"]');
  await waitMessage(a.page, '已退出登录。');
  await a.page.evaluate(() => localStorage.setItem('bazi.charts.v1', '[{"id":"y"}]'));
  a.block.add('api/records/sync');
  await a.page.fill('#acct-email', third);
  await a.page.fill('#acct-password', 'password 1');
  await a.page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(a.page, '账号');
  await a.page.click('[data-act="logout"]');
  await waitTitle(a.page, '退出前');
  await a.page.click('[data-act="drop-clear"]');
  await waitMessage(a.page, '已退出登录。');
  assert.deepEqual(await list(a, BAZI), []);
  assert.equal(await storeOf(a.page, 'sync.v1'), null);
  assert.deepEqual(a.page.errors, []);
  await a.context.close();
});

// Mended fault: a record too long for the service counted as waiting forever,
// logout refused while online, and nothing said which record it was.
test('A record too long to sync is named in the account view, and logout keeps it aside for the account', async () => {
  const email = await account('big');
  const big = { id: 'big', name: '长卷', note: '长'.repeat(70000) };
  const a = await env.device({ seed: { ...SEEN, [BAZI]: JSON.stringify([big, { id: 'small' }]) } });
  await signIn(a.page, email, 'password 1');
  const id = await accountIdOf(a);
  await synced(a, BAZI, 'small');
  await a.page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent.includes('长卷'));
  assert.deepEqual(await syncLine(a), {
    text: '八字命盘「长卷」太大（超过 65536 字），没有同步。这些存档仍留在这台设备上。', ok: false,
  });
  await a.page.click('[data-act="logout"]');
  await waitMessage(a.page, '已退出登录。');
  assert.deepEqual(await list(a, BAZI), []);
  assert.deepEqual((await aside(a))[id].stores[BAZI].map((r) => r.id), ['big', 'small']);
  assert.deepEqual((await cloud(id)).map((r) => r.id), ['small']);

  await a.page.fill('#acct-email', email);
  await a.page.fill('#acct-password', 'password 1');
  await a.page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(a.page, '账号');
  await until(async () => (await list(a, BAZI)).length === 2, 'the record back on the device');
  assert.deepEqual((await list(a, BAZI)).map((r) => r.id), ['big', 'small']);
  assert.equal(await storeOf(a.page, 'sync.aside.v1'), null);
  assert.deepEqual(a.page.errors, []);
  await a.context.close();
});

test('A device that kept its shadow in one piece goes on syncing, and its next exchange keeps it store by store', async () => {
  const email = await account('older');
  const a = await env.device({ seed: SEEN });
  await signIn(a.page, email, 'password 1');
  await save(a.page, BAZI, [{ id: 'o1' }]);
  await synced(a, BAZI, 'o1');
  // The shadow as an earlier version of the program stored it: everything under the one key.
  await a.page.evaluate(async () => {
    const { storedShadow } = await import('./shared/sync.js');
    const whole = storedShadow(localStorage);
    for (const key of Object.keys(localStorage)) if (key.startsWith('sync.v1')) localStorage.removeItem(key);
    localStorage.setItem('sync.v1', JSON.stringify(whole));
  });
  await a.page.reload();
  assert.deepEqual(Object.keys((await shadowOf(a.page)).items[BAZI]), ['o1']);
  await save(a.page, BAZI, [{ id: 'o2' }, { id: 'o1' }]);
  await synced(a, BAZI, 'o2');
  const head = JSON.parse(await storeOf(a.page, 'sync.v1'));
  assert.deepEqual([head.items, head.parts], [{}, [BAZI]]);
  assert.deepEqual(Object.keys(JSON.parse(await storeOf(a.page, `sync.v1.${BAZI}`))).sort(), ['o1', 'o2']);
  assert.deepEqual((await cloud(await accountIdOf(a))).map((r) => r.id).sort(), ['o1', 'o2']);
});
