// The account settings in Chromium against the test service: the settings
// view, the link style and its one-time question, the accent that follows the
// account, Google unlinking, the encryption question after a first save, and
// removal with a password or a mailed code.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { SHOTS } from './harness.js';
import {
  startDevices, waitTitle, waitMessage, message, signIn, go, storeOf, shadowOf, save, until,
} from './account-devices.js';

const BAZI = 'bazi.charts.v1';
const SEEN = { 'account.seen': '1' };
let env;

before(async () => {
  env = await startDevices();
  await mkdir(SHOTS, { recursive: true });
});
after(() => env?.close());

const accountIdOf = (dev) => dev.page.evaluate(() => JSON.parse(localStorage.getItem('account.v1')).account.id);
const me = (dev) => dev.page.evaluate(() => fetch('api/me').then((r) => r.json()));
const calledTimes = (dev, path) => dev.calls.filter((c) => c.path === path).length;

async function account(name, extra = {}) {
  const email = env.uniqueEmail(name);
  await env.control('/__account', { email, password: 'password 1', ...extra });
  return email;
}

test('The settings view holds the ways, both choices and removal at the bottom; the link style follows the account', async () => {
  const email = await account('settings');
  const a = await env.device({ seed: SEEN, viewport: { width: 1000, height: 1200 } });
  await signIn(a.page, email, 'password 1');
  await go(a.page, 'settings', '账号设置');
  const view = await a.page.$eval('#accountDialog', (d) => ({
    who: d.querySelector('.acct__who').textContent,
    ways: d.querySelector('.acct__ways').getAttribute('aria-labelledby'),
    google: [d.querySelector('.acct__ways a').textContent, d.querySelector('.acct__ways a').getAttribute('href')],
    headings: [...d.querySelectorAll('h3')].map((h) => h.textContent),
    cipher: [...d.querySelectorAll('[aria-labelledby="cipherTitle"] [role="radio"]')]
      .map((o) => [o.querySelector('b').textContent, o.getAttribute('aria-checked'), o.dataset.go ?? null, o.tabIndex]),
    back: [...d.querySelectorAll('[aria-labelledby="backTitle"] [role="radio"]')]
      .map((o) => [o.querySelector('b').textContent, o.getAttribute('aria-checked'), o.dataset.back]),
    last: d.querySelector('.acct__danger').textContent,
    lastIsLast: d.querySelector('.acct__danger') === d.querySelector('.sheet__message').previousElementSibling,
  }));
  assert.deepEqual(view, {
    who: email, ways: 'waysTitle', google: ['绑定 Google 账号', 'api/auth/google/start?mode=link&back=%2Faccount.html'],
    headings: ['登录方式', '存档加密', '回门厅'],
    cipher: [['服务端加密（默认）', 'true', null, -1], ['端到端加密', 'false', 'e2e', 0]],
    back: [['印旁箭头（默认）', 'true', 'arrow'], ['只点朱印', 'false', 'seal']],
    last: '注销账号', lastIsLast: true,
  });
  await a.page.screenshot({ path: `${SHOTS}account-settings.png` });

  // The checked option sends nothing; the other one is stored on the account.
  await a.page.click('#accountDialog [data-back="arrow"]');
  assert.equal(calledTimes(a, 'api/account/prefs'), 0);
  await a.page.evaluate(() => {
    window.events = [];
    window.addEventListener('vesmire:back', () => window.events.push(localStorage.getItem('account.back')));
  });
  await a.page.click('#accountDialog [data-back="seal"]');
  await waitMessage(a.page, '已改。');
  assert.deepEqual(await a.page.evaluate(() => window.events), ['seal']);
  assert.equal((await me(a)).prefs.back, 'seal');

  // A second device takes the account's style and accent over its own accent.
  await a.page.evaluate(() => window.dispatchEvent(new CustomEvent('vesmire:accent-pick', { detail: 'jin' })));
  await until(async () => (await me(a)).prefs.accent === 'jin', 'the picked accent on the account');
  assert.equal(await storeOf(a.page, 'account.accent'), 'jin');
  const b = await env.device({ seed: { ...SEEN, 'shared.accent.v1': 'mu' } });
  await signIn(b.page, email, 'password 1');
  await until(async () => (await storeOf(b.page, 'account.back')) === 'seal', 'the style on the second device');
  assert.equal(await storeOf(b.page, 'account.accent'), 'jin');
  assert.equal(calledTimes(b, 'api/account/prefs'), 0);
  assert.deepEqual([...a.page.errors, ...b.page.errors], []);
  await a.context.close();
  await b.context.close();
});

