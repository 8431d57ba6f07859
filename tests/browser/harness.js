// Serves web/ on loopback by the desktop shell's own rules (path fallbacks
// ending in the portal page, the fixed Content-Security-Policy, no-cache, a
// plain-text 404 when even the portal is missing) and drives Debian's Chromium
// through playwright-core. Fixture pages can be laid over the tree at any path,
// and single responses held back to look at a page before its style sheets.
import { createServer } from 'node:http';
import { cp, mkdir, mkdtemp, readFile, rm, stat, symlink } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { LAUNCH_OPTIONS, WAIT_LIMIT } from './chromium.js';

export const WEB_ROOT = fileURLToPath(new URL('../../web/', import.meta.url));

export const CSP = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
  + "img-src 'self' data: blob:; font-src 'self'; connect-src 'self'; object-src 'none'; "
  + "base-uri 'self'; frame-src 'none'; form-action 'self'; worker-src 'self'";

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.webp': 'image/webp', '.ico': 'image/vnd.microsoft.icon', '.xml': 'text/xml', '.txt': 'text/plain',
  '.webmanifest': 'application/manifest+json',
};

// `pages` maps paths without the leading slash ("bazi.html") to HTML text;
// `hold` maps such paths to a promise that the reply waits for.
export async function serveShellRules({ root = WEB_ROOT, pages = {}, hold = {} } = {}) {
  const base = normalize(root + sep);
  const lookup = async (path) => {
    if (Object.hasOwn(pages, path)) return { body: Buffer.from(pages[path]), type: TYPES['.html'] };
    if (!path) return null;
    const file = normalize(join(root, path));
    if (!file.startsWith(base)) return null;
    const s = await stat(file).catch(() => null);
    if (!s?.isFile()) return null;
    return { body: await readFile(file), type: TYPES[extname(file)] ?? 'text/html' };
  };

  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    } catch {
      path = '';
    }
    if (path === '' || path.endsWith('/')) path += 'index.html';
    const trimmed = path.replace(/\/+$/, '');
    const candidates = [path, `${path}.html`, `${trimmed}/index.html`, 'index.html'];
    for (const candidate of candidates) {
      const found = await lookup(candidate);
      if (!found) continue;
      if (hold[candidate]) await hold[candidate];
      res.writeHead(200, {
        'Content-Type': found.type,
        'Content-Security-Policy': CSP,
        'Cache-Control': 'no-cache',
      });
      res.end(found.body);
      return;
    }
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('找不到这个页面');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

// Starts a server of `root` with the shell's rules; resolves to {url, close}.
export function serveStatic(root = WEB_ROOT) {
  return serveShellRules({ root });
}

// Serves a temporary site made of a fixture folder with the real web/shared
// beside it; resolves to {url, close}, and close removes the site.
export async function serveFixture(fixtureDir, prefix = 'fixture-web-') {
  const root = await mkdtemp(join(tmpdir(), prefix));
  await cp(fixtureDir, root, { recursive: true });
  await symlink(join(WEB_ROOT, 'shared'), join(root, 'shared'), 'dir');
  const server = await serveStatic(root);
  return {
    url: server.url,
    close: async () => {
      await server.close();
      await rm(root, { recursive: true, force: true });
    },
  };
}

// Resolves once two frames have run in `target` (a page or a frame): what the
// first frame's layout set off (a resize observer, a paint) has happened.
export const twoFrames = (target) => target.evaluate(
  () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))),
);

// Every page scrolls in the window (a tool page's text passes under the corner
// buttons' band, unseen). What the page has scrolled, and a scroll of it to `top`.
export const pageScrollTop = (page) => page.evaluate(() => document.scrollingElement.scrollTop);
export const scrollPageTo = (page, top) => page.evaluate((y) => {
  document.scrollingElement.scrollTop = y;
}, top);

