// The sync driver in Chromium against a test service that answers wrongly or
// changed under the device: a malformed reply is refused whole and shown as
// an error, a service whose api/me and sync replies disagree
// on the mode costs one bounded run per trigger, and a device whose account
// was switched to end-to-end encryption elsewhere learns it at its next
// exchange, with or without a record of its own to push.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createMaterial, sealRecord } from '../../web/shared/e2e.js';
import { startDevices, signIn, save, comeBack, storeOf, shadowOf, until } from './account-devices.js';
import { fillStorageFor } from './harness.js';

const BAZI = 'bazi.charts.v1';
const SEEN = { 'account.seen': '1' };
const TICK = '卦例命盘已存进账号，换设备登录即见。';
const PAUSED = '存档同步已暂停，这台设备解锁后接着传。';
let env;

before(async () => { env = await startDevices(); });
after(() => env?.close());

const accountIdOf = (dev) => dev.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const syncLine = (dev) => dev.page.$eval('[data-sync]', (p) => ({ text: p.textContent, ok: p.classList.contains('is-ok') }));
const lineIs = (dev, text) => dev.page.waitForFunction((t) => document.querySelector('[data-sync]')?.textContent === t, text);
const shadow = (dev) => shadowOf(dev.page);
const count = (dev, path) => dev.calls.filter((c) => c.path === path).length;

// Signed in, with its first exchange answered: the line already reads as
// synced before that, when the device has nothing of its own to push.
async function signedInDevice(email) {
  const dev = await env.device({ seed: SEEN });
  await signIn(dev.page, email, 'password 1');
  await lineIs(dev, TICK);
  await until(async () => Boolean(await shadow(dev)), 'the first exchange answered');
  return dev;
}

test('A reply that names another id inside a record is refused whole: the second device keeps its own and later gets both right', async () => {
  const email = await env.newAccount('foreign');
  const a = await signedInDevice(email);
  await save(a.page, BAZI, [{ id: 'b1', name: '甲' }, { id: 'b2', name: '乙' }]);
  await until(async () => Object.keys((await shadow(a))?.items?.[BAZI] ?? {}).length === 2, 'both synced');
  const id = await accountIdOf(a);
  await env.control('/__records', { account: id, op: 'misbehave', how: 'foreign-id' });
  const b = await env.device({ seed: { ...SEEN, [BAZI]: JSON.stringify([{ id: 'mine' }]) } });
  await signIn(b.page, email, 'password 1');
  await lineIs(b, '存档同步出错：服务器的存档回复看不懂，请稍后再试。');
  assert.deepEqual(JSON.parse(await storeOf(b.page, BAZI)), [{ id: 'mine' }]);
  assert.equal(await storeOf(b.page, 'sync.v1'), null);

  await env.control('/__records', { account: id, op: 'misbehave', how: null });
  await comeBack(b.page);
  await lineIs(b, TICK);
  const byId = (list) => [...list].sort((x, y) => x.id.localeCompare(y.id));
  const want = [{ id: 'b1', name: '甲' }, { id: 'b2', name: '乙' }, { id: 'mine' }];
  assert.deepEqual(byId(JSON.parse(await storeOf(b.page, BAZI))), want);
  const cloud = (await env.control('/__records', { account: id, op: 'dump' })).records.filter((r) => !r.deleted);
  assert.deepEqual(byId(cloud.map((r) => JSON.parse(r.data))), want);
  assert.deepEqual([...a.page.errors, ...b.page.errors], []);
  await a.context.close();
  await b.context.close();
});

