// The services every page shares, in Chromium: the global search from the
// portal and from a tool page, the global keys, the guide menu, the feedback
// form against the test service and with the service down, the dark notice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveShellRules } from './harness.js';
import { startService } from './test-service.js';

const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));
const DARK = '<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>d</title>'
  + '<link rel="stylesheet" href="shared/tokens.css"><link rel="stylesheet" href="shared/chrome.css">'
  + '<script type="module" src="shared/dark-notice.js"></script></head><body><p>正文</p></body></html>';

let server;
let browser;
let service;

before(async () => {
  server = await serveShellRules({ pages: { 'dark.html': DARK } });
  browser = await launchBrowser();
  await mkdir(SHOTS, { recursive: true });
  service = await startService();
});

after(async () => {
  await browser?.close();
  await server?.close();
  service?.stop();
});

// The program's forwarding of api/… to the service, or with no connection.
const forwardTo = ({ down = false } = {}) => service.forwarding({ jar: new Map(), calls: [], down });

async function open(path = '', { viewport = { width: 1280, height: 800 }, init = null } = {}) {
  const context = await browser.newContext({ locale: 'zh-CN', viewport });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(server.url + path);
  return { page, context, errors };
}

const rows = (page) => page.$$eval('#globalSearchResults .global-search__result', (as) => as.map((a) => ({
  id: a.id, name: a.querySelector('.global-search__name').textContent, go: a.querySelector('.global-search__go').textContent,
  selected: a.getAttribute('aria-selected'), current: a.getAttribute('aria-current'),
})));

test('Space on the portal opens the search; an empty box lists the ten tools; typing finds a hexagram', async () => {
  const { page, context, errors } = await open();
  await page.waitForSelector('.global-search-hint');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'globalSearchInput');
  assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden');
  let list = await rows(page);
  assert.equal(list.length, 10);
  assert.equal(list[0].name, '梅花易数');
  assert.equal(list[0].go, '前往');
  assert.equal(list[0].selected, 'true');
  assert.equal(await page.textContent('#globalSearchStatus'), '');
  await page.keyboard.type('需');
  // The index may still be on its way; the rows come with it.
  await page.waitForSelector('#globalSearchResults .global-search__result');
  list = await rows(page);
  assert.equal(list[0].id, 'globalSearch-hex-5');
  assert.equal(list[0].go, '查看经文');
  assert.match(await page.textContent('#globalSearchStatus'), /^共 \d+ 项结果$/);
  await page.keyboard.press('ArrowDown');
  assert.equal((await rows(page))[1].selected, 'true');
  assert.equal(await page.getAttribute('#globalSearchInput', 'aria-activedescendant'), list[1].id);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal((await rows(page)).at(-1).selected, 'true');
  await page.fill('#globalSearchInput', '吉');
  assert.match(await page.textContent('#globalSearchStatus'), /^共 \d+ 项结果，显示前 \d+ 项$/);
  await page.fill('#globalSearchInput', 'qqqqzz');
  assert.equal(await page.textContent('#globalSearchStatus'), '未找到结果，试试「八字」「水天需」「潜龙勿用」或拼音。');
  await page.fill('#globalSearchInput', '需');
  await page.screenshot({ path: `${SHOTS}global-search-portal.png` });
  // Escape closes the dialog and, on the portal, nothing else happens.
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('globalSearch').open), false);
  // The page scrolls again once the dialog's close event has run.
  await page.waitForFunction(() => document.body.style.overflow === '');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(100);
  assert.equal(new URL(page.url()).pathname, '/');
  // Enter follows the selected row.
  await page.keyboard.press('Space');
  await page.keyboard.type('bazi');
  await page.keyboard.press('Enter');
  await page.waitForURL('**/bazi.html');
  assert.deepEqual(errors, []);
  await context.close();
});

test('on a tool page the hint sits in the crown, its own row reads 当前, and Escape goes back', async () => {
  const { page, context, errors } = await open();
  await page.waitForSelector('.global-search-hint');
  await page.goto(`${server.url}qimen.html`);
  await page.waitForSelector('.crown__extra .global-search-hint');
  await page.click('.global-search-trigger');
  const list = await rows(page);
  const own = list.find((r) => r.name === '奇门遁甲');
  assert.deepEqual([own.go, own.current], ['当前', 'page']);
  await page.keyboard.type('ly nj');
  await page.waitForFunction(() => document.querySelectorAll('#globalSearchResults .global-search__result').length === 1);
  assert.deepEqual((await rows(page)).map((r) => r.name), ['六爻纳甲']);
  await page.screenshot({ path: `${SHOTS}global-search-qimen.png` });
  await page.keyboard.press('Escape');
  // The dialog hands the focus back when its close event runs (which also
  // marks the box collapsed); the browser's own close moves it there first.
  await page.waitForFunction(() => document.getElementById('globalSearchInput').getAttribute('aria-expanded') === 'false');
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('global-search-trigger')), true);
  // Space in an ordinary field stays with the field.
  const typed = await page.evaluate(() => {
    const input = document.createElement('input');
    document.querySelector('main').append(input);
    input.focus();
    return input.id;
  });
  assert.equal(typed, '');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => document.getElementById('globalSearch').open), false);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  await page.waitForURL((u) => u.pathname === '/');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tool page opened directly goes to the portal on Escape', async () => {
  const { page, context } = await open('zhouyi.html#5');
  await page.waitForSelector('.crown__extra .global-search-hint');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  await page.waitForURL((u) => u.pathname === '/');
  await context.close();
});

test('the ornaments swap on a click, are remembered, and do not open the search', async () => {
  const { page, context } = await open();
  await page.waitForSelector('.global-search-orn');
  assert.equal(await page.getAttribute('.global-search-orn', 'data-style'), 'juancao');
  await page.click('.global-search-orn');
  assert.deepEqual(await page.$$eval('.global-search-orn', (os) => os.map((o) => o.dataset.style)), ['xiangyun', 'xiangyun']);
  assert.equal(await page.evaluate(() => document.getElementById('globalSearch').open), false);
  await page.reload();
  await page.waitForSelector('.global-search-orn');
  assert.equal(await page.getAttribute('.global-search-orn', 'data-style'), 'xiangyun');
  await context.close();
});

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