// Makes the page refuse every write of `key` as a storage at its quota does,
// with the engine's own QuotaExceededError.
export const fillStorageFor = (page, key) => page.evaluate((k) => {
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function setItem(name, value) {
    if (name === k) throw new DOMException(`Failed to execute 'setItem' on 'Storage': Setting the value of '${name}' exceeded the quota.`, 'QuotaExceededError');
    return set.call(this, name, value);
  };
}, key);

// Resolves once the element of `selector` reads `text` (its innerText): a
// message that a page shows once its write is through.
export const textIs = (page, selector, text) => page.waitForFunction(
  ([sel, t]) => document.querySelector(sel)?.innerText === t,
  [selector, text],
);

// Asks `check` again and again until it holds; fails as hung after WAIT_LIMIT.
export async function until(check, what) {
  const end = Date.now() + WAIT_LIMIT;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((ok) => setTimeout(ok, 25));
  }
  assert.fail(`never happened: ${what}`);
}

// One headless Chromium for a test file: the worker's running one when the runner
// shares them (TEST_BROWSER, see shared-browsers.js), else one of its own. Every
// context it makes waits up to WAIT_LIMIT.
export async function launchBrowser() {
  const shared = process.env.TEST_BROWSER;
  const browser = shared
    ? await chromium.connect(shared, { timeout: WAIT_LIMIT })
    : await chromium.launch(LAUNCH_OPTIONS);
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(WAIT_LIMIT);
    return context;
  };
  return browser;
}

export const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));

// The hooks every page test file starts with: one server, one browser and the
// screenshot folder for the whole file. The returned object is filled in
// before the first test runs: `url` is the site's root, `browser` the Chromium.
// A context that `openPage` opened and the test left open is closed when the
// test ends, so that its page does not run on beside the next tests.
export function pageSuite(serve = serveStatic) {
  const suite = { url: '', browser: null, open: new Set() };
  let server;
  afterEach(async () => {
    const left = [...suite.open];
    suite.open.clear();
    await Promise.all(left.map((context) => context.close()));
  });
  before(async () => {
    server = await serve();
    suite.url = server.url;
    suite.browser = await launchBrowser();
    await mkdir(SHOTS, { recursive: true });
  });
  after(async () => {
    await suite.browser?.close();
    await server?.close();
  });
  return suite;
}

// Fills localStorage of every page of `context` with `values` once: a flag in
// `flagStore` (sessionStorage or localStorage) stops a reload from seeding again.
export async function seedStorage(context, values, flagStore = 'sessionStorage') {
  await context.addInitScript(([seeded, store]) => {
    const flags = store === 'localStorage' ? localStorage : sessionStorage;
    if (flags.getItem('test.seeded')) return;
    flags.setItem('test.seeded', '1');
    for (const [k, v] of Object.entries(seeded)) localStorage.setItem(k, v);
  }, [values, flagStore]);
}

// Opens `path` of the suite's site in a fresh context and resolves to
// {page, errors, context}. `seed` fills localStorage once per context (a flag
// in `seedFlag`, sessionStorage or localStorage, stops a reload from seeding
// again); `now` fixes the clock, or installs a running one with `install`;
// `ready` is a selector waited for (attached only with `attached`), or the
// load event when absent.
export async function openPage(suite, path, {
  contextOptions = {}, seed = null, seedFlag = 'sessionStorage', init = null,
  now = null, install = false, consoleErrors = false, acceptDialogs = false,
  ready = null, attached = false,
} = {}) {
  const context = await suite.browser.newContext({ locale: 'zh-CN', viewport: { width: 1280, height: 900 }, ...contextOptions });
  suite.open.add(context);
  context.on('close', () => suite.open.delete(context));
  if (seed) await seedStorage(context, seed, seedFlag);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  if (now && install) await page.clock.install({ time: now });
  else if (now) await page.clock.setFixedTime(now);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (consoleErrors) {
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
  }
  if (acceptDialogs) page.on('dialog', (d) => d.accept());
  await page.goto(suite.url + path);
  if (ready) await page.waitForSelector(ready, attached ? { state: 'attached' } : {});
  else await page.waitForLoadState('load');
  return { page, errors, context };
}
