// Saved records over a slow line and late answers, in Chromium against the
// test service through a loopback relay whose time runs on the page's clock:
// a large upload and a large answer that keep moving finish, an exchange whose
// answer came too late loses no text and brings nothing back, and a switch
// of encryption answered too late is told as it is.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { SHOTS } from './harness.js';
import { BATCH_BYTES } from '../../web/shared/sync.js';
import {
  waitTitle, signIn, go, save, comeBack, until,
} from './account-devices.js';
import { byId, onSlowLine } from './line-devices.js';

const LIUYAO = 'liuyao.records.v1';
const BAZI = 'bazi.charts.v1';
const SEEN = { 'account.seen': '1' };
const TICK = '卦例命盘已存进账号，换设备登录即见。';
const WAITING = '存档还没与服务器对齐，联网后自动同步。';
const {
  env, accountIdOf, cloud, lineIs, local, lineDevice,
} = onSlowLine();

before(async () => {
  await mkdir(SHOTS, { recursive: true });
});

const lineText = (page) => page.textContent('[data-sync]');
// No page of the device holds the records lock: its round has ended.
const roundsEnded = (page) => until(() => page.evaluate(async () => (await navigator.locks.query()).held.length === 0),
  'the round at an end');
// The dialog's message once the flow under way has ended.
const settledMessage = async (page) => {
  await page.waitForFunction(() => {
    const text = document.querySelector('#accountDialog .sheet__message')?.textContent ?? '';
    return text && !text.startsWith('正在');
  });
  return page.textContent('#accountDialog .sheet__message');
};

// A six-line case with a note of `size` characters.
const caseOf = (i, size) => ({ id: `case${i}`, name: `卦${i}`, note: '爻'.repeat(size) });

test('A large upload on a slow line moves in pieces that each finish, until every record is on the service', async () => {
  const email = await env().newAccount('line-up');
  // 150 cases of about 5 kB each over 30 kB/s: 26 s at once, each piece within 9 s.
  const cases = Array.from({ length: 150 }, (_, i) => caseOf(i, 1700));
  const { dev, on } = await lineDevice({ [LIUYAO]: JSON.stringify(cases) }, { up: 30_000 });
  await signIn(dev.page, email, 'password 1');
  const id = await accountIdOf(dev.page);
  await until(async () => on.gaveUp > 0 || (await cloud(id)).length === cases.length, 'every case on the service, or one given up');
  assert.equal(on.gaveUp, 0, 'no exchange cut off while it moved');
  await lineIs(dev.page, TICK);
  const sent = dev.calls.filter((c) => c.path === 'api/records/sync').map((c) => Buffer.byteLength(c.body));
  assert.ok(sent.length > 1 && sent.every((n) => n <= BATCH_BYTES), `exchanges of ${sent.join(', ')} bytes`);
  assert.deepEqual((await cloud(id)).map((r) => JSON.parse(r.data).id).sort(), cases.map((c) => c.id).sort());
  assert.deepEqual(dev.page.errors, []);
  await dev.context.close();
});

test('A large answer that keeps coming arrives whole, and until it has the account view says the records wait', async () => {
  const email = await env().newAccount('line-down');
  const seeded = await env().device({ seed: SEEN });
  await signIn(seeded.page, email, 'password 1');
  const id = await accountIdOf(seeded.page);
  await seeded.context.close();
  // 200 records of about 1.5 kB on the service: 30 s of answer at 10 kB/s.
  const records = Array.from({ length: 200 }, (_, i) => ({ id: `chart${i}`, name: `命${i}`, note: '命'.repeat(500) }));
  await env().asAccount(id, '/api/records/sync', {
    since: 0, changes: records.map((r) => ({ store: BAZI, id: r.id, data: JSON.stringify(r), base: 0 })),
  });

  // A new device whose answers break off.
  const { dev, on } = await lineDevice({}, { down: 10_000 });
  const cut = on.hold('api/records/sync', 'cut', { lasting: true });
  await signIn(dev.page, email, 'password 1');
  await cut;
  await roundsEnded(dev.page);
  assert.equal(await lineText(dev.page), WAITING);
  assert.deepEqual(await local(dev.page, BAZI), []);
  await dev.page.screenshot({ path: `${SHOTS}account-sync-line-waiting.png` });

  on.lift();
  await comeBack(dev.page);
  await until(async () => on.gaveUp > 0 || (await local(dev.page, BAZI)).length === 200, 'every record here, or the answer given up');
  assert.equal(on.gaveUp, 0, 'the answer never cut off while it came');
  await lineIs(dev.page, TICK);
  assert.deepEqual((await local(dev.page, BAZI)).map((r) => r.id).sort(), records.map((r) => r.id).sort());
  assert.deepEqual(dev.page.errors, []);
  await dev.context.close();
});

