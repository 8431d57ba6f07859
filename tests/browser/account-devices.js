// Devices for page tests of the account client against the test service: a
// device is a browser context (its own local storage and IndexedDB) whose
// api/… requests go to the service through a stand-in for the program's
// forwarding with one cookie jar per device. `down` answers as the shell does
// with no connection; `block` does so for the paths listed.
import { serveShellRules, launchBrowser, seedStorage, until } from './harness.js';
import { toolPage } from './chrome-server.js';
import { startService } from './test-service.js';

const PAGE = toolPage({ extraBody: '<script type="module" src="shared/account-ui.js"></script>' });

export async function startDevices() {
  const server = await serveShellRules({ pages: { 'account.html': PAGE } });
  const browser = await launchBrowser();
  const service = await startService();
  const { toService, control, forwarding } = service;
  let serial = 0;

  // A new device with `seed` in its local storage, its page open.
  async function device({ seed = null, viewport = { width: 1000, height: 900 }, phone = false } = {}) {
    const context = await browser.newContext({
      locale: 'zh-CN', viewport, acceptDownloads: true, ...(phone ? { hasTouch: true, isMobile: true } : {}),
    });
    if (seed) await seedStorage(context, seed);
    const dev = { context, jar: new Map(), calls: [], down: false, block: new Set(), logs: [] };
    await context.route(`${server.url}api/**`, forwarding(dev));
    dev.page = await context.newPage();
    dev.page.errors = [];
    dev.page.on('pageerror', (e) => dev.page.errors.push(e));
    dev.page.on('console', (m) => dev.logs.push(m.text()));
    await reload(dev);
    return dev;
  }

  // Opens the page again; resolves once its start-up has asked the service.
  async function reload(dev, page = dev.page) {
    const asked = page.waitForResponse((r) => r.url().endsWith('/api/me'));
    await page.goto(`${server.url}account.html`);
    await asked;
    await page.waitForSelector('.account-entry');
  }

  // A second page of the device: the same local storage and sign-in cookie, as another tab.
  async function otherPage(dev) {
    const page = await dev.context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e));
    await reload(dev, page);
    return page;
  }

  // Holds the answer to the next records exchange of `page` (one of `dev`'s):
  // the service has taken the request once `answered` resolves, and the page
  // gets the answer at `release()`. `later` counts the page's exchanges
  // answered after that one.
  async function holdAnswer(dev, page) {
    const forward = forwarding(dev);
    let taken;
    let release;
    const held = { later: 0, answered: new Promise((ok) => { taken = ok; }), release: () => release() };
    const released = new Promise((ok) => { release = ok; });
    let first = true;
    await page.route(`${server.url}api/records/sync`, async (route) => {
      const late = first;
      first = false;
      await forward({
        request: () => route.request(),
        async fulfill(reply) {
          if (late) {
            taken();
            await released;
          }
          await route.fulfill(reply);
          if (!late) held.later += 1;
        },
      });
    });
    return held;
  }

  // A Google sign-in finished in "the browser": the device's jar gets the sign-in.
  async function googleSignIn(dev, email) {
    const start = await toService({ path: '/api/auth/google/start?back=%2F' });
    const state = /state=([^&]+)/.exec(start.headers.location)[1];
    const gsign = /gsign=([^;]+)/.exec(start.headers['set-cookie'].join(';'))[1];
    await control('/__google/finish', { state, email });
    const claim = await toService({
      method: 'POST', path: '/api/auth/google/claim', headers: { Cookie: `gsign=${gsign}`, 'Content-Type': 'application/json' },
      body: '{}',
    });
    const sid = /sid=([^;]+)/.exec(claim.headers['set-cookie'].join('\n'))[1];
    dev.jar.set('sid', sid);
    await reload(dev);
  }

  const uniqueEmail = (name) => `${name}-${process.pid}-${(serial += 1)}@example.com`;

  // A new account on the service, with the password 'password 1'; its address.
  async function newAccount(name) {
    const email = uniqueEmail(name);
    await control('/__account', { email, password: 'password 1' });
    return email;
  }

  // The account's own request to the service, as another device makes it; its answer.
  async function asAccount(id, path, body) {
    const reply = await toService({
      method: 'POST', path, body: JSON.stringify(body),
      headers: { 'Content-Type': 'application/json', Cookie: `sid=${encodeURIComponent(id)}` },
    });
    if (reply.status !== 200) throw new Error(`${path}: ${reply.status} ${reply.body.toString()}`);
    return JSON.parse(reply.body.toString('utf8'));
  }

  return {
    server, browser, service, control, device, reload, otherPage, holdAnswer, uniqueEmail, newAccount, asAccount, googleSignIn, toService,
    async close() {
      await browser.close();
      await server.close();
      service.stop();
    },
  };
}

// Page helpers.
export const waitTitle = (page, text) => page.waitForFunction(
  (t) => document.querySelector('#accountDialog[open] #accountTitle')?.textContent === t, text,
);
export const waitMessage = (page, text) => page.waitForFunction(
  (t) => document.querySelector('#accountDialog .sheet__message')?.textContent.startsWith(t), text,
);
export const message = (page) => page.$eval('#accountDialog .sheet__message', (p) => ({
  text: p.hidden ? '' : p.textContent, bad: p.classList.contains('is-bad'),
}));

export async function signIn(page, email, password) {
  await page.click('.account-entry');
  await page.waitForSelector('#accountDialog form[data-form="login"], #accountDialog form[data-form="register"]');
  if (await page.$('#accountDialog form[data-form="register"]')) await page.click('.acct__tabs a[data-go="signin"]');
  await page.fill('#acct-email', email);
  await page.fill('#acct-password', password);
  await page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(page, '账号');
}

// A page whose sign-in view is open signs in with the password 'password 1'.
export async function logIn(page, email) {
  await page.fill('#acct-email', email);
  await page.fill('#acct-password', 'password 1');
  await page.click('#accountDialog form[data-form="login"] .sheet__btn--main');
  await waitTitle(page, '账号');
}

// Shows a view of the open dialog through one of its own links or buttons.
export async function go(page, view, title) {
  await page.click(`#accountDialog [data-go="${view}"]`);
  await waitTitle(page, title);
}

export const storeOf = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
// The device's whole sync shadow, read as the sync module reads it.
export const shadowOf = (page) => page.evaluate(async () => (await import('./shared/sync.js')).storedShadow(localStorage));

// A tool saving `list` as a page writes a store: through the record writer,
// which notes each record left out as deleted and tells the records bus.
// Resolves once it is written.
export const save = (page, key, list) => page.evaluate(async ([k, items]) => {
  const { recordWriter } = await import('./shared/record-writer.js');
  const read = (s) => JSON.parse(s.getItem(k) ?? '[]');
  const write = (s, next) => s.setItem(k, JSON.stringify(next));
  await recordWriter({ win: window, key: k, read, write }).update(() => items);
}, [key, list]);

// The page coming back into view, which pulls changes from elsewhere.
export const comeBack = (page) => page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));

export { until };
