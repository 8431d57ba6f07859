// The account dialog in Chromium: the reset and confirm links, the returns on
// the address, the service down, and the password field's eye. Screenshots go
// to test-output/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SHOTS, control, message, open, server, service, signInThroughDialog, uniqueEmail, waitMessage, waitTitle,
} from './account-page.js';

test('A reset link leads through the forgotten-password and new-password views to the account', async () => {
  const email = uniqueEmail('forgot');
  await control('/__account', { email, password: 'old password' });
  const { page, context } = await open('account.html', { seed: { 'account.seen': '1' } });
  await page.click('.account-entry');
  await page.fill('#acct-email', email);
  await page.click('.acct__forgot');
  await waitTitle(page, '忘记密码');
  assert.equal(await page.inputValue('#acct-email'), email);
  assert.equal(await page.textContent('#accountDialog .sheet__lead'), '填上注册用的邮箱，我们寄一个重设密码的链接给你。');
  // A refusal without words of its own.
  await control('/__fail', { path: '/api/auth/reset', status: 400, error: 'odd', message: '' });
  await page.click('#accountDialog form[data-form="forgot"] .sheet__btn--main');
  await waitMessage(page, '请求失败');
  assert.deepEqual(await message(page), { text: '请求失败', bad: true });
  await page.click('#accountDialog form[data-form="forgot"] .sheet__btn--main');
  await waitMessage(page, '若这个邮箱注册过');
  assert.deepEqual(await message(page), { text: '若这个邮箱注册过，重设链接已寄出，1 小时内有效。', bad: false });
  await page.screenshot({ path: `${SHOTS}account-forgot.png` });

  const { token } = await control(`/__mail?to=${encodeURIComponent(email)}`);
  await open(`account.html?x=1&auth=reset&token=${token}#top`, { page });
  await waitTitle(page, '设新密码');
  assert.equal(await page.evaluate(() => location.search + location.hash), '?x=1#top');
  assert.equal(await page.textContent('#accountDialog .sheet__lead'), `为 ${email} 设新密码。`);
  await page.screenshot({ path: `${SHOTS}account-reset.png` });
  await page.fill('#acct-password', 'new password');
  await page.click('#accountDialog form[data-form="reset"] .sheet__btn--main');
  await waitTitle(page, '账号');
  assert.deepEqual(await message(page), { text: '新密码已设好，其他设备上的登录已一并退出。', bad: false });
  assert.equal(await page.textContent('.account-entry'), '账号');
  await context.close();
});

test('A confirm link shows whose address it signs in to before it does', async () => {
  const other = uniqueEmail('other');
  await control('/__account', { email: other, password: 'other password' });
  const email = `a"<b>${process.pid}@example.com`;
  await service.toService({
    method: 'POST', path: '/api/auth/register', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password: 'password 1' }),
  });
  const { token } = await control(`/__mail?to=${encodeURIComponent(email)}`);
  const { page, context } = await open('account.html', { seed: { 'account.seen': '1' } });
  await signInThroughDialog(page, other, 'other password');
  await waitTitle(page, '账号');

  await open(`account.html?auth=confirm&token=${token}`, { page });
  await waitTitle(page, '完成注册');
  const view = await page.$eval('#accountDialog', (d) => ({
    lead: d.querySelector('.sheet__lead').textContent,
    bold: d.querySelector('.sheet__lead b').textContent,
    notes: [...d.querySelectorAll('.acct__note')].map((p) => p.textContent),
    back: d.querySelector('[data-go]').dataset.go,
  }));
  assert.deepEqual(view, {
    lead: `以 ${email} 完成注册并登录？`, bold: email,
    notes: ['这台设备眼下登着另一个账号，确认后会换成上面这个。', '若不是你本人刚在Vesmire注册的，请别点确认，直接关掉。'],
    back: 'account',
  });
  assert.equal(await page.evaluate(() => location.search), '');
  await page.screenshot({ path: `${SHOTS}account-confirm.png` });
  await page.click('#accountDialog form[data-form="confirm"] .sheet__btn--main');
  await waitTitle(page, '账号');
  assert.equal(await page.textContent('.acct__who'), email);
  assert.equal(await page.$eval('.acct__who', (p) => p.children.length), 0);
  await context.close();
});

