// What another device wrote is never written over, in Chromium with two
// devices against the test service through the loopback relay: a change made
// here while this device's push meets the other device's text goes with the
// copy of the text sent, and a record this device made whose push was taken
// without an answer keeps the other device's later change, with no copy, also
// after an earlier push of it went nowhere; a push the page gave up on that
// lands after a later rename keeps both texts, and one that lands after the
// record was deleted in another tab is deleted again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { signIn, save, comeBack, until } from './account-devices.js';
import { onSlowLine } from './line-devices.js';

const BAZI = 'bazi.charts.v1';
const SYNC = 'api/records/sync';
const TICK = '卦例命盘已存进账号，换设备登录即见。';
const {
  env, accountIdOf, cloud, lineIs, lineDevice, endsWith,
} = onSlowLine();

// Stops the page's time where it is, so that no timer of the page runs a
// round, and no time limit passes, until `resume`.
async function pause(page) {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
}

// Counts the page's exchanges that failed without an answer, and those answered.
function exchanges(page) {
  const seen = { failed: 0, answered: 0 };
  page.on('requestfailed', (r) => {
    if (r.url().endsWith(`/${SYNC}`)) seen.failed += 1;
  });
  page.on('requestfinished', (r) => {
    if (!r.url().endsWith(`/${SYNC}`)) return;
    // The device may be closed before its answer is read: then nothing is counted.
    r.response().then((res) => {
      if (res?.status() === 200) seen.answered += 1;
    }, () => {});
  });
  return seen;
}

// The other device's change of chart `id`, on the version the service holds (null: a deletion).
async function elsewhere(id, chart, name) {
  const there = (await cloud(id)).find((r) => r.id === chart);
  const data = name === null ? null : JSON.stringify({ id: chart, name });
  await env().asAccount(id, '/api/records/sync', { since: 0, changes: [{ store: BAZI, id: chart, data, base: there.version }] });
}

// Signs a new device in to a new account holding the chart X: the account then has a version.
async function startWithX(name) {
  const email = await env().newAccount(name);
  const { dev, on } = await lineDevice({}, {});
  const seen = exchanges(dev.page);
  await signIn(dev.page, email, 'password 1');
  const id = await accountIdOf(dev.page);
  await save(dev.page, BAZI, [{ id: 'x1', name: 'X' }]);
  await until(async () => (await cloud(id)).length === 1, 'X on the service');
  await lineIs(dev.page, TICK);
  return { dev, on, seen, id };
}

// Holds the next exchange as `how` says, `act` running while its answer is
// away: 'held', the answer comes once the user has acted, and resolves once
// the push of what the user did has been answered too; 'broken', the
// connection breaks after the service took it and the line stays down
// until the user has acted; 'late', the page gives up on an answer that
// never comes. `push` is the save that starts that exchange.
async function away(dev, on, seen, how, push, act) {
  const { page } = dev;
  let letGo;
  const until_ = new Promise((ok) => { letGo = ok; });
  const taken = on.hold(SYNC, how, { until: until_ });
  const failed = seen.failed;
  await push();
  await taken;
  if (how === 'held') {
    await pause(page);
    await act();
    const answered = seen.answered;
    letGo();
    await page.clock.resume();
    await until(() => seen.answered >= answered + 2, 'the answer held, and the push after it');
    return;
  }
  await until(() => seen.failed > failed, 'the exchange at an end without its answer');
  await act();
  on.dead = false;
  await comeBack(page);
}

// X was renamed Z on another device. Here the user renames X to X2: the push
// meets Z, so the service keeps Z and puts X2 in the copy x1~2. While that
// answer is away the user renames X2 to X3, or deletes it: that change is of
// X2, the copy, so Z stays.
const met = (here) => ({
  kind: 'A push that met another device\'s rename',
  push: (page) => save(page, BAZI, [{ id: 'x1', name: 'X2' }]),
  before: (id) => elsewhere(id, 'x1', 'Z'),
  act: (page) => save(page, BAZI, here),
});
// The user saves a new chart N here; the service takes it, but its answer is
// lost. Meanwhile another device renames N to N2, or deletes it: once this
// device is back, that holds, with no copy and nothing back.
const made = (name) => ({
  kind: 'A new chart whose push was taken',
  push: (page) => save(page, BAZI, [{ id: N, name: 'N' }, { id: 'x1', name: 'X' }]),
  before: async () => {},
  act: async (page, id) => {
    assert.ok((await cloud(id)).some((r) => r.id === N), 'the service took N');
    await elsewhere(id, N, name);
  },
});
const X3 = [{ id: 'x1', name: 'X3' }];
// A new chart's id, as a page makes it.
const N = '0b6f3c2a-7d41-4e8b-9a5c-1e2d3f4a5b6c';
const CASES = [
  { how: 'held', then: 'renamed here', ...met(X3), ends: [{ id: 'x1', name: 'Z' }, { id: 'x1~2', name: 'X3' }] },
  { how: 'held', then: 'deleted here', ...met([]), ends: [{ id: 'x1', name: 'Z' }] },
  { how: 'broken', then: 'renamed here', ...met(X3), ends: [{ id: 'x1', name: 'Z' }, { id: 'x1~2', name: 'X3' }] },
  { how: 'broken', then: 'deleted here', ...met([]), ends: [{ id: 'x1', name: 'Z' }] },
  { how: 'broken', then: 'renamed elsewhere', ...made('N2'), ends: [{ id: N, name: 'N2' }, { id: 'x1', name: 'X' }] },
  { how: 'broken', then: 'deleted elsewhere', ...made(null), ends: [{ id: 'x1', name: 'X' }] },
  { how: 'late', then: 'renamed elsewhere', ...made('N2'), ends: [{ id: N, name: 'N2' }, { id: 'x1', name: 'X' }] },
  { how: 'late', then: 'deleted elsewhere', ...made(null), ends: [{ id: 'x1', name: 'X' }] },
];

