// The services every page shares, in Chromium: the guide menu, the feedback
// form against the test service and with the service down, the dark notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, browser, forwardTo, open, rows, server, service } from './shell-page.js';
import { REQUEST_MS } from '../../web/shared/time-limit.js';

test('the guide menu: items, keys, Escape closes it without going back, the guide dialog', async () => {
  const { page, context } = await open('ganzhili.html');
  await page.waitForSelector('.guide-entry');
  await page.click('.guide-entry');
  const items = await page.$$eval('#guideMenu .guide-menu__item', (els) => els.filter((e) => !e.hidden).map((e) => e.textContent));
  // The account client's button is on the page, so the settings item shows.
  assert.deepEqual(items, ['账号设置', '操作指南', '下载 App', '意见反馈', '使用说明与隐私']);
  assert.equal(await page.getAttribute('.guide-entry', 'aria-expanded'), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '账号设置');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '使用说明与隐私');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(100);
  assert.equal(new URL(page.url()).pathname, '/ganzhili.html');
  assert.equal(await page.evaluate(() => document.getElementById('guideMenu').hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'guide-entry');
  // The settings item sends its event, and the account dialog opens on it.
  await page.evaluate(() => {
    window.addEventListener('vesmire:account-settings', () => { window.settingsAsked = true; });
  });
  await page.click('.guide-entry');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '账号设置');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.settingsAsked), true);
  await page.waitForFunction(() => document.getElementById('accountDialog').open);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('accountDialog').open);
  await page.click('.guide-entry');
  await page.click('[data-guide="open"]');
  const guide = await page.evaluate(() => [...document.querySelectorAll('.guide__row dt')].map((dt) => dt.textContent));
  assert.deepEqual(guide, ['搜索空格', '返回Esc', '换强调色右键长按', '简繁']);
  await page.screenshot({ path: `${SHOTS}guide-dialog.png` });
  await page.click('[data-guide="close"]');
  assert.equal(await page.evaluate(() => document.querySelector('dialog.guide').open), false);
  // A press outside closes an open menu.
  await page.click('.guide-entry');
  await page.mouse.click(30, 700);
  assert.equal(await page.evaluate(() => document.getElementById('guideMenu').hidden), true);
  await context.close();
});

async function openFeedback(page) {
  await page.waitForSelector('.guide-entry');
  await page.click('.guide-entry');
  await page.click('[data-guide="feedback"]');
  await page.waitForSelector('#fb-message');
}