test('A first click on the crown arrow asks for the link style once; modified clicks and phones never ask', async () => {
  const email = await account('back');
  const a = await env.device({ seed: SEEN });
  await signIn(a.page, email, 'password 1');
  await a.page.click('[data-act="close"]');
  // Ctrl held or the middle button: no question, no navigation by us.
  await a.page.click('.crown__back', { modifiers: ['Control'], force: true });
  await a.page.click('.seal--home', { button: 'middle' });
  assert.equal(await a.page.$eval('#accountDialog', (d) => d.open), false);
  await a.page.click('.crown__back', { force: true });
  await waitTitle(a.page, '怎样回门厅？');
  assert.equal(new URL(a.page.url()).pathname, '/account.html');
  const ask = await a.page.$eval('#accountDialog', (d) => ({
    heading: d.querySelector('#backTitle').hidden,
    checked: [...d.querySelectorAll('[role="radio"]')].map((o) => o.getAttribute('aria-checked')),
  }));
  assert.deepEqual(ask, { heading: true, checked: ['false', 'false'] });
  await a.page.screenshot({ path: `${SHOTS}account-back-ask.png` });
  await Promise.all([a.page.waitForURL((u) => u.pathname === '/'), a.page.click('#accountDialog [data-back="seal"]')]);
  assert.equal(await storeOf(a.page, 'account.back'), 'seal');

  // On a phone-sized touch page it never comes.
  const p = await env.device({ seed: SEEN, viewport: { width: 390, height: 800 }, phone: true });
  await signIn(p.page, await account('phone'), 'password 1');
  await p.page.click('[data-act="close"]');
  await Promise.all([p.page.waitForURL((u) => u.pathname === '/'), p.page.click('.seal--home')]);
  assert.equal(await storeOf(p.page, 'account.back'), null);
  await p.context.close();
  await a.context.close();
});

test('Google is unlinked; removal needs a mailed code without a password and says so when Apple must be revoked by hand', async () => {
  const email = env.uniqueEmail('google');
  const a = await env.device({ seed: SEEN });
  await env.googleSignIn(a, email);
  await a.page.evaluate(() => window.dispatchEvent(new Event('vesmire:account-settings')));
  await waitTitle(a.page, '账号设置');
  assert.equal(await a.page.textContent('.acct__ways p'), `Google · ${email} 解除`);
  await a.page.click('[data-act="google-unlink"]');
  await waitMessage(a.page, '已解除 Google 绑定，仍可用邮箱登录。');
  assert.equal(await a.page.textContent('.acct__ways a'), '绑定 Google 账号');

  await go(a.page, 'remove', '注销账号');
  await a.page.screenshot({ path: `${SHOTS}account-remove-code.png` });
  await a.page.fill('#acct-email', email);
  await a.page.fill('#acct-verifyCode', '12345678');
  await a.page.click('form[data-form="remove"] .sheet__btn--main');
  await waitMessage(a.page, '请先获取邮件验证码。');
  assert.deepEqual(await message(a.page), { text: '请先获取邮件验证码。', bad: true });

  // A code asked for here does not serve a later visit.
  await a.page.click('[data-act="danger-code"]');
  await waitMessage(a.page, '验证码已寄到本账号邮箱');
  await go(a.page, 'settings', '账号设置');
  await go(a.page, 'remove', '注销账号');
  const code = (await env.control(`/__mail?to=${encodeURIComponent(email)}`)).code;
  await a.page.fill('#acct-email', email);
  await a.page.fill('#acct-verifyCode', code);
  await a.page.click('form[data-form="remove"] .sheet__btn--main');
  await waitMessage(a.page, '请先获取邮件验证码。');

  await a.page.click('[data-act="danger-code"]');
  await waitMessage(a.page, '验证码已寄到本账号邮箱');
  assert.equal(await a.page.evaluate(() => document.activeElement.name), 'verifyCode');
  await env.control('/__apple', { email });
  await a.page.fill('#acct-verifyCode', (await env.control(`/__mail?to=${encodeURIComponent(email)}`)).code);
  await a.page.click('form[data-form="remove"] .sheet__btn--main');
  await waitTitle(a.page, 'Vesmire账号');
  assert.deepEqual(await message(a.page), {
    text: '账号已注销。Apple 授权暂未撤销，请到 iPhone 设置 → Apple 账户 → 通过 Apple 登录 → Vesmire，停止使用。', bad: false,
  });
  assert.equal((await me(a)).account, null);
  assert.equal(await a.page.textContent('.account-entry'), '登录');
  assert.deepEqual(a.page.errors, []);
  await a.context.close();
});

