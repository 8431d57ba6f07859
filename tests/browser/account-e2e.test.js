// End-to-end encryption in Chromium with three devices against the test
// service: switching on with a recovery code shown once, unlocking a second
// device, changing the passphrase, recovering on a third, switching off, and
// wiping the cloud records when both secrets are lost.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { text } from 'node:stream/consumers';
import { SHOTS } from './harness.js';
import {
  startDevices, waitTitle, waitMessage, message, signIn, go, storeOf, save, comeBack, until,
} from './account-devices.js';

const BAZI = 'bazi.charts.v1';
const SEEN = { 'account.seen': '1' };
let env;

before(async () => {
  env = await startDevices();
  await mkdir(SHOTS, { recursive: true });
});
after(() => env?.close());

const list = async (dev) => JSON.parse((await storeOf(dev.page, BAZI)) ?? '[]').map((r) => r.id).sort();
const cloud = async (id) => (await env.control('/__records', { account: id, op: 'dump' }));
const accountIdOf = (dev) => dev.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const syncText = (dev) => dev.page.textContent('[data-sync]');
const keysOnDevice = (dev) => dev.page.evaluate(() => new Promise((ok) => {
  const req = indexedDB.open('vesmire-e2e', 1);
  req.onupgradeneeded = () => req.result.createObjectStore('keys');
  req.onsuccess = () => {
    const db = req.result;
    const all = db.transaction('keys').objectStore('keys').getAllKeys();
    all.onsuccess = () => { db.close(); ok(all.result); };
  };
}));

async function submit(page, form, values, wait) {
  for (const [name, value] of Object.entries(values)) await page.fill(`#accountDialog form[data-form="${form}"] [name="${name}"]`, value);
  await page.click(`#accountDialog form[data-form="${form}"] .sheet__btn--main`);
  if (wait) await waitMessage(page, wait);
}

// Everything a page keeps, as one text: no recovery code may be in it.
const kept = (dev) => dev.page.evaluate(() => JSON.stringify([Object.entries(localStorage), Object.entries(sessionStorage)]));

