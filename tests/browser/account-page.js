// The account dialog's Chromium helpers, shared by its test files: one page
// server, browser and test service a file, reached through a stand-in for the
// program's forwarding that keeps each page's cookies, as the shell's jar does.
import { before, after } from 'node:test';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, seedStorage, serveShellRules } from './harness.js';
import { toolPage } from './chrome-server.js';
import { startService } from './test-service.js';

export const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));
const PAGE = toolPage({ extraBody: '<script type="module" src="shared/account-ui.js"></script>' });

export let server;
let browser;
export let service;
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

export const control = (path, value) => service.control(path, value);
export const uniqueEmail = (name) => `${name}-${process.pid}-${(serial += 1)}@example.com`;

// Opens the page with the account client; resolves once its start-up has
// asked the service (or failed to). With `meHeld`, the service's answer to
// api/me waits for that promise and the page is returned before it.
export async function open(path = 'account.html', {
  conn = { jar: new Map(), calls: [], down: false }, seed = null, clock = false, page: reuse = null, meHeld = null,
} = {}) {
  let page = reuse;
  let context = reuse?.context();
  if (!page) {
    context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 1000, height: 860 } });
    if (seed) await seedStorage(context, seed);
    await context.route(`${server.url}api/**`, service.forwarding(conn));
    if (meHeld) {
      await context.route(`${server.url}api/me`, async (route) => {
        await meHeld;
        await route.fallback();
      });
    }
    page = await context.newPage();
    if (clock) await page.clock.install();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e));
  }
  const asked = page.waitForResponse((r) => r.url().endsWith('/api/me'));
  await page.goto(server.url + path);
  if (!meHeld) await asked;
  await page.waitForSelector('.account-entry');
  return { page, context, conn };
}

export const message = (page) => page.$eval('#accountDialog .sheet__message', (p) => ({
  text: p.hidden ? '' : p.textContent, bad: p.classList.contains('is-bad'),
}));
export const title = (page) => page.textContent('#accountTitle');
export const waitTitle = (page, text) => page.waitForFunction(
  (t) => document.querySelector('#accountDialog[open] #accountTitle')?.textContent === t, text,
);
export const waitMessage = (page, text) => page.waitForFunction(
  (t) => document.querySelector('#accountDialog .sheet__message')?.textContent.startsWith(t), text,
);

export async function signInThroughDialog(page, email, password) {
  await page.click('.account-entry');
  await page.waitForSelector('#accountDialog form[data-form="login"]');
  await page.fill('#acct-email', email);
  await page.fill('#acct-password', password);
  await page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
}