// An edit of a chart goes out; the service takes it, but its answer comes too
// late, breaks off, or never passes the program's forwarding. Then the user changes the chart again, or another
// device does, or nothing happens; the next rounds end as the last hand left it. Another device's edit
// after it is one this device cannot tell from an edit made before its own arrived: it keeps both.
const LATE = [
  { name: 'an edit made meanwhile', how: 'late', meanwhile: 'edit', ends: [{ id: 'r1', name: '丙' }] },
  { name: 'an edit made meanwhile, the answer broken off', how: 'cut', meanwhile: 'edit', ends: [{ id: 'r1', name: '丙' }] },
  {
    name: 'an edit made meanwhile, the program\'s forwarding given up on the answer', how: 'forwarding',
    meanwhile: 'edit', ends: [{ id: 'r1', name: '丙' }],
  },
  { name: 'a deletion made meanwhile', how: 'late', meanwhile: 'delete', ends: [] },
  {
    name: 'another device\'s edit after it', how: 'late', meanwhile: 'elsewhere',
    ends: [{ id: 'r1', name: '丁' }, { id: 'r1~2', name: '乙' }],
  },
  { name: 'nothing more', how: 'late', meanwhile: 'nothing', ends: [{ id: 'r1', name: '乙' }] },
];

for (const c of LATE) {
  test(`An exchange the service took but never answered, then ${c.name}: no text lost, none brought back`, async () => {
    const email = await env().newAccount('line-late');
    const { dev, on } = await lineDevice({}, {});
    await signIn(dev.page, email, 'password 1');
    const id = await accountIdOf(dev.page);
    await save(dev.page, BAZI, [{ id: 'r1', name: '甲' }]);
    await until(async () => (await cloud(id)).length === 1, 'the first chart on the service');
    await lineIs(dev.page, TICK);

    const taken = on.hold('api/records/sync', c.how);
    await save(dev.page, BAZI, [{ id: 'r1', name: '乙' }]);
    await taken;
    await lineIs(dev.page, '还有 1 条存档待传，联网后自动同步。');
    assert.deepEqual((await cloud(id)).map((r) => JSON.parse(r.data)), [{ id: 'r1', name: '乙' }]);

    if (c.meanwhile === 'edit') await save(dev.page, BAZI, [{ id: 'r1', name: '丙' }]);
    if (c.meanwhile === 'delete') await save(dev.page, BAZI, []);
    if (c.meanwhile === 'elsewhere' || c.meanwhile === 'nothing') {
      if (c.meanwhile === 'elsewhere') {
        const [held] = await cloud(id);
        await env().asAccount(id, '/api/records/sync', {
          since: 0, changes: [{ store: BAZI, id: 'r1', data: JSON.stringify({ id: 'r1', name: '丁' }), base: held.version }],
        });
      }
      await comeBack(dev.page);
    }
    await lineIs(dev.page, TICK);
    assert.deepEqual(byId((await cloud(id)).map((r) => JSON.parse(r.data))), byId(c.ends));
    assert.deepEqual(byId(await local(dev.page, BAZI)), byId(c.ends));
    assert.deepEqual(dev.page.errors, []);
    await dev.context.close();
  });
}

test('Switching encryption on, then off, where the service takes the switch and its answer comes too late', async () => {
  const email = await env().newAccount('line-e2e');
  const { dev, on } = await lineDevice({}, {});
  const page = dev.page;
  await signIn(page, email, 'password 1');
  const id = await accountIdOf(page);
  await save(page, BAZI, [{ id: 's1', name: '甲' }]);
  await until(async () => (await cloud(id)).length === 1, 'the first chart on the service');

  await go(page, 'settings', '账号设置');
  await go(page, 'e2e', '改用端到端加密');
  const fill = (form, name, value) => page.fill(`#accountDialog form[data-form="${form}"] [name="${name}"]`, value);
  const submit = (form) => page.click(`#accountDialog form[data-form="${form}"] .sheet__btn--main`);
  await fill('e2e-pass', 'pass', 'line pass');
  await fill('e2e-pass', 'pass2', 'line pass');
  await submit('e2e-pass');
  await waitTitle(page, '抄下恢复码');
  await fill('e2e-code', 'code', await page.textContent('.acct__code'));
  const enabled = on.hold('api/records/e2e/enable');
  await submit('e2e-code');
  await enabled;
  assert.equal(await settledMessage(page), '端到端加密已开启。');
  assert.equal((await env().control('/__records', { account: id, op: 'dump' })).mode, 'e2e');
  // The device holds the keys: what it saves goes sealed.
  await save(page, BAZI, [{ id: 's2', name: '乙' }, { id: 's1', name: '甲' }]);
  await until(async () => (await cloud(id)).some((r) => r.id === 's2'), 'the second chart on the service');
  assert.equal(typeof (await cloud(id)).find((r) => r.id === 's2').sealed, 'string');

  await go(page, 'e2e-off', '关闭端到端加密');
  await fill('e2e-off', 'pass', 'line pass');
  const disabled = on.hold('api/records/e2e/disable');
  await submit('e2e-off');
  await disabled;
  assert.equal(await settledMessage(page), '端到端加密已关闭，存档已改回服务端加密。');
  assert.equal((await env().control('/__records', { account: id, op: 'dump' })).mode, 'server');
  assert.deepEqual(await page.$$eval('.acct__cipher [role="radio"]', (r) => r.map((o) => o.getAttribute('aria-checked')).slice(0, 2)),
    ['true', 'false']);
  assert.deepEqual(page.errors, []);
  await dev.context.close();
});