test('Switching on, unlocking a second device, changing the passphrase, recovering on a third and switching off', async () => {
  const email = env.uniqueEmail('e2e');
  await env.control('/__account', { email, password: 'password 1' });
  const a = await env.device({ seed: SEEN });
  await a.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await signIn(a.page, email, 'password 1');
  const id = await accountIdOf(a);
  await save(a.page, BAZI, [{ id: 's1', name: '甲' }]);
  await until(async () => (await cloud(id)).records.length === 1, 'the first record on the service');

  await go(a.page, 'settings', '账号设置');
  await go(a.page, 'e2e', '改用端到端加密');
  await a.page.screenshot({ path: `${SHOTS}account-e2e-on.png` });
  // Entries that differ only in Unicode normalisation are two passphrases.
  await submit(a.page, 'e2e-pass', { pass: 'cafe\u0301 noir', pass2: 'caf\u00e9 noir' }, '两遍口令不一致。');
  assert.deepEqual(await message(a.page), { text: '两遍口令不一致。', bad: true });
  // A store that cannot be read here would lose its cloud records in the switch: refused, and named, before any code is shown.
  await a.page.evaluate(() => localStorage.setItem('liuyao.records.v1', '{"broken"'));
  await submit(a.page, 'e2e-pass', { pass: 'first pass', pass2: 'first pass' }, '这台设备上的「六爻卦例」存档读不出来');
  assert.equal((await message(a.page)).bad, true);
  assert.equal(await a.page.textContent('#accountTitle'), '改用端到端加密');
  await a.page.evaluate(() => localStorage.removeItem('liuyao.records.v1'));
  await submit(a.page, 'e2e-pass', { pass: 'first pass', pass2: 'first pass' });
  await waitTitle(a.page, '抄下恢复码');
  const code = await a.page.textContent('.acct__code');
  assert.match(code, /^[0-9A-HJKMNP-TV-Z]{5}(-[0-9A-HJKMNP-TV-Z]{5}){4}$/);
  assert.equal(await a.page.$$eval('.acct__code span', (s) => s.length), 5);
  await a.page.screenshot({ path: `${SHOTS}account-e2e-code.png` });

  // Copied and saved only when asked.
  await a.page.click('[data-act="code-copy"]');
  await waitMessage(a.page, '已复制。');
  assert.equal(await a.page.evaluate(() => navigator.clipboard.readText()), code);
  const [download] = await Promise.all([a.page.waitForEvent('download'), a.page.click('[data-act="code-save"]')]);
  assert.equal(download.suggestedFilename(), 'Vesmire恢复码.txt');
  // Read through the download's stream: a shared browser keeps the file on its side.
  const lines = (await text(await download.createReadStream())).split('\n');
  assert.deepEqual([lines.length, ...lines.slice(0, 4), lines[5], lines[6], lines[7]],
    [8, 'Vesmire存档恢复码', '', `账号：${email}`, `恢复码：${code}`, '', '忘了端到端加密的口令时，凭它设新口令。请妥善保存，我们这里没有副本。', '']);
  assert.match(lines[4], /^生成于：\d{4}\/\d{1,2}\/\d{1,2} \d{2}:\d{2}:\d{2}$/);
  // Where the desktop program says the file went, its path kept out of the painter.
  const told = (detail) => a.page.evaluate((d) => document.dispatchEvent(new CustomEvent('shell:download', { detail: d })), detail);
  for (const [detail, text, bad] of [
    [{ state: 'cancelled' }, '没有存成文件。', false],
    [{ state: 'failed', error: 'No space left on device' }, '文件没有存成，请复制或手抄恢复码。', true],
    [{ state: 'saved', path: '/home/用户/下载/Vesmire恢复码.txt' }, '恢复码已存到 /home/用户/下载/Vesmire恢复码.txt', false],
  ]) {
    await told(detail);
    await waitMessage(a.page, text);
    assert.deepEqual(await message(a.page), { text, bad });
  }
  assert.equal(await a.page.$eval('#accountDialog .sheet__message span', (s) => s.getAttribute('translate')), 'no');

  await submit(a.page, 'e2e-code', { code: 'AAAAA-AAAAA-AAAAA-AAAAA-AAAAA' }, '与上面的恢复码对不上');
  // Lower case, blanks, no hyphens and O for 0 still match.
  const typed = code.toLowerCase().replaceAll('-', ' ').replaceAll('0', 'o');
  await submit(a.page, 'e2e-code', { code: typed }, '端到端加密已开启。');
  assert.equal(await a.page.textContent('#accountTitle'), '账号设置');
  assert.deepEqual(await a.page.$$eval('.acct__cipher [role="radio"]', (r) => r.map((o) => o.getAttribute('aria-checked')).slice(0, 2)),
    ['false', 'true']);
  let state = await cloud(id);
  assert.equal(state.mode, 'e2e');
  assert.ok(state.records.every((r) => r.sealed && r.data === undefined));
  assert.deepEqual(await keysOnDevice(a), [id]);
  const normal = code.replaceAll('-', '');
  const allKept = await kept(a);
  assert.ok(!allKept.includes(normal) && !allKept.includes(code), 'the recovery code is stored nowhere');
  assert.ok(!a.logs.some((l) => l.includes(normal) || l.includes(code)), 'nor logged');

  // A second device is locked until the passphrase is typed.
  const b = await env.device({ seed: SEEN });
  await signIn(b.page, email, 'password 1');
  await b.page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent.includes('暂停'));
  assert.equal(await syncText(b), '存档同步已暂停，这台设备解锁后接着传。');
  assert.equal(await b.page.textContent('#accountDialog p.acct__e2e.is-bad'), '存档已端到端加密，这台设备尚未解锁 · 输口令解锁');
  await b.page.screenshot({ path: `${SHOTS}account-e2e-locked.png` });
  await go(b.page, 'unlock', '解锁存档');
  await b.page.screenshot({ path: `${SHOTS}account-e2e-unlock.png` });
  await submit(b.page, 'unlock', { pass: 'wrong pass' }, '口令不对。');
  await submit(b.page, 'unlock', { pass: 'first pass' }, '已解锁，存档接着同步。');
  await until(async () => (await list(b)).join() === 's1', 'the sealed record opened on the second device');

  await save(a.page, BAZI, [{ id: 's1', name: '甲' }, { id: 's2', name: '乙' }]);
  await until(async () => (await cloud(id)).records.length === 2, 'the second record sealed on the service');
  await comeBack(b.page);
  await until(async () => (await list(b)).join() === 's1,s2', 'the second record on the second device');

  // A new passphrase: the material's check stays, so the second device stays open.
  const check = state.material?.check ?? (await b.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).records.e2e.check));
  await a.page.click('#accountDialog [data-go="e2e-change"]');
  await waitTitle(a.page, '改口令');
  await a.page.screenshot({ path: `${SHOTS}account-e2e-change.png` });
  await submit(a.page, 'e2e-change', { old: 'not it at all', pass: 'second pass', pass2: 'second pass' }, '原口令不对。');
  await submit(a.page, 'e2e-change', { old: 'first pass', pass: 'second pass', pass2: 'second pass' }, '口令已改好');
  await env.reload(b);
  await b.page.click('.account-entry');
  await b.page.waitForFunction(() => document.querySelector('[data-sync]')?.classList.contains('is-ok'));
  assert.equal(await b.page.$('#accountDialog [data-go="unlock"]'), null);
  assert.equal(await b.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).records.e2e.check), check);

  // A third device recovers with the code and sets a new passphrase.
  const c = await env.device({ seed: SEEN });
  await signIn(c.page, email, 'password 1');
  await c.page.waitForSelector('#accountDialog [data-go="unlock"]');
  await go(c.page, 'unlock', '解锁存档');
  await go(c.page, 'recover', '凭恢复码设新口令');
  await c.page.screenshot({ path: `${SHOTS}account-e2e-recover.png` });
  await submit(c.page, 'recover', { code: 'AAAAA-AAAAA-AAAAA-AAAAA-AAAAA', pass: 'third pass', pass2: 'third pass' }, '恢复码不对，请核对后再输。');
  await submit(c.page, 'recover', { code, pass: 'third pass', pass2: 'third pass' }, '新口令已设好，存档已解锁。');
  await until(async () => (await list(c)).join() === 's1,s2', 'the records on the third device');

  // Switching off with the recovery code hands the secret over and drops the device keys.
  await go(a.page, 'e2e-off', '关闭端到端加密');
  await a.page.screenshot({ path: `${SHOTS}account-e2e-off.png` });
  await go(a.page, 'e2e-off-code', '关闭端到端加密');
  await a.page.screenshot({ path: `${SHOTS}account-e2e-off-code.png` });
  await submit(a.page, 'e2e-off', { code }, '端到端加密已关闭，存档已改回服务端加密。');
  const disable = a.calls.find((x) => x.path === 'api/records/e2e/disable');
  assert.match(JSON.parse(disable.body).secret, /^[A-Za-z0-9+/]{43}=$/);
  assert.deepEqual(await a.page.$$eval('.acct__cipher [role="radio"]', (r) => r.map((o) => o.getAttribute('aria-checked')).slice(0, 2)),
    ['true', 'false']);
  assert.deepEqual(await keysOnDevice(a), []);
  state = await cloud(id);
  assert.equal(state.mode, 'server');
  assert.deepEqual(state.records.filter((r) => !r.deleted).map((r) => JSON.parse(r.data).name).sort(), ['乙', '甲']);
  await comeBack(b.page);
  await b.page.waitForFunction(() => JSON.parse(localStorage.getItem('account.v1')).records.mode === 'server');
  assert.deepEqual([...a.page.errors, ...b.page.errors, ...c.page.errors], []);
  for (const dev of [a, b, c]) await dev.context.close();
});

