// The account dialog in Chromium against the test service (through a stand-in
// for the program's forwarding that keeps each page's cookies, as the shell's
// jar does) and with the service down: every view, the returns on the
// address, the administrator key and the automatic sign-in after
// registration. Screenshots go to test-output/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveShellRules, until } from './harness.js';
import { toolPage } from './chrome-server.js';
import { startService } from './test-service.js';

const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));
const PAGE = toolPage({ extraBody: '<script type="module" src="shared/account-ui.js"></script>' });

let server;
let browser;
let service;
let serial = 0;

before(async () => {
  server = await serveShellRules({ pages: { 'account.html': PAGE } });
  browser = await launchBrowser();
  await mkdir(SHOTS, { recursive: true });
  service = await startService();
});

after(async () => {
  await browser?.close();
  await server?.close();
  service?.stop();
});

const control = (path, value) => service.control(path, value);
const uniqueEmail = (name) => `${name}-${process.pid}-${(serial += 1)}@example.com`;

// Opens the page with the account client; resolves once its start-up has
// asked the service (or failed to).
async function open(path = 'account.html', {
  conn = { jar: new Map(), calls: [], down: false }, seed = null, clock = false, page: reuse = null,
} = {}) {
  let page = reuse;
  let context = reuse?.context();
  if (!page) {
    context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 1000, height: 860 } });
    if (seed) {
      await context.addInitScript((values) => {
        if (sessionStorage.getItem('test.seeded')) return;
        sessionStorage.setItem('test.seeded', '1');
        for (const [k, v] of Object.entries(values)) localStorage.setItem(k, v);
      }, seed);
    }
    await context.route(`${server.url}api/**`, service.forwarding(conn));
    page = await context.newPage();
    if (clock) await page.clock.install();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e));
  }
  const asked = page.waitForResponse((r) => r.url().endsWith('/api/me'));
  await page.goto(server.url + path);
  await asked;
  await page.waitForSelector('.account-entry');
  return { page, context, conn };
}

const message = (page) => page.$eval('#accountDialog .sheet__message', (p) => ({
  text: p.hidden ? '' : p.textContent, bad: p.classList.contains('is-bad'),
}));
const title = (page) => page.textContent('#accountTitle');
const waitTitle = (page, text) => page.waitForFunction(
  (t) => document.querySelector('#accountDialog[open] #accountTitle')?.textContent === t, text,
);
const waitMessage = (page, text) => page.waitForFunction(
  (t) => document.querySelector('#accountDialog .sheet__message')?.textContent.startsWith(t), text,
);

async function signInThroughDialog(page, email, password) {
  await page.click('.account-entry');
  await page.waitForSelector('#accountDialog form[data-form="login"]');
  await page.fill('#acct-email', email);
  await page.fill('#acct-password', password);
  await page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
}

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
