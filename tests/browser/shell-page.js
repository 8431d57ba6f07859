// The shared page services' Chromium helpers, shared by their test files: one
// page server, browser and test service a file.
import { before, after } from 'node:test';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveShellRules } from './harness.js';
import { startService } from './test-service.js';

export const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));
const DARK = '<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>d</title>'
  + '<link rel="stylesheet" href="shared/tokens.css"><link rel="stylesheet" href="shared/chrome.css">'
  + '<script type="module" src="shared/dark-notice.js"></script></head><body><p>正文</p></body></html>';

export let server;
export let browser;
export let service;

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
export const forwardTo = ({ down = false } = {}) => service.forwarding({ jar: new Map(), calls: [], down });

export async function open(path = '', { viewport = { width: 1280, height: 800 }, init = null } = {}) {
  const context = await browser.newContext({ locale: 'zh-CN', viewport });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(server.url + path);
  return { page, context, errors };
}

export const rows = (page) => page.$$eval('#globalSearchResults .global-search__result', (as) => as.map((a) => ({
  id: a.id, name: a.querySelector('.global-search__name').textContent, go: a.querySelector('.global-search__go').textContent,
  selected: a.getAttribute('aria-selected'), current: a.getAttribute('aria-current'),
})));