test('A merge that finds the device storage full says so in Chinese, and the store stays as it was', async () => {
  const email = await env.newAccount('full');
  const a = await signedInDevice(email);
  await save(a.page, BAZI, [{ id: 'b1', name: '甲' }]);
  await until(async () => Boolean((await shadow(a))?.items?.[BAZI]?.b1), 'the chart synced');
  const b = await env.device({ seed: { ...SEEN, [BAZI]: JSON.stringify([{ id: 'mine' }]) } });
  // The store takes no more, as when it has reached the origin's quota.
  await fillStorageFor(b.page, BAZI);
  await signIn(b.page, email, 'password 1');
  await lineIs(b, '存档同步出错：本机存储已满，未写入。请删去一些不用的存档后重试。');
  assert.deepEqual(JSON.parse(await storeOf(b.page, BAZI)), [{ id: 'mine' }]);
  assert.deepEqual([...a.page.errors, ...b.page.errors], []);
  await a.context.close();
  await b.context.close();
});

test('A service whose api/me and sync replies keep naming different modes gets one bounded run per trigger', async () => {
  const email = await env.newAccount('disagree');
  const a = await signedInDevice(email);
  const id = await accountIdOf(a);
  await env.control('/__records', { account: id, op: 'misbehave', how: 'mode-other' });
  a.calls.length = 0;
  await comeBack(a.page);
  await lineIs(a, '存档同步出错：这个账号的存档已端到端加密。');

  // Once the service agrees again, the next trigger runs once and the tick comes back.
  await env.control('/__records', { account: id, op: 'misbehave', how: null });
  await comeBack(a.page);
  await lineIs(a, TICK);
  assert.deepEqual([count(a, 'api/records/sync'), count(a, 'api/me')], [4 + 1, 3]);
  assert.deepEqual(a.page.errors, []);
  await a.context.close();
});

test('Devices learn at their next exchange that another device switched encryption on, with or without records to push', async () => {
  const email = await env.newAccount('switched');
  const a = await signedInDevice(email);
  await save(a.page, BAZI, [{ id: 's1', name: '甲' }]);
  await until(async () => Boolean((await shadow(a))?.items?.[BAZI]?.s1), 's1 synced');
  const quiet = await signedInDevice(email);
  const pushing = await signedInDevice(email);
  pushing.down = true;
  await save(pushing.page, BAZI, [{ id: 'p1' }, { id: 's1', name: '甲' }]);
  await lineIs(pushing, '还有 1 条存档待传，联网后自动同步。');

  // Switched on elsewhere, then a sealed record added there.
  const id = await accountIdOf(a);
  const { material, keys } = await createMaterial({ accountId: id, passphrase: 'passphrase', recovery: 'ABCDE-FGHJK-MNPQR-STVWX-YZ012', iter: 100000 });
  const sealed = (rid, value) => sealRecord(keys, id, BAZI, rid, JSON.stringify(value));
  await env.asAccount(id, '/api/records/e2e/stage', { fresh: true, items: [{ store: BAZI, id: 's1', ...(await sealed('s1', { id: 's1', name: '甲' })) }] });
  const state = await env.control('/__records', { account: id, op: 'dump' });
  await env.asAccount(id, '/api/records/e2e/enable', { material, version: state.version });
  await env.asAccount(id, '/api/records/sync', {
    since: state.version, epoch: state.epoch, changes: [{ store: BAZI, id: 's2', base: 0, ...(await sealed('s2', { id: 's2' })) }],
  });

  for (const dev of [quiet, pushing]) {
    dev.down = false;
    await comeBack(dev.page);
    await lineIs(dev, PAUSED);
    assert.deepEqual(await syncLine(dev), { text: PAUSED, ok: false });
    assert.ok(await dev.page.$('#accountDialog [data-go="unlock"]'), 'the unlock link');
  }
  assert.deepEqual(JSON.parse(await storeOf(pushing.page, BAZI)), [{ id: 'p1' }, { id: 's1', name: '甲' }]);
  assert.deepEqual(JSON.parse(await storeOf(quiet.page, BAZI)), [{ id: 's1', name: '甲' }]);
  assert.deepEqual([...a.page.errors, ...quiet.page.errors, ...pushing.page.errors], []);
  for (const dev of [a, quiet, pushing]) await dev.context.close();
});
