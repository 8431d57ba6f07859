// A record deleted in a tool stays deleted on the device and on the service
// when the page that deleted it cannot stand by it: its tab closes at once
// while another tab writes the store from a read older than the deletion, or
// the sign-in had ended on the service, so the page signs out and sets the
// records aside, and the account signs in again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startDevices, signIn, logIn, waitTitle, waitMessage, until,
} from './account-devices.js';
import {
  BAZI, KEYS, TOOLS, watchPages, openTool, holdTab, toolSave, toolDelete, trackRequests, atRest, settle, endSignIn,
} from './record-tools.js';

const SEEN = { 'account.seen': '1' };
const TICK = '卦例命盘已存进账号，换设备登录即见。';
let env;

before(async () => { env = await startDevices(); });
after(() => env?.close());

const accountIdOf = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const live = async (account) => (await env.control('/__records', { account, op: 'dump' })).records
  .filter((r) => !r.deleted).map((r) => `${r.store}/${r.id}`);
const pause = (ms) => new Promise((ok) => { setTimeout(ok, ms); });
const closeDialog = (page) => page.evaluate(() => document.getElementById('accountDialog').close());
const storedIn = (page, key, id) => page.evaluate(([k, rid]) => {
  const list = JSON.parse(localStorage.getItem(k) ?? '[]');
  return Array.isArray(list) && list.some((r) => r?.id === rid);
}, [key, id]);

// Where records of `gone` ("store/id") are still found and records of `kept` are missing.
function misplaced(state, { gone, kept }) {
  const out = [];
  const places = [...state.tabs.map((stores, i) => [`tab ${i}`, stores]), ['service', state.service]];
  for (const [where, stores] of places) {
    const has = new Set(KEYS.flatMap((key) => stores[key].map(([id]) => `${key}/${id}`)));
    for (const k of gone) if (has.has(k)) out.push(`${where}: deleted ${k} is back`);
    for (const k of kept) if (!has.has(k)) out.push(`${where}: ${k} is missing`);
  }
  return out;
}

async function signedInDevice(name) {
  const email = await env.newAccount(name);
  const dev = await env.device({ seed: SEEN });
  await watchPages(dev.context);
  await dev.page.close();
  const requests = trackRequests(dev.context);
  return { email, dev, requests };
}

test('A record deleted in a tab that closes at once stays deleted when another tab then saves from a read older than the deletion', async () => {
  const { email, dev, requests } = await signedInDevice('gone-closed');
  const url = env.server.url;
  const writers = [];
  const gone = [];
  const kept = [];
  // Rounds whose tab closed before the writer went on.
  let raced = 0;
  let account = null;
  for (const key of KEYS) {
    const writer = await openTool(dev, url, key);
    writers.push(writer);
    if (!account) {
      await signIn(writer, email, 'password 1');
      account = await accountIdOf(writer);
      await closeDialog(writer);
    }
    for (let round = 0; round < 2; round++) {
      const closing = await openTool(dev, url, key);
      const doomed = await toolSave(closing, key, `删${round}`);
      assert.ok(doomed.ok && doomed.id, `${key}: ${doomed.text}`);
      // The writer's copy holds the record, and so does the service: the deletion has to be sent.
      await until(() => storedIn(writer, key, doomed.id), 'the record in the writing tab');
      await until(async () => (await live(account)).includes(`${key}/${doomed.id}`), 'the record on the service');
      // The writer stands still with its copy as it is; the other tab deletes and is closed at once.
      await atRest(writer, requests);
      const hold = await holdTab(writer, url);
      const saving = toolSave(writer, key, `存${round}`, { gate: true });
      await hold.reached;
      const deleting = toolDelete(closing, key, doomed.id);
      // Should the deletion wait for something the writer held as it stood
      // still, the writer goes on after a while, and this round is no race.
      const early = await Promise.race([deleting, pause(5000).then(() => null)]);
      if (early) {
        await closing.close();
        raced += 1;
      }
      hold.release();
      const deleted = await deleting;
      assert.ok(deleted.ok, `${key}: ${deleted.text}`);
      if (!early) await closing.close();
      const saved = await saving;
      assert.ok(saved.ok && saved.id, `${key}: ${saved.text}`);
      gone.push(`${key}/${doomed.id}`);
      kept.push(`${key}/${saved.id}`);
    }
  }
  const settled = await settle(env, account, writers, requests, { locks: true });
  assert.deepEqual(misplaced(settled, { gone, kept }), []);
  assert.ok(settled.settled, 'the tabs never came to rest');
  for (const [i, writer] of writers.entries()) {
    await writer.reload();
    await writer.waitForSelector(TOOLS[KEYS[i]].ready, { state: 'attached' });
  }
  const reloaded = await settle(env, account, writers, requests, { locks: true });
  assert.deepEqual(misplaced(reloaded, { gone, kept }), [], 'after reloading');
  assert.ok(raced > 0, 'no deletion came through while the writer stood still');
  assert.deepEqual(writers.flatMap((page) => page.errors), []);
  await dev.context.close();
});

// After the page learns that its sign-in ended, the account signs in again on it: at once, or after another account came and went.
const SIGNED_OUT = [
  { how: 'signing in again', between: false },
  { how: 'another account signing in and out, and then this one again', between: true },
];

for (const { how, between } of SIGNED_OUT) {
  test(`A record deleted while the sign-in had ended on the service stays deleted after ${how}`, async () => {
    const { email, dev, requests } = await signedInDevice('gone-out');
    const page = await openTool(dev, env.server.url, BAZI);
    await signIn(page, email, 'password 1');
    const account = await accountIdOf(page);
    await closeDialog(page);
    const keep = await toolSave(page, BAZI, '留');
    const doomed = await toolSave(page, BAZI, '删');
    assert.ok(keep.ok && doomed.ok, `${keep.text} ${doomed.text}`);
    const both = [`${BAZI}/${keep.id}`, `${BAZI}/${doomed.id}`];
    await until(async () => {
      const held = await live(account);
      return both.every((k) => held.includes(k));
    }, 'both records on the service');

    await endSignIn(env, dev);
    const deleted = await toolDelete(page, BAZI, doomed.id);
    assert.ok(deleted.ok, deleted.text);
    // Its next exchange is refused: the page finds itself signed out.
    await page.waitForFunction(() => document.querySelector('.account-entry')?.textContent === '登录');
    assert.ok((await live(account)).includes(`${BAZI}/${doomed.id}`), 'nothing reached the service while signed out');

    // The question a save may have opened (whether to seal the records) is put away.
    await closeDialog(page);
    if (between) {
      const second = await env.newAccount('gone-between');
      await signIn(page, second, 'password 1');
      await page.waitForFunction((t) => document.querySelector('[data-sync]')?.textContent === t, TICK);
      await page.click('#accountDialog [data-act="logout"]');
      await waitMessage(page, '已退出登录。');
      await logIn(page, email);
    } else {
      await signIn(page, email, 'password 1');
    }
    await waitTitle(page, '账号');
    await closeDialog(page);

    const want = { gone: [`${BAZI}/${doomed.id}`], kept: [`${BAZI}/${keep.id}`] };
    const settled = await settle(env, account, [page], requests, { locks: true });
    assert.deepEqual(misplaced(settled, want), []);
    assert.ok(settled.settled, 'the page never came to rest');
    await page.reload();
    await page.waitForSelector(TOOLS[BAZI].ready, { state: 'attached' });
    const reloaded = await settle(env, account, [page], requests, { locks: true });
    assert.deepEqual(misplaced(reloaded, want), [], 'after reloading');
    assert.deepEqual(page.errors, []);
    await dev.context.close();
  });
}