test('Removal with a password first says which unsent records it would lose, then removes and clears the device', async () => {
  const email = await account('remove', { key: 'admin key' });
  const a = await env.device({ seed: SEEN });
  await a.page.click('.account-entry');
  await a.page.fill('#acct-email', email);
  await a.page.fill('#acct-password', 'password 1');
  await a.page.click('form[data-form="login"] .sheet__btn--main');
  await waitMessage(a.page, '这个账号要填管理员密钥。');
  await a.page.fill('#acct-key', 'admin key');
  await a.page.click('form[data-form="login"] .sheet__btn--main');
  await waitTitle(a.page, '账号');
  const id = await accountIdOf(a);
  await save(a.page, BAZI, [{ id: 'r1' }]);
  await until(async () => (await shadowOf(a.page))?.items?.[BAZI]?.r1, 'the record synced');
  a.block.add('api/records/sync');
  await a.page.evaluate(() => localStorage.setItem('bazi.charts.v1', '[{"id":"r1"},{"id":"r2"}]'));

  await go(a.page, 'settings', '账号设置');
  await go(a.page, 'remove', '注销账号');
  await a.page.screenshot({ path: `${SHOTS}account-remove.png` });
  await a.page.fill('#acct-email', email);
  await a.page.fill('#acct-password', 'password 1');
  await a.page.click('form[data-form="remove"] .sheet__btn--main');
  await waitMessage(a.page, '这台设备上还有没传上服务器的存档（八字命盘 1 条）');
  assert.equal(calledTimes(a, 'api/account/delete'), 0);
  await a.page.click('form[data-form="remove"] .sheet__btn--main');
  await waitTitle(a.page, 'Vesmire账号');
  assert.deepEqual(await message(a.page), { text: '账号已注销。', bad: false });
  const sent = a.calls.filter((c) => c.path === 'api/account/reauth').map((c) => JSON.parse(c.body));
  assert.deepEqual(sent, [{ action: 'delete', password: 'password 1', key: 'admin key' }]);
  assert.equal(await storeOf(a.page, BAZI), '[]');
  assert.equal(await storeOf(a.page, 'sync.v1'), null);
  assert.equal((await env.control('/__records', { account: id, op: 'dump' })).records.length, 0);
  await a.context.close();
});

test('The first save asks once about end-to-end encryption; signed out, the settings item asks to sign in', async () => {
  const email = await account('ask');
  const a = await env.device({ seed: SEEN });
  await a.page.evaluate(() => window.dispatchEvent(new Event('vesmire:account-settings')));
  await waitTitle(a.page, 'Vesmire账号');
  assert.deepEqual(await message(a.page), { text: '先登录，再改账号设置。', bad: false });
  await a.page.click('#accountDialog [data-act="close"]');
  await signIn(a.page, email, 'password 1');
  const id = await accountIdOf(a);
  await a.page.click('[data-act="close"]');
  await save(a.page, BAZI, [{ id: 'q1' }]);
  await waitTitle(a.page, '要不要端到端加密？');
  assert.equal(await storeOf(a.page, 'account.cipherAsked'), id);
  const buttons = await a.page.$$eval('#accountDialog .sheet__actions button', (b) => b.map((x) => [x.textContent, x.className]));
  assert.deepEqual(buttons, [['不用，服务端加密', 'sheet__btn sheet__btn--main'], ['要，端到端加密', 'sheet__btn sheet__btn--main']]);
  await a.page.screenshot({ path: `${SHOTS}account-cipher-ask.png` });
  await a.page.click('#accountDialog [data-act="close"].sheet__btn');
  await a.page.waitForFunction(() => !document.getElementById('accountDialog').open);
  await save(a.page, BAZI, [{ id: 'q1' }, { id: 'q2' }]);
  await until(async () => (await shadowOf(a.page))?.items?.[BAZI]?.q2, 'the second save synced');
  assert.equal(await a.page.$eval('#accountDialog', (d) => d.open), false);
  assert.deepEqual(a.page.errors, []);
  await a.context.close();
});
