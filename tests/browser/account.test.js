// The account dialog in Chromium against the test service: a new device,
// sign-in and its failures, the administrator key and the automatic sign-in
// after registration. Screenshots go to test-output/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './harness.js';
import {
  SHOTS, control, message, open, service, signInThroughDialog, title, uniqueEmail, waitMessage, waitTitle,
} from './account-page.js';

test('A new device opens on registration; the form, the tabs and the Google way are all there', async () => {
  const { page, context } = await open();
  assert.equal(await page.textContent('.account-entry'), '登录');
  assert.equal(await page.getAttribute('.account-entry', 'title'), '登录或注册');
  await page.click('.account-entry');
  await waitTitle(page, 'Vesmire账号');
  const view = await page.$eval('#accountDialog', (d) => ({
    current: d.querySelector('.acct__tabs [aria-current="page"]').textContent,
    tabs: [...d.querySelectorAll('.acct__tabs a')].map((a) => a.textContent),
    lead: d.querySelector('.sheet__lead').textContent,
    email: [d.querySelector('#acct-email').type, d.querySelector('#acct-email').autocomplete],
    password: [d.querySelector('#acct-password').autocomplete, d.querySelector('#acct-password').minLength],
    hint: d.querySelector('.acct__hint').textContent,
    google: d.querySelector('.acct__google')?.getAttribute('href'),
    googleText: d.querySelector('.acct__google')?.textContent,
    colours: [...d.querySelectorAll('.acct__g path')].map((p) => p.getAttribute('fill')).sort(),
    apple: d.querySelector('.acct__apple'),
  }));
  assert.deepEqual(view, {
    current: '免费注册', tabs: ['登录', '免费注册'], lead: '我们会寄一封验证信，点信里的链接即完成注册。',
    email: ['email', 'email'], password: ['new-password', 8], hint: '至少 8 位',
    google: 'api/auth/google/start?back=%2Faccount.html', googleText: '用 Google 账号登录',
    colours: ['#34A853', '#4285F4', '#EA4335', '#FBBC05'], apple: null,
  });
  await page.screenshot({ path: `${SHOTS}account-register.png` });

  // The address typed follows to the sign-in tab.
  await page.fill('#acct-email', 'carry@example.com');
  await page.click('.acct__tabs a[data-go="signin"]');
  await waitTitle(page, 'Vesmire账号');
  assert.equal(await page.inputValue('#acct-email'), 'carry@example.com');
  assert.equal(await page.getAttribute('#acct-email', 'type'), 'text');
  assert.equal(await page.$eval('[data-keyfield]', (b) => b.hidden && b.querySelector('input').disabled), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('A dialog opened before the service has answered, or after its first answer failed, gains the Google way', async () => {
  // Held back: the answer comes while the dialog is open, and what was typed stays.
  let answer;
  const held = await open('account.html', { meHeld: new Promise((ok) => { answer = ok; }) });
  await held.page.click('.account-entry');
  await waitTitle(held.page, 'Vesmire账号');
  await held.page.fill('#acct-email', 'early@example.com');
  assert.equal(await held.page.$('#accountDialog .acct__google'), null);
  answer();
  await held.page.waitForSelector('#accountDialog .acct__google');
  assert.equal(await held.page.getAttribute('#accountDialog .acct__google', 'href'), 'api/auth/google/start?back=%2Faccount.html');
  assert.equal(await held.page.inputValue('#acct-email'), 'early@example.com');
  assert.deepEqual(held.page.errors, []);
  await held.context.close();

  // Failed at start-up: opening the dialog asks again.
  const conn = { jar: new Map(), calls: [], down: true };
  const failed = await open('account.html', { conn });
  conn.down = false;
  await failed.page.click('.account-entry');
  await failed.page.waitForSelector('#accountDialog .acct__google');
  assert.deepEqual(failed.page.errors, []);
  await failed.context.close();
});

test('A failed sign-in shows the service\'s words and a way to register; a right one shows the account', async () => {
  const email = uniqueEmail('lan');
  await control('/__account', { email, password: 'correct horse' });
  const { page, context, conn } = await open('account.html', { seed: { 'account.seen': '1' } });
  await signInThroughDialog(page, email, 'wrong password');
  await waitMessage(page, '邮箱或密码不对。');
  assert.deepEqual(await message(page), { text: '邮箱或密码不对。 · 还没有账号？免费注册', bad: true });
  await page.screenshot({ path: `${SHOTS}account-signin-refused.png` });
  assert.equal(await page.isDisabled('#accountDialog form .sheet__btn--main'), false);
  await page.click('#accountDialog .sheet__message a[data-go="register"]');
  await page.waitForSelector('#accountDialog form[data-form="register"]');
  assert.equal(await page.inputValue('#acct-email'), email);

  await page.click('.acct__tabs a[data-go="signin"]');
  await page.fill('#acct-password', 'correct horse');
  await page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(page, '账号');
  assert.deepEqual(await message(page), { text: '已登录。', bad: false });
  assert.equal(await page.textContent('.acct__who'), email);
  assert.equal(await page.textContent('.account-entry'), '账号');
  assert.ok(conn.jar.has('sid'));
  const cached = JSON.parse(await page.evaluate(() => localStorage.getItem('account.v1')));
  assert.equal(cached.account.email, email);
  await page.screenshot({ path: `${SHOTS}account-signed-in.png` });
  await context.close();
});

test('The administrator key is asked for, kept for the session only, and dropped when refused', async () => {
  const email = `admin-${process.pid}`;
  await control('/__account', { email, password: 'admin password', key: 'k-123' });
  const { page, context, conn } = await open('account.html', { seed: { 'account.seen': '1' } });
  await signInThroughDialog(page, email, 'admin password');
  await waitMessage(page, '这个账号要填管理员密钥。');
  assert.equal(await page.$eval('[data-keyfield]', (b) => b.hidden), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'acct-key');
  await page.fill('#acct-key', ' wrong ');
  await page.click('#accountDialog form .sheet__btn--main');
  await waitMessage(page, '管理员密钥不对。');
  await page.fill('#acct-key', ' k-123 ');
  await page.click('#accountDialog form .sheet__btn--main');
  await waitTitle(page, '账号');
  const stores = () => page.evaluate(() => [sessionStorage.getItem('account.adminKey'),
    Object.keys(localStorage).filter((k) => localStorage.getItem(k).includes('k-123'))]);
  assert.deepEqual(await stores(), ['k-123', []]);

  // Signed out elsewhere: nothing typed sends the stored key.
  conn.jar.clear();
  await open('account.html', { page });
  await signInThroughDialog(page, email, 'admin password');
  await waitTitle(page, '账号');

  // A stored key that is refused goes; the row opens for a new one.
  conn.jar.clear();
  await page.evaluate(() => sessionStorage.setItem('account.adminKey', 'stale'));
  await open('account.html', { page });
  await signInThroughDialog(page, email, 'admin password');
  await waitMessage(page, '管理员密钥不对。');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('account.adminKey')), null);
  assert.equal(await page.$eval('[data-keyfield]', (b) => b.hidden), false);
  await page.screenshot({ path: `${SHOTS}account-admin-key.png` });

  // A refused typed key keeps the stored one.
  await page.evaluate(() => sessionStorage.setItem('account.adminKey', 'k-123'));
  await page.fill('#acct-key', 'typo');
  await page.click('#accountDialog form .sheet__btn--main');
  await waitMessage(page, '管理员密钥不对。');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('account.adminKey')), 'k-123');
  await context.close();
});

