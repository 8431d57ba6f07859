// Two pages of one device (tabs sharing local storage and the sign-in cookie)
// in Chromium against the test service, the first page's records exchange
// answered late: whatever the second page does meanwhile (signing out,
// signing another account in, saving, editing and deleting a chart), every
// record ends in its own account and on the device, with no conflict copy
// and no deleted record coming back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startDevices, waitMessage, signIn, logIn, storeOf, save, comeBack, until,
} from './account-devices.js';

const BAZI = 'bazi.charts.v1';
const SEEN = { 'account.seen': '1' };
let env;

before(async () => { env = await startDevices(); });
after(() => env?.close());

const list = async (page) => JSON.parse((await storeOf(page, BAZI)) ?? '[]');
const accountIdOf = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const byId = (items) => [...items].sort((x, y) => x.id.localeCompare(y.id));
const cloud = async (accountId) => byId((await env.control('/__records', { account: accountId, op: 'dump' }))
  .records.filter((r) => !r.deleted).map((r) => JSON.parse(r.data)));

async function account(name) {
  const email = env.uniqueEmail(name);
  await env.control('/__account', { email, password: 'password 1' });
  return email;
}

// The device and the service agree: the stores are the account's records as
// they stand, and the shadow is that account's with nothing left to send.
const settled = (page, accountId) => until(async () => {
  const here = await page.evaluate(async (owner) => {
    const sync = await import('./shared/sync.js');
    return sync.shadowHead(localStorage)?.owner === owner && sync.unsynced(localStorage, owner) === 0;
  }, accountId);
  return here && JSON.stringify(byId(await list(page))) === JSON.stringify(await cloud(accountId));
}, 'the device and the service agree');

async function logOut(page) {
  if (!(await page.$('#accountDialog[open]'))) await page.click('.account-entry');
  await page.click('#accountDialog [data-act="logout"]');
  await waitMessage(page, '已退出登录。');
}

// A device signed in to `email` with `records` synced, a second page open,
// and the first page's next exchange started with its answer held.
async function twoPages(email, records) {
  const dev = await env.device({ seed: SEEN });
  await signIn(dev.page, email, 'password 1');
  const id = await accountIdOf(dev.page);
  await save(dev.page, BAZI, records);
  await settled(dev.page, id);
  const second = await env.otherPage(dev);
  const held = await env.holdAnswer(dev, dev.page);
  await comeBack(dev.page);
  await held.answered;
  return { dev, first: dev.page, second, held, id };
}

// Runs `steps` in the second page while the first page's answer is held, and
// lets the answer go once they are done or wait for the first page's round.
async function whileHeld(held, page, steps) {
  let done = false;
  const run = steps().finally(() => { done = true; });
  await until(async () => done || page.evaluate(async () => (await navigator.locks.query()).pending.length > 0),
    'the second page done, or waiting for the first');
  held.release();
  await run;
}

// The first account signs in again in the second page: the service and the
// device hold its charts, and nothing waits aside.
async function backIn({ dev, first, second, id }, email, charts) {
  await logIn(second, email);
  await settled(second, id);
  assert.deepEqual(await cloud(id), charts);
  assert.deepEqual(byId(await list(second)), charts);
  assert.equal(await storeOf(second, 'sync.aside.v1'), null);
  assert.deepEqual([...first.errors, ...second.errors], []);
  await dev.context.close();
}

// Mended fault: the late answer wrote the old shadow back over the signed-out
// device, and the next sign-in pushed every record of the account as deleted.
test('A late answer after a logout in another page deletes nothing: the account keeps its charts and gets them back', async () => {
  const email = await account('late-out');
  const charts = [{ id: 'c1', name: '甲' }, { id: 'c2', name: '乙' }, { id: 'c3', name: '丙' }];
  const { dev, first, second, held, id } = await twoPages(email, charts);
  await whileHeld(held, second, () => logOut(second));
  // The first page is signed out too, once its late answer was taken.
  await comeBack(first);
  await first.waitForFunction(() => document.querySelector('.account-entry')?.textContent === '登录');
  assert.deepEqual(await list(second), []);
  assert.equal(await storeOf(second, 'sync.v1'), null);

  await backIn({ dev, first, second, id }, email, charts);
});

// Mended fault: the late answer made the first account the shadow's owner over
// the second account's records; they were then set aside as the first
// account's and pushed into it, and the first account's charts deleted.
test('A late answer after another page switched accounts leaves each account its own charts', async () => {
  const emailA = await account('late-a');
  const emailB = await account('late-b');
  const charts = [{ id: 'c1', name: '甲' }, { id: 'c2', name: '乙' }];
  const { dev, first, second, held, id } = await twoPages(emailA, charts);
  let idB;
  await whileHeld(held, second, async () => {
    await logOut(second);
    await logIn(second, emailB);
    idB = await accountIdOf(second);
    await save(second, BAZI, [{ id: 'b1', name: '丁' }]);
    await settled(second, idB);
  });
  // The first page is signed in, to the second account once it followed, and exchanges again.
  await first.waitForFunction(() => document.querySelector('.account-entry')?.textContent !== '登录');
  const later = held.later;
  await comeBack(first);
  await until(() => held.later > later, 'a later exchange of the first page');
  await first.close();

  await comeBack(second);
  await settled(second, idB);
  assert.deepEqual(await cloud(idB), [{ id: 'b1', name: '丁' }]);
  await logOut(second);
  await backIn({ dev, first, second, id }, emailA, charts);
  assert.deepEqual(await cloud(idB), [{ id: 'b1', name: '丁' }]);
});

// Mended fault: the late answer rolled the shadow back past a chart the other
// page had pushed; its next edit became a copy "~2" and the chart kept its
// old text, and its deletion did not hold.
test('A late answer in the same account after another page saved a chart: its edit and deletion make no copy', async () => {
  const email = await account('late-same');
  const { dev, first, second, held, id } = await twoPages(email, [{ id: 'c1', name: '甲' }]);
  await whileHeld(held, second, async () => {
    await save(second, BAZI, [{ id: 'n', name: '新' }, { id: 'c1', name: '甲' }]);
    await settled(second, id);
  });
  // The edit goes out at once, before any later exchange of the first page.
  await save(second, BAZI, [{ id: 'n', name: '改' }, { id: 'c1', name: '甲' }]);
  await settled(second, id);
  assert.deepEqual(await cloud(id), [{ id: 'c1', name: '甲' }, { id: 'n', name: '改' }]);
  await save(second, BAZI, [{ id: 'c1', name: '甲' }]);
  await settled(second, id);
  await comeBack(second);
  await settled(second, id);
  assert.deepEqual(await cloud(id), [{ id: 'c1', name: '甲' }]);
  assert.deepEqual(await list(second), [{ id: 'c1', name: '甲' }]);
  assert.deepEqual([...first.errors, ...second.errors], []);
  await dev.context.close();
});