test('Returns on the address show their view and message, in the right style', async () => {
  const email = uniqueEmail('returns');
  await control('/__account', { email, password: 'password 1' });
  const signedIn = await open('account.html', { seed: { 'account.seen': '1' } });
  await signInThroughDialog(signedIn.page, email, 'password 1');
  await waitTitle(signedIn.page, '账号');
  const signedOut = await open();
  const cases = [
    [signedOut, 'ok', '账号', '已登录。', false],
    [signedOut, 'expired', 'Vesmire账号', '这个链接已失效或已用过，请重新申请。', true],
    [signedOut, 'google-cancel', 'Vesmire账号', '已取消 Google 登录。', false],
    [signedOut, 'google-failed', 'Vesmire账号', 'Google 登录没有完成，请再试一次。', true],
    [signedOut, 'google-exists', 'Vesmire账号', '这个邮箱已注册过Vesmire。请先用密码或邮件链接登录，再到「账号设置」里绑定 Google。', true],
    [signedOut, 'reset&token=nothing-like-it', 'Vesmire账号', '这个链接已失效或已用过，请重新申请。', true],
    [signedIn, 'google-taken', '账号设置', '这个 Google 账号已绑在别的Vesmire账号上。', true],
    [signedIn, 'linked', '账号设置', '已绑定 Google，此后可用 Google 直接登录。', false],
  ];
  for (const [{ page }, word, view, text, bad] of cases) {
    await open(`account.html?q=a%20b&auth=${word}`, { page });
    await waitTitle(page, view);
    assert.deepEqual(await message(page), { text, bad }, word);
    assert.equal(await page.evaluate(() => location.search), '?q=a+b', word);
    await page.evaluate(() => document.getElementById('accountDialog').close());
  }
  // A reset return without a token shows nothing.
  await open('account.html?auth=reset', { page: signedOut.page });
  assert.equal(await signedOut.page.evaluate(() => location.search), '');
  await signedOut.page.evaluate(() => fetch('api/me'));
  assert.equal(await signedOut.page.$eval('#accountDialog', (d) => d.open), false);
  await signedIn.context.close();
  await signedOut.context.close();
});

test('With the service down the dialog still opens, offers no Google way, and says the service did not answer', async () => {
  const conn = { jar: new Map(), calls: [], down: true };
  const cachedAccount = JSON.stringify({ account: { id: 'a1', email: 'kept@example.com', hasPassword: true }, records: null });
  const offline = await open('account.html', { conn });
  await offline.page.click('.account-entry');
  await waitTitle(offline.page, 'Vesmire账号');
  assert.equal(await offline.page.$('.acct__google'), null);
  await offline.page.fill('#acct-email', 'x@example.com');
  await offline.page.fill('#acct-password', 'password 1');
  await offline.page.click('#accountDialog form .sheet__btn--main');
  await waitMessage(offline.page, '服务器没有应答。');
  assert.deepEqual(await message(offline.page), { text: '服务器没有应答。', bad: true });
  assert.equal(await offline.page.isDisabled('#accountDialog form .sheet__btn--main'), false);
  await offline.page.screenshot({ path: `${SHOTS}account-service-down.png` });

  // No network at all.
  await offline.context.route(`${server.url}api/**`, (route) => route.abort());
  await offline.page.click('#accountDialog form .sheet__btn--main');
  await waitMessage(offline.page, '连不上服务器');
  assert.deepEqual(await message(offline.page), { text: '连不上服务器，请检查网络后再试。', bad: true });
  await offline.context.close();

  // A cached account stays in effect, and a return still shows.
  const cached = await open('account.html?auth=ok', { conn, seed: { 'account.v1': cachedAccount } });
  await waitTitle(cached.page, '账号');
  assert.equal(await cached.page.textContent('.account-entry'), '账号');
  assert.equal(await cached.page.textContent('.acct__who'), 'kept@example.com');
  await cached.context.close();
});

test('The eye shows and hides the password and keeps the focus in the field; the backdrop closes the dialog', async () => {
  const { page, context } = await open();
  await page.click('.account-entry');
  await page.fill('#acct-password', 'secret words');
  const state = () => page.$eval('.acct__peek', (b) => [b.previousElementSibling.type, b.getAttribute('aria-pressed'),
    b.getAttribute('aria-label'), document.activeElement.id]);
  await page.click('.acct__peek');
  assert.deepEqual(await state(), ['text', 'true', '隐藏密码', 'acct-password']);
  await page.click('.acct__peek');
  assert.deepEqual(await state(), ['password', 'false', '显示密码', 'acct-password']);
  await page.mouse.click(5, 5);
  await page.waitForFunction(() => !document.getElementById('accountDialog').open);
  await context.close();
});