for (const c of CASES) {
  test(`${c.kind}, then ${c.then} while its answer was away (${c.how}): what the other device wrote stays, and no copy of it`, async () => {
    const { dev, on, seen, id } = await startWithX(c.how);
    await c.before(id);
    await away(dev, on, seen, c.how, () => c.push(dev.page), () => c.act(dev.page, id));
    await endsWith(dev, id, BAZI, c.ends);
  });
}

// The user saves a new chart N. The line holds its push until the page gives
// up, and delivers it to the service later. Meanwhile the user renames N to
// N1: the next round only asks, and the service does not hold N yet; the
// push of N1 is refused. Once N has landed, the device keeps N1 beside it.
test('A new chart whose push the page gave up on lands after the push of its rename was refused: both texts stay', async () => {
  const { dev, on, seen, id } = await startWithX('given-up');
  const { page } = dev;
  const stalled = on.hold(SYNC, 'stall');
  const refused = on.hold(SYNC, 'refused', { only: (body) => body.includes('N1') });
  await save(page, BAZI, [{ id: N, name: 'N' }, { id: 'x1', name: 'X' }]);
  const deliver = await stalled;
  const answered = seen.answered;
  await save(page, BAZI, [{ id: N, name: 'N1' }, { id: 'x1', name: 'X' }]);
  await refused;
  await until(() => seen.answered > answered, 'the round that only asked, answered');
  assert.ok(!(await cloud(id)).some((r) => r.id === N), 'N not on the service yet');
  await deliver();
  assert.ok((await cloud(id)).some((r) => r.id === N), 'N landed');
  await comeBack(page);
  await endsWith(dev, id, BAZI, [{ id: N, name: 'N' }, { id: `${N}~2`, name: 'N1' }, { id: 'x1', name: 'X' }]);
});

// The user saves a new chart N while the line is down: the program's
// forwarding refuses its push. Back on line, the next round asks, and the one
// after it pushes N again: the service takes it, but the connection breaks
// before the answer. Another device then renames N to N2, or deletes it: once
// this device is back, that holds, with no copy and nothing back.
for (const [then, name, ends] of [['renamed', 'N2', [{ id: N, name: 'N2' }, { id: 'x1', name: 'X' }]], ['deleted', null, [{ id: 'x1', name: 'X' }]]]) {
  test(`A chart saved offline, its next push taken without an answer, then ${then} on another device: that holds, with no copy`, async () => {
    const { dev, on, id } = await startWithX(`offline-${then}`);
    const { page } = dev;
    const hasN = (body) => body.includes(N);
    const refused = on.hold(SYNC, 'refused', { only: hasN });
    const taken = on.hold(SYNC, 'broken', { only: hasN });
    await save(page, BAZI, [{ id: N, name: 'N' }, { id: 'x1', name: 'X' }]);
    await refused;
    assert.ok(!(await cloud(id)).some((r) => r.id === N), 'N not on the service');
    await comeBack(page);
    await taken;
    assert.ok((await cloud(id)).some((r) => r.id === N), 'the service took N');
    await elsewhere(id, N, name);
    on.dead = false;
    await comeBack(page);
    await endsWith(dev, id, BAZI, ends);
  });
}

// The user saves a new chart N; the line holds its push until the page gives
// up, and delivers it to the service later. Meanwhile the user deletes N in
// another tab, and the next round asks: the service does not hold N yet. Once
// N has landed, it is deleted again, here and on the service.
test('A new chart deleted in another tab while the body of its push is held: once the body lands, it is deleted again', async () => {
  const { dev, on, seen, id } = await startWithX('held-deleted');
  const { page } = dev;
  const stalled = on.hold(SYNC, 'stall', { only: (body) => body.includes(N) });
  await save(page, BAZI, [{ id: N, name: 'N' }, { id: 'x1', name: 'X' }]);
  const deliver = await stalled;
  const tab = await env().otherPage(dev);
  await save(tab, BAZI, [{ id: 'x1', name: 'X' }]);
  await tab.close();
  const asked = seen.answered;
  await comeBack(page);
  await until(() => seen.answered > asked, 'a round before the body lands');
  assert.ok(!(await cloud(id)).some((r) => r.id === N), 'N not on the service yet');
  await deliver();
  assert.ok((await cloud(id)).some((r) => r.id === N), 'N landed');
  // The line already told all was in: the rounds after the landing are counted.
  for (const what of ['the round that lists N', 'a round after it']) {
    const before = seen.answered;
    await comeBack(page);
    await until(() => seen.answered > before, what);
  }
  await endsWith(dev, id, BAZI, [{ id: 'x1', name: 'X' }]);
});
