// Saved records where a change whose answer never came meets another
// device's change, in Chromium against the test service through a loopback
// relay whose time runs on the page's clock: neither side's text is lost, and
// a large store still reaches the service over a line too slow for one
// exchange's worth of bytes within the page's time limit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  signIn, save, comeBack, until,
} from './account-devices.js';
import { byId, onSlowLine } from './line-devices.js';

const LIUYAO = 'liuyao.records.v1';
const BAZI = 'bazi.charts.v1';
const TICK = '卦例命盘已存进账号，换设备登录即见。';
const ONE_LEFT = '还有 1 条存档待传，联网后自动同步。';
const {
  env, accountIdOf, cloud, held, lineIs, local, lineDevice,
} = onSlowLine();


// Stops the page's time where it is, so that no timer of the page runs a
// round until `resume`.
async function pause(page) {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
}

// The chart r1 was 甲 on the service and here; the user edits it to 乙, and
// that exchange goes unanswered: the service took it and the answer came too
// late ('late'), or it stalled on the line before the service saw it
// ('stall'), or the program's forwarding refused it at once ('refused'). With
// no round of this device in between, another device changes r1 on top of what
// the service holds (to 丁, or deletes it), and then this device edits r1
// again (丙), deletes it, or does nothing. Where the two meet, no text is
// lost: a deletion never takes the other side's text, and of two texts the
// other device's keeps r1 while this device's goes as a copy r1~2.
const MEET = [
  {
    name: 'an answer too late, another device\'s edit, then an edit here', how: 'late', elsewhere: 'edit', here: 'edit',
    ends: [{ id: 'r1', name: '丁' }, { id: 'r1~2', name: '丙' }],
  },
  {
    name: 'an answer too late, another device\'s edit, then a deletion here', how: 'late', elsewhere: 'edit', here: 'delete',
    ends: [{ id: 'r1', name: '丁' }],
  },
  {
    name: 'a push stalled before the service saw it, then another device\'s edit', how: 'stall', elsewhere: 'edit', here: 'nothing',
    ends: [{ id: 'r1', name: '丁' }, { id: 'r1~2', name: '乙' }],
  },
  {
    name: 'a push the program\'s forwarding refused, then another device\'s edit', how: 'refused', elsewhere: 'edit', here: 'nothing',
    ends: [{ id: 'r1', name: '丁' }, { id: 'r1~2', name: '乙' }],
  },
  // Which id this device's text then takes is its own affair; its text stays.
  {
    name: 'a push the program\'s forwarding refused, then another device\'s deletion', how: 'refused', elsewhere: 'delete', here: 'nothing',
    ends: [{ name: '乙' }], anyId: true,
  },
];

for (const c of MEET) {
  test(`A change unanswered meets another device's: ${c.name}; no text lost`, async () => {
    const email = await env().newAccount('meet');
    const { dev, on } = await lineDevice({}, {});
    const { page } = dev;
    await signIn(page, email, 'password 1');
    const id = await accountIdOf(page);
    await save(page, BAZI, [{ id: 'r1', name: '甲' }]);
    await until(async () => (await cloud(id)).length === 1, 'the first chart on the service');
    await lineIs(page, TICK);

    const given = on.hold('api/records/sync', c.how);
    await save(page, BAZI, [{ id: 'r1', name: '乙' }]);
    await given;
    await lineIs(page, ONE_LEFT);
    assert.deepEqual(await held(id), [{ id: 'r1', name: c.how === 'late' ? '乙' : '甲' }], 'the service as the exchange left it');

    await pause(page);
    const [there] = await cloud(id);
    const data = c.elsewhere === 'edit' ? JSON.stringify({ id: 'r1', name: '丁' }) : null;
    await env().asAccount(id, '/api/records/sync', { since: 0, changes: [{ store: BAZI, id: 'r1', data, base: there.version }] });
    if (c.here === 'edit') await save(page, BAZI, [{ id: 'r1', name: '丙' }]);
    if (c.here === 'delete') await save(page, BAZI, []);
    if (c.here === 'nothing') await comeBack(page);
    await page.clock.resume();

    await lineIs(page, TICK);
    const ends = await held(id);
    assert.deepEqual(byId(await local(page, BAZI)), ends, 'the device holds what the service holds');
    assert.deepEqual(c.anyId ? ends.map((r) => ({ name: r.name })) : ends, byId(c.ends));
    assert.deepEqual(page.errors, []);
    await dev.context.close();
  });
}

// In a browser the upload must pass within the page's limit; through the program's forwarding
// the upload and the answer (which lists the records sent) within its 15 s.
const SLOW = [
  { name: 'in a browser, 10 kB/s up', rates: { up: 10_000 } },
  { name: 'through the program\'s forwarding, 10 kB/s both ways', rates: { up: 10_000, down: 10_000, whole: 15_000 } },
];

for (const slow of SLOW) test(`A store far larger than a slow line passes within the time limits reaches the service whole (${slow.name})`, async () => {
  const email = await env().newAccount('meet-slow');
  // 40 cases of about 9 kB each: some 360 kB, over 10 kB/s.
  const cases = Array.from({ length: 40 }, (_, i) => ({ id: `case${i}`, name: `卦${i}`, note: '爻'.repeat(3000) }));
  const { dev } = await lineDevice({ [LIUYAO]: JSON.stringify(cases) }, slow.rates);
  // An exchange the page gave up on ends its run: the page comes back into view for the next.
  let failed = 0;
  dev.page.on('requestfailed', (r) => {
    if (r.url().endsWith('/api/records/sync')) failed += 1;
  });
  // The program's forwarding gives up with its word for no connection.
  dev.page.on('response', (r) => {
    if (r.url().endsWith('/api/records/sync') && r.status() === 503) failed += 1;
  });
  await signIn(dev.page, email, 'password 1');
  const id = await accountIdOf(dev.page);
  let followed = 0;
  await until(async () => {
    if ((await cloud(id)).length === cases.length) return true;
    if (failed > followed) {
      followed = failed;
      await comeBack(dev.page);
    }
    return false;
  }, 'every case on the service');
  await lineIs(dev.page, TICK);
  assert.deepEqual(await held(id), byId(cases));
  assert.deepEqual(byId(await local(dev.page, LIUYAO)), byId(cases));
  assert.deepEqual(dev.page.errors, []);
  await dev.context.close();
});