test('Registration signs in by itself once the address is verified elsewhere, and only so often', async () => {
  const email = uniqueEmail('new');
  const { page, context, conn } = await open('account.html', { clock: true });
  await page.click('.account-entry');
  await page.fill('#acct-email', ` ${email} `);
  await page.fill('#acct-password', 'a new secret');
  await page.click('#accountDialog form[data-form="register"] .sheet__btn--main');
  await waitMessage(page, '验证信已寄到');
  assert.deepEqual(await message(page), {
    text: `验证信已寄到 ${email}，点信里的链接即完成注册（24 小时内有效），验证后回到这一页即自动登录。没收到请看看垃圾邮件。`,
    bad: false,
  });
  const logins = () => conn.calls.filter((c) => c.path === 'api/auth/login').length;

  // The first trigger tries at once; not verified yet, so it is refused quietly.
  await page.evaluate(() => dispatchEvent(new Event('focus')));
  await until(async () => logins() === 1, 'the first try');
  await page.evaluate(() => fetch('api/me'));
  assert.equal((await message(page)).bad, false);

  const mail = await control(`/__mail?to=${encodeURIComponent(email)}`);
  assert.equal(mail.kind, 'verify');
  await control('/__verify', { token: mail.token });
  // Less than 15 s after the last try: nothing.
  await page.evaluate(() => dispatchEvent(new Event('focus')));
  await page.evaluate(() => fetch('api/me'));
  assert.equal(logins(), 1);

  await page.clock.fastForward(15000);
  await page.evaluate(() => dispatchEvent(new Event('focus')));
  await waitTitle(page, '账号');
  assert.equal(logins(), 2);
  assert.deepEqual(await message(page), { text: '已登录。', bad: false });
  assert.equal(await page.textContent('.account-entry'), '账号');
  await context.close();
});

test('Any refusal but a wrong address or password ends the automatic sign-in', async () => {
  const email = uniqueEmail('limited');
  const { page, context, conn } = await open('account.html', { clock: true });
  await page.click('.account-entry');
  await page.fill('#acct-email', email);
  await page.fill('#acct-password', 'a new secret');
  await page.click('#accountDialog form[data-form="register"] .sheet__btn--main');
  await waitMessage(page, '验证信已寄到');
  await control('/__fail', { path: '/api/auth/login', status: 429, error: 'rate_limited' });
  await page.evaluate(() => dispatchEvent(new Event('focus')));
  const logins = () => conn.calls.filter((c) => c.path === 'api/auth/login').length;
  await until(async () => logins() === 1, 'the first try');
  await control('/__verify', { token: (await control(`/__mail?to=${encodeURIComponent(email)}`)).token });
  // The armed timers and later triggers find nothing pending.
  await page.clock.runFor(250000);
  await page.evaluate(() => dispatchEvent(new Event('focus')));
  await page.evaluate(() => fetch('api/me'));
  assert.equal(logins(), 1);
  assert.equal(await page.textContent('.account-entry'), '登录');
  await context.close();
});
