// What the page tests of a device on the slow line ask of it and of the
// service: `env()` gives what startDevices() of account-devices.js gave,
// `line()` what startLine() of slow-line.js gave (both set up before the tests).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { startDevices, storeOf, until } from './account-devices.js';
import { startLine } from './slow-line.js';

const SEEN = { 'account.seen': '1' };
const TICK = '卦例命盘已存进账号，换设备登录即见。';

// Records in the order of their ids, as the store and the service each list them in their own.
export const byId = (list) => [...list].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));

export function lineDevices(env, line) {
  return {
    accountIdOf: (page) => page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id),
    // The account's live records on the service.
    cloud: async (id) => (await env().control('/__records', { account: id, op: 'dump' })).records.filter((r) => !r.deleted),
    // The account's live records on the service, as the records themselves, in the order of their ids.
    held: async (id) => byId((await env().control('/__records', { account: id, op: 'dump' })).records
      .filter((r) => !r.deleted).map((r) => JSON.parse(r.data))),
    lineIs: (page, text) => page.waitForFunction((t) => document.querySelector('[data-sync]')?.textContent === t, text),
    local: async (page, key) => JSON.parse((await storeOf(page, key)) ?? '[]'),
    // Once the device's line tells all is in, the account (account id `id`)
    // and the device's store `key` both hold `ends`, in the order of their
    // ids, and the page threw nothing. Closes the device.
    async endsWith(dev, id, key, ends) {
      await dev.page.waitForFunction((t) => document.querySelector('[data-sync]')?.textContent === t, TICK);
      const account = async () => byId((await env().control('/__records', { account: id, op: 'dump' })).records
        .filter((r) => !r.deleted && r.store === key).map((r) => JSON.parse(r.data)));
      const device = async () => byId(JSON.parse((await storeOf(dev.page, key)) ?? '[]'));
      // The line may still tell of a round before the last one: what lasts is
      // waited for, and what is there then is what counts.
      await until(async () => isDeepStrictEqual(await account(), ends) && isDeepStrictEqual(await device(), ends), 'the ends')
        .catch(() => {});
      assert.deepEqual(await account(), ends, 'in the account');
      assert.deepEqual(await device(), ends, 'on the device');
      assert.deepEqual(dev.page.errors, []);
      await dev.context.close();
    },
    // A device whose page runs on its installed clock, on the line at the given rates.
    async lineDevice(seed, rates) {
      const dev = await env().device({ seed: { ...SEEN, ...seed } });
      await dev.context.clock.install();
      const on = await line().attach(dev, dev.page, rates);
      await env().reload(dev);
      return { dev, on };
    },
  };
}

// Starts the devices and the slow line before a file's tests and ends them
// after: what lineDevices gives, with `env()` and `line()`.
export function onSlowLine() {
  let env;
  let line;
  before(async () => {
    env = await startDevices();
    line = await startLine(env.service);
  });
  after(async () => {
    await line?.close();
    await env?.close();
  });
  return { env: () => env, line: () => line, ...lineDevices(() => env, () => line) };
}
