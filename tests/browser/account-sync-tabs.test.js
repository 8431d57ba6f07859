// Tabs of one device in Chromium against the test service follow what another
// tab did to the device: an unlock of the device keys opens every tab at once
// and a forget locks them all, and a tab whose records exchange never gets an
// answer lets the others go on and sign out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { SHOTS } from './harness.js';
import { createMaterial } from '../../web/shared/e2e.js';
import { REQUEST_MS } from '../../web/shared/time-limit.js';
import {
  startDevices, waitTitle, waitMessage, message, signIn, logIn, go, storeOf, save, comeBack, until,
} from './account-devices.js';

const BAZI = 'bazi.charts.v1';
const SEEN = { 'account.seen': '1' };
const TICK = '卦例命盘已存进账号，换设备登录即见。';
const PAUSED = '存档同步已暂停，这台设备解锁后接着传。';
let env;

before(async () => {
  env = await startDevices();
  await mkdir(SHOTS, { recursive: true });
});
after(() => env?.close());

const accountIdOf = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const cloud = async (id) => (await env.control('/__records', { account: id, op: 'dump' })).records.filter((r) => !r.deleted);
const lineIs = (page, text) => page.waitForFunction((t) => document.querySelector('[data-sync]')?.textContent === t, text);

// The account view of `page`, shown afresh from the page's state.
async function accountView(page) {
  await page.evaluate(() => document.getElementById('accountDialog').close());
  await page.click('.account-entry');
  await waitTitle(page, '账号');
}

test('An unlock in one tab opens the other open tabs at once, and a forget in one locks them all', async () => {
  const email = await env.newAccount('tabs-keys');
  const dev = await env.device({ seed: SEEN });
  await signIn(dev.page, email, 'password 1');
  await lineIs(dev.page, TICK);
  const id = await accountIdOf(dev.page);
  // Switched on elsewhere; this device learns it at its next exchange and is locked.
  const { material } = await createMaterial({
    accountId: id, passphrase: 'tabs pass', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012', iter: 100000,
  });
  await env.asAccount(id, '/api/records/e2e/stage', { fresh: true, items: [] });
  const { version } = await env.control('/__records', { account: id, op: 'dump' });
  await env.asAccount(id, '/api/records/e2e/enable', { material, version });
  await comeBack(dev.page);
  await lineIs(dev.page, PAUSED);
  const second = await env.otherPage(dev);
  await accountView(second);
  await lineIs(second, PAUSED);

  await go(dev.page, 'unlock', '解锁存档');
  await dev.page.fill('#accountDialog form[data-form="unlock"] [name="pass"]', 'tabs pass');
  await dev.page.click('#accountDialog form[data-form="unlock"] .sheet__btn--main');
  await waitMessage(dev.page, '已解锁，存档接着同步。');
  await dev.page.close();
  // The second tab, never reloaded, sends what it saves, sealed.
  await lineIs(second, TICK);
  await second.screenshot({ path: `${SHOTS}account-sync-tabs-followed.png` });
  await save(second, BAZI, [{ id: 't1', name: '甲' }]);
  await until(async () => (await cloud(id)).some((r) => r.id === 't1'), 'the chart of the second tab on the service');
  const [sent] = await cloud(id);
  assert.equal(typeof sent.sealed, 'string');
  assert.equal(sent.data, undefined);

  // A logout in a third tab forgets the device keys; signed in again there, every tab is locked.
  const third = await env.otherPage(dev);
  await accountView(third);
  await lineIs(third, TICK);
  await third.click('#accountDialog [data-act="logout"]');
  await waitMessage(third, '已退出登录。');
  const entryIs = (text) => second.waitForFunction((t) => document.querySelector('.account-entry')?.textContent === t, text);
  await entryIs('登录');
  await logIn(third, email);
  await lineIs(third, PAUSED);
  await entryIs('账号');
  await save(second, BAZI, [{ id: 't2', name: '乙' }]);
  await accountView(second);
  await lineIs(second, PAUSED);
  assert.ok(await second.$('#accountDialog [data-go="unlock"]'), 'the unlock link');
  assert.deepEqual((await cloud(id)).map((r) => r.id), ['t1']);
  assert.deepEqual(JSON.parse(await storeOf(second, BAZI)), [{ id: 't2', name: '乙' }]);
  assert.deepEqual([...second.errors, ...third.errors], []);
  await dev.context.close();
});

test('A tab whose records exchange never gets an answer lets another tab sign out in bounded time, losing nothing', async () => {
  const email = await env.newAccount('tabs-stalled');
  const dev = await env.device({ seed: SEEN });
  // The page clock: the request's time limit is reached without waiting for it.
  await dev.context.clock.install();
  await env.reload(dev);
  await signIn(dev.page, email, 'password 1');
  const id = await accountIdOf(dev.page);
  await save(dev.page, BAZI, [{ id: 'c1', name: '甲' }]);
  await until(async () => (await cloud(id)).length === 1, 'the first chart on the service');
  const second = await env.otherPage(dev);
  await accountView(second);
  await lineIs(second, TICK);

  // The first tab's next exchange goes out over a connection that never
  // answers; its later ones (the page's own timers run on) reach the service,
  // so that no stall of this tab's keeps the records from it at the logout.
  let out = null;
  const stalled = new Promise((ok) => { out = ok; });
  await dev.page.route(`${env.server.url}api/records/sync`, (route) => {
    if (!out) return route.fallback();
    out();
    out = null;
    return undefined;
  });
  await save(dev.page, BAZI, [{ id: 'c2', name: '乙' }, { id: 'c1', name: '甲' }]);
  await stalled;

  await second.click('#accountDialog [data-act="logout"]');
  await until(() => second.evaluate(async () => (await navigator.locks.query()).pending.length > 0),
    'the logout waiting for the first tab');
  // The clock is the context's, and its jump reaches each tab in turn: an
  // exchange that the second tab starts within it, once the first tab lets
  // go, meets its own limit too. That logout is rightly refused, and the
  // user asks again.
  let cut = 0;
  second.on('requestfailed', (r) => { if (r.url().endsWith('api/records/sync')) cut += 1; });
  await dev.page.clock.fastForward(REQUEST_MS);
  // The logout ends, signed out or refused, rather than wait for the first tab.
  await second.waitForFunction(() => {
    const p = document.querySelector('#accountDialog .sheet__message');
    return Boolean(p) && !p.hidden && (p.textContent.startsWith('已退出登录。') || p.classList.contains('is-bad'));
  });
  const ended = await message(second);
  if (ended.text !== '已退出登录。') {
    assert.equal(ended.text, '还有存档没传上服务器，联网后再退出，免得丢失。');
    await until(() => cut > 0, 'the second tab\'s own exchange cut by the jump');
    await second.click('#accountDialog [data-act="logout"]');
    await waitMessage(second, '已退出登录。');
  }
  assert.deepEqual((await cloud(id)).map((r) => JSON.parse(r.data)).sort((x, y) => x.id.localeCompare(y.id)),
    [{ id: 'c1', name: '甲' }, { id: 'c2', name: '乙' }]);
  assert.equal(await storeOf(second, BAZI), '[]');
  assert.equal(await storeOf(second, 'sync.v1'), null);
  await dev.page.waitForFunction(() => document.querySelector('.account-entry')?.textContent === '登录');
  assert.deepEqual([...dev.page.errors, ...second.errors], []);
  await dev.context.close();
});