test('With both secrets lost the cloud records are wiped after a fresh proof and refilled from the device', async () => {
  const email = env.uniqueEmail('wipe');
  await env.control('/__account', { email, password: 'password 1' });
  const a = await env.device({ seed: SEEN });
  await signIn(a.page, email, 'password 1');
  const id = await accountIdOf(a);
  await go(a.page, 'settings', '账号设置');
  await go(a.page, 'e2e', '改用端到端加密');
  await submit(a.page, 'e2e-pass', { pass: 'lost pass', pass2: 'lost pass' });
  await waitTitle(a.page, '抄下恢复码');
  // Back to the passphrase step: a new code, the old one is gone.
  const firstCode = await a.page.textContent('.acct__code');
  await go(a.page, 'e2e', '改用端到端加密');
  await submit(a.page, 'e2e-pass', { pass: 'lost pass', pass2: 'lost pass' });
  await waitTitle(a.page, '抄下恢复码');
  const code = await a.page.textContent('.acct__code');
  assert.notEqual(code, firstCode);
  await submit(a.page, 'e2e-code', { code }, '端到端加密已开启。');

  // Another device holds records of its own and knows neither secret.
  const b = await env.device({ seed: { ...SEEN, [BAZI]: '[{"id":"kept"}]' } });
  await signIn(b.page, email, 'password 1');
  await b.page.waitForSelector('#accountDialog [data-go="unlock"]');
  await go(b.page, 'unlock', '解锁存档');
  await go(b.page, 'recover', '凭恢复码设新口令');
  await go(b.page, 'wipe', '清空云端存档');
  await b.page.screenshot({ path: `${SHOTS}account-e2e-wipe.png` });
  await submit(b.page, 'wipe', { email: 'someone@else.example', password: 'password 1' }, '邮箱与本账号对不上。');
  await submit(b.page, 'wipe', { email: ` ${email.toUpperCase()} `, password: 'password 1' }, '云端存档已清空，本机的存档已重新传上。');
  assert.equal(await b.page.textContent('#accountTitle'), '账号');
  const state = await cloud(id);
  assert.equal(state.mode, 'server');
  assert.deepEqual(state.records.filter((r) => !r.deleted).map((r) => r.id), ['kept']);
  assert.deepEqual(b.page.errors, []);
  await a.context.close();
  await b.context.close();
});
