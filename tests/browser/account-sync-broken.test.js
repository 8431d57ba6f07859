// Saved records over lines as they really break and crawl, in Chromium
// against the test service through a loopback relay whose time runs on the
// page's clock: a connection broken after the service took a push brings
// nothing back and makes no copy, and a line too slow for a large exchange
// within the program's forwarding still carries every record, since it
// delivers what the forwarding gave up on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  signIn, save, comeBack, until,
} from './account-devices.js';
import { byId, onSlowLine } from './line-devices.js';

const LIUYAO = 'liuyao.records.v1';
const BAZI = 'bazi.charts.v1';
const SYNC = 'api/records/sync';
const TICK = '卦例命盘已存进账号，换设备登录即见。';
const {
  env, accountIdOf, cloud, held, lineIs, local, lineDevice, endsWith,
} = onSlowLine();

const isSync = (r) => r.url().endsWith(`/${SYNC}`);
const pushes = (body) => JSON.parse(body).changes.length > 0;

// Counts the page's sync exchanges: those that failed with no answer, those
// the forwarding refused, and the pushes sent.
function exchanges(page) {
  const seen = { failed: 0, refused: 0, pushed: 0 };
  page.on('request', (r) => {
    if (isSync(r) && pushes(r.postData() ?? '{"changes":[]}')) seen.pushed += 1;
  });
  page.on('requestfailed', (r) => {
    if (isSync(r)) seen.failed += 1;
  });
  page.on('response', (r) => {
    if (isSync(r) && r.status() === 503) seen.refused += 1;
  });
  return seen;
}

// X was renamed X2 here; the service took it, but the connection broke
// before any answer and the line stayed down. Meanwhile the user deletes the
// record, or renames it again: once the line is back, that is what holds,
// here and in the account, with no copy.
const BROKEN = [
  { name: 'deleted meanwhile', then: [], ends: [] },
  { name: 'renamed again meanwhile', then: [{ id: 'x1', name: 'X3' }], ends: [{ id: 'x1', name: 'X3' }] },
];

for (const c of BROKEN) {
  test(`A push the service took before its connection broke, then ${c.name}: one outcome, as made`, async () => {
    const email = await env().newAccount('broken');
    const { dev, on } = await lineDevice({}, {});
    const { page } = dev;
    const seen = exchanges(page);
    await signIn(page, email, 'password 1');
    const id = await accountIdOf(page);
    await save(page, BAZI, [{ id: 'x1', name: 'X' }]);
    await until(async () => (await cloud(id)).length === 1, 'the first chart on the service');
    await lineIs(page, TICK);

    const taken = on.hold(SYNC, 'broken');
    await save(page, BAZI, [{ id: 'x1', name: 'X2' }]);
    await taken;
    await until(() => seen.failed >= 1, 'the broken exchange at an end');
    assert.deepEqual(await held(id), [{ id: 'x1', name: 'X2' }], 'the service took the rename');

    const failed = seen.failed;
    await save(page, BAZI, c.then);
    await until(() => seen.failed > failed, 'a round while the line is down');
    on.dead = false;
    await comeBack(page);
    await endsWith(dev, id, BAZI, c.ends);
  });
}

// Through the program's forwarding: the whole exchange within 15 s, else
// 503 「连不上服务器」, and the line still delivers a body the forwarding
// gave up on. An answer lists the records pushed, so it must come down
// within the same 15 s.
const CRAWL = [
  { name: '10 kB/s down', rates: { down: 10_000 } },
  { name: '16 kB/s both ways', rates: { up: 16_000, down: 16_000 } },
];

for (const c of CRAWL) {
  test(`A large store reaches the service whole through the program's forwarding on a slow line that delivers what it was handed (${c.name})`, async () => {
    const email = await env().newAccount('crawl');
    // 40 cases with notes of 9,000 characters: about 1 MB.
    const cases = Array.from({ length: 40 }, (_, i) => ({ id: `case${i}`, name: `卦${i}`, note: '爻'.repeat(9000) }));
    const { dev } = await lineDevice({ [LIUYAO]: JSON.stringify(cases) }, { ...c.rates, whole: 15_000, delivers: true });
    const seen = exchanges(dev.page);
    await signIn(dev.page, email, 'password 1');
    const id = await accountIdOf(dev.page);
    // A run that ends on a failed exchange is followed by the page coming back into view.
    let followed = 0;
    await until(async () => {
      if ((await cloud(id)).length === cases.length) return true;
      if (seen.refused > followed) {
        followed = seen.refused;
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
}

test('After 25 pushes the forwarding refused, 40 edits go in a few exchanges once the line carries them', async () => {
  const email = await env().newAccount('refused');
  const cases = Array.from({ length: 40 }, (_, i) => ({ id: `case${i}`, name: `卦${i}`, note: '' }));
  const { dev, on } = await lineDevice({ [LIUYAO]: JSON.stringify(cases) }, {});
  const { page } = dev;
  const seen = exchanges(page);
  await signIn(page, email, 'password 1');
  const id = await accountIdOf(page);
  await until(async () => (await cloud(id)).length === cases.length, 'every case on the service');

  // Every push is refused as the forwarding refuses it, while the rounds that only ask are answered.
  on.hold(SYNC, 'refused', { lasting: true, only: pushes });
  for (let k = 1; k <= 25; k++) {
    const refused = seen.refused;
    await save(page, LIUYAO, cases.map((r, i) => (i === 0 ? { ...r, name: `改${k}` } : r)));
    await until(() => seen.refused > refused, `refused push ${k}`);
  }
  on.lift();
  const from = seen.pushed;
  const edited = cases.map((r) => ({ ...r, note: '卦'.repeat(200) }));
  await save(page, LIUYAO, edited);
  await until(async () => JSON.stringify(await held(id)) === JSON.stringify(byId(edited)), 'every edit on the service');
  await lineIs(page, TICK);
  assert.ok(seen.pushed - from <= 6, `${seen.pushed - from} exchanges for 40 edits`);
  assert.deepEqual(page.errors, []);
  await dev.context.close();
});