test('feedback reaches the test service with the signature, the contact and the page', async () => {
  const { page, context } = await open('bazi.html', {
    init: () => localStorage.setItem('account.v1', JSON.stringify({ account: { id: 'a1', email: 'user@example.org' } })),
  });
  await page.route('**/api/feedback', forwardTo());
  await openFeedback(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fb-message');
  // The signed-in address of the account cache fills the contact field.
  await page.waitForFunction(() => document.querySelector('input[name="contact"]').value !== '');
  assert.equal(await page.inputValue('input[name="contact"]'), 'user@example.org');
  await page.fill('#fb-message', '排盘很好用');
  await page.check('input[value="name"]');
  assert.deepEqual(await page.$$eval('.fb__name', (rows) => rows.map((r) => [r.dataset.for, r.hidden, r.querySelector('input').disabled])),
    [['email', true, true], ['name', false, false]]);
  await page.fill('input[name="name"]', '老王');
  await page.screenshot({ path: `${SHOTS}feedback-form.png` });
  await page.click('dialog.fb button[type="submit"]');
  await page.waitForSelector('text=已收到，谢谢您！每一条我们都会认真看。');
  const log = JSON.parse((await service.toService({ path: '/__log' })).body.toString('utf8'));
  const sent = log.filter((r) => r.url === '/api/feedback').map((r) => JSON.parse(Buffer.from(r.body, 'latin1').toString('utf8')));
  assert.deepEqual(sent.at(-1), { message: '排盘很好用', sign: 'name', name: '老王', page: '/bazi.html' });
  // Sent: closing asks nothing.
  let asked = false;
  page.once('dialog', (d) => { asked = true; d.dismiss(); });
  await page.click('.sheet__btn--main[data-fb="close"]');
  assert.equal(asked, false);
  await context.close();
});

test('anonymous feedback sends only the message; a service error shows its own message', async () => {
  const { page, context } = await open('qimen.html');
  await page.route('**/api/feedback', forwardTo());
  await openFeedback(page);
  await page.fill('#fb-message', '   ');
  await page.check('input[value="anon"]');
  assert.deepEqual(await page.$$eval('.fb__name', (rows) => rows.map((r) => r.hidden)), [true, true]);
  // Blank text passes the browser's check; the service refuses it.
  await page.click('dialog.fb button[type="submit"]');
  await page.waitForSelector('.sheet__message.is-bad:not([hidden])');
  assert.equal(await page.textContent('.sheet__message'), '留言是空的。');
  assert.equal(await page.isEnabled('dialog.fb button[type="submit"]'), true);
  // Only blank text: closing asks nothing.
  let asked = false;
  page.once('dialog', (d) => { asked = true; d.dismiss(); });
  await page.click('.sheet__close[data-fb="close"]');
  assert.equal(asked, false);
  await context.close();
});

test('a send whose answer never comes gives the button back after the time limit, with the text kept', async () => {
  const { page, context } = await open('zhouyi.html');
  await page.clock.install();
  // Held for good: the connection stalls.
  await page.route('**/api/feedback', () => {});
  await openFeedback(page);
  await page.fill('#fb-message', '排盘很好用');
  await page.check('input[value="anon"]');
  await page.click('dialog.fb button[type="submit"]');
  assert.equal(await page.isEnabled('dialog.fb button[type="submit"]'), false);
  await page.clock.fastForward(REQUEST_MS);
  await page.waitForFunction(() => document.querySelector('.sheet__message').textContent === '连不上服务器，请检查网络后再试。');
  assert.equal(await page.isEnabled('dialog.fb button[type="submit"]'), true);
  assert.equal(await page.inputValue('#fb-message'), '排盘很好用');
  await context.close();
});

test('with the service down or no reply at all the form keeps the text and says why', async () => {
  const { page, context } = await open('zhouyi.html');
  // A port with nothing behind it: the forwarding answers 503 in plain text.
  await page.route('**/api/feedback', forwardTo({ down: true }));
  await openFeedback(page);
  await page.fill('#fb-message', '想要更多卦例');
  await page.fill('input[name="contact"]', 'me@example.org');
  await page.click('dialog.fb button[type="submit"]');
  await page.waitForSelector('.sheet__message.is-bad:not([hidden])');
  assert.equal(await page.textContent('.sheet__message'), '没有寄出，请稍后再试。');
  assert.equal(await page.inputValue('#fb-message'), '想要更多卦例');
  await page.unroute('**/api/feedback');
  await page.route('**/api/feedback', (route) => route.abort('connectionrefused'));
  await page.click('dialog.fb button[type="submit"]');
  await page.waitForFunction(() => document.querySelector('.sheet__message').textContent === '连不上服务器，请检查网络后再试。');
  assert.equal(await page.inputValue('#fb-message'), '想要更多卦例');
  assert.equal(await page.inputValue('input[name="contact"]'), 'me@example.org');
  await page.screenshot({ path: `${SHOTS}feedback-offline.png` });
  // Unsent text: closing asks, and a refusal keeps the dialog.
  const asked = [];
  page.once('dialog', (d) => { asked.push(d.message()); d.dismiss(); });
  await page.click('.sheet__close[data-fb="close"]');
  assert.deepEqual(asked, ['留言还没寄出，确定关闭吗？']);
  assert.equal(await page.evaluate(() => document.querySelector('dialog.fb').open), true);
  await context.close();
});

test('in Traditional the close question is Traditional too, as its buttons are', async () => {
  const { page, context, errors } = await open('ganzhili.html', { init: () => localStorage.setItem('shared.language.v1', 'zh-Hant') });
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
  await openFeedback(page);
  await page.fill('#fb-message', '想要更多卦例');
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.message()); d.dismiss(); });
  // The close button, then Escape: each asks, and each refusal keeps the text.
  await page.click('.sheet__close[data-fb="close"]');
  await page.keyboard.press('Escape');
  assert.deepEqual(asked, ['留言還沒寄出，確定關閉嗎？', '留言還沒寄出，確定關閉嗎？']);
  assert.equal(await page.evaluate(() => document.querySelector('dialog.fb').open), true);
  assert.equal(await page.inputValue('#fb-message'), '想要更多卦例');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a page darkened by an extension shows the notice; after × never again on this device', async () => {
  const { page, context } = await open('dark.html', {
    init: () => {
      if (location.pathname !== '/dark.html') return;
      document.addEventListener('DOMContentLoaded', () => { document.body.style.backgroundColor = 'rgb(24, 26, 27)'; });
    },
  });
  await page.waitForSelector('.dark-notice');
  assert.equal(await page.textContent('.dark-notice span'), '识别到深色插件，建议关闭深色插件使用，以获得更好的视觉效果');
  await page.click('.dark-notice__close');
  assert.equal(await page.evaluate(() => localStorage.getItem('shared.darkNotice.v1')), '1');
  // The page looks again 1.5 s and 5 s after it loads: the clock is run past both.
  await page.clock.install();
  await page.reload();
  await page.clock.runFor(5100);
  assert.equal(await page.$('.dark-notice'), null);
  await context.close();
});

test('the notice follows a later recolouring and leaves when it is undone; forced colours never show it', async () => {
  const { page, context } = await open('dark.html');
  await page.waitForLoadState('load');
  await page.evaluate(() => { document.documentElement.style.filter = 'invert(1)'; });
  await page.waitForSelector('.dark-notice');
  await page.evaluate(() => { document.documentElement.style.filter = 'invert(.4)'; });
  await page.waitForSelector('.dark-notice', { state: 'detached' });
  await context.close();
  const forced = await browser.newContext({ forcedColors: 'active' });
  const p2 = await forced.newPage();
  await p2.addInitScript(() => document.addEventListener('DOMContentLoaded', () => { document.body.style.backgroundColor = '#000'; }));
  await p2.clock.install();
  await p2.goto(`${server.url}dark.html`);
  await p2.clock.runFor(5100);
  assert.equal(await p2.$('.dark-notice'), null);
  await forced.close();
});
