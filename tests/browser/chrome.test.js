// Skeleton pages under the shell's serving rules: no console error and no
// Content-Security-Policy violation, the shared style sheets' frame, and the
// dialog sheet in both of its shapes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveShellRules, newWatchedPage, launchBrowser, toolPage, CSP } from './chrome-server.js';
import { until } from './harness.js';

let server;
let browser;

const INLINE = `<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>t</title>
<script src="shared/theme.js"></script><script>window.inlineRan = true;</script></head>
<body><div class="seal seal--home" onclick="window.handlerRan = true"><i>一</i></div></body></html>`;

before(async () => {
  server = await serveShellRules({
    pages: { 'bazi.html': toolPage(), 'inline.html': INLINE },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('the served pages carry the fixed policy and no-cache; unknown paths get the portal', async () => {
  for (const path of ['', 'bazi.html', 'bazi', 'no/such/page', 'shared/theme.js']) {
    const res = await fetch(server.url + path);
    assert.equal(res.status, 200, path);
    assert.equal(res.headers.get('content-security-policy'), CSP, path);
    assert.equal(res.headers.get('cache-control'), 'no-cache', path);
    if (path !== 'shared/theme.js') assert.match(await res.text(), /<title>/, path);
  }
  const portal = await (await fetch(`${server.url}no/such/page`)).text();
  assert.match(portal, /Vesmire · 在线排盘与周易速查/);
});

test('the policy is in force: an inline script or handler would be refused', async () => {
  const { context, page } = await newWatchedPage(browser);
  try {
    await page.goto(`${server.url}inline.html`);
    await page.click('.seal');
    const r = await page.evaluate(() => ({ inline: window.inlineRan ?? false, handler: window.handlerRan ?? false, violations: window.__violations.length }));
    assert.deepEqual({ inline: r.inline, handler: r.handler }, { inline: false, handler: false });
    assert.ok(r.violations >= 2);
  } finally {
    await context.close();
  }
});

test('the portal and a tool page boot without console errors or policy violations', async () => {
  for (const path of ['', 'bazi.html', 'no-such-page']) {
    const { context, page, problems } = await newWatchedPage(browser);
    const open = new Set();
    page.on('request', (r) => open.add(r));
    for (const end of ['requestfinished', 'requestfailed']) page.on(end, (r) => open.delete(r));
    try {
      await page.goto(server.url + path);
      // Late requests have ended, so what they might report is in: the search
      // index, fetched once the page has loaded (importing it again waits for
      // that same fetch), and everything asked before it.
      await page.evaluate(() => document.querySelector('link[href$="global-search.css"]')
        && import('./shared/global-search-index.js').then(() => true));
      await until(() => open.size === 0, `${path || 'portal'}: requests still open`);
      const state = await page.evaluate(() => ({
        violations: window.__violations,
        accent: document.documentElement.dataset.accent,
        back: document.documentElement.dataset.back,
        lang: document.documentElement.lang,
        menu: Boolean(document.getElementById('themeMenu')),
      }));
      assert.deepEqual(state, { violations: [], accent: 'huo', back: 'arrow', lang: 'zh-Hans', menu: true }, path);
      assert.deepEqual(problems, [], path);
    } finally {
      await context.close();
    }
  }
});

test('the portal\'s head runs the theme script before any style sheet', async () => {
  const { context, page } = await newWatchedPage(browser);
  try {
    await page.goto(server.url);
    const order = await page.evaluate(() => [...document.head.querySelectorAll('script, link[rel="stylesheet"]')]
      .map((el) => `${el.tagName.toLowerCase()}${el.type ? `:${el.type}` : ''} ${el.getAttribute('src') ?? el.getAttribute('href') ?? ''}`.trim()));
    const theme = order.indexOf('script shared/theme.js');
    const firstSheet = order.findIndex((s) => s.startsWith('link'));
    assert.ok(theme >= 0 && theme < firstSheet, order.join('\n'));
    assert.deepEqual(order.slice(firstSheet), ['link shared/tokens.css', 'link shared/chrome.css', 'link shared/global-search.css', 'link portal/styles.css']);
    const themeEl = await page.evaluate(() => {
      const el = document.querySelector('script[src="shared/theme.js"]');
      return { defer: el.defer, async: el.async, type: el.type };
    });
    assert.deepEqual(themeEl, { defer: false, async: false, type: '' });
  } finally {
    await context.close();
  }
});

test('the crown, seal and back arrow take their frame', async () => {
  const { context, page } = await newWatchedPage(browser);
  try {
    await page.goto(`${server.url}bazi.html`);
    const look = await page.evaluate(() => {
      const cs = (sel) => getComputedStyle(document.querySelector(sel));
      const seal = document.querySelector('.seal--home').getBoundingClientRect();
      const arrow = document.querySelector('.crown__back svg').getBoundingClientRect();
      return {
        seal: [seal.width, seal.height, cs('.seal--home').color, cs('.seal--home').animationName],
        arrow: [arrow.width, arrow.height, cs('.crown__back').borderRightWidth],
        // The texture is the ground's own: no layer over the page blends with
        // what lies below, so a change repaints only itself; and the ground is
        // a picture drawn ahead, no live filter or blend to run at each paint.
        grain: cs('.grain').display,
        blended: [...document.querySelectorAll('*')].filter((e) => getComputedStyle(e).mixBlendMode !== 'normal').length,
        groundsBlended: [...document.querySelectorAll('*')]
          .filter((e) => getComputedStyle(e).backgroundBlendMode.split(', ').some((m) => m !== 'normal')).length,
        body: [cs('body').marginTop, cs('body').backgroundColor, cs('body').backgroundImage.match(/url\([^)]*\)/g)?.length,
          /\/shared\/paper\.png/.test(cs('body').backgroundImage)],
        hiddenWins: (() => {
          const el = document.createElement('div');
          el.style.display = 'flex';
          el.hidden = true;
          document.body.append(el);
          const d = getComputedStyle(el).display;
          el.remove();
          return d;
        })(),
      };
    });
    assert.deepEqual(look, {
      seal: [62, 62, 'rgb(253, 247, 228)', 'none'],
      arrow: [14, 24, '1px'],
      grain: 'none',
      blended: 0,
      groundsBlended: 0,
      body: ['0px', 'rgb(255, 245, 228)', 1, true],
      hiddenWins: 'none',
    });
  } finally {
    await context.close();
  }
});

test('a narrow window with a mouse shrinks the arrow; a phone hides it', async () => {
  const { context, page } = await newWatchedPage(browser, { viewport: { width: 600, height: 800 } });
  try {
    await page.goto(`${server.url}bazi.html`);
    const box = await page.evaluate(() => {
      const r = document.querySelector('.crown__back svg').getBoundingClientRect();
      return [r.width, r.height];
    });
    assert.deepEqual(box, [11, 20]);
  } finally {
    await context.close();
  }
  const phone = await newWatchedPage(browser, { viewport: { width: 390, height: 800 }, hasTouch: true });
  try {
    // Headless Chromium reports a fine pointer even with touch; ask for the
    // phone's media explicitly.
    const cdp = await phone.context.newCDPSession(phone.page);
    await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'pointer', value: 'coarse' }] });
    await phone.page.goto(`${server.url}bazi.html`);
    const phoneLook = await phone.page.evaluate(() => ({
      coarse: matchMedia('(max-width: 768px) and (pointer: coarse)').matches,
      arrow: getComputedStyle(document.querySelector('.crown__back')).display,
    }));
    assert.deepEqual(phoneLook, { coarse: true, arrow: 'none' });
  } finally {
    await phone.context.close();
  }
});

test('the dialog sheet: a centred card, a bottom drawer at 560 px and below', async () => {
  const { context, page } = await newWatchedPage(browser);
  try {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto(`${server.url}bazi.html`);
    const wide = await page.evaluate(() => {
      const d = document.getElementById('sheet');
      d.showModal();
      const cs = getComputedStyle(d);
      const bd = getComputedStyle(d, '::backdrop');
      const btn = getComputedStyle(d.querySelector('.sheet__btn--main'));
      const off = getComputedStyle(d.querySelector('.sheet__btn[disabled]'));
      const msg = getComputedStyle(d.querySelector('.sheet__message.is-bad'));
      const close = d.querySelector('.sheet__close').getBoundingClientRect();
      const seal = d.querySelector('.sheet__seal').getBoundingClientRect();
      return {
        width: d.getBoundingClientRect().width,
        radius: cs.borderRadius,
        overscroll: cs.overscrollBehaviorY,
        backdrop: bd.backgroundColor,
        main: [btn.backgroundColor, btn.color, Number.parseFloat(btn.minHeight)],
        disabled: [off.opacity, off.cursor],
        bad: [msg.color, msg.backgroundColor],
        close: [close.width, close.height],
        seal: [seal.width, seal.height],
      };
    });
    assert.deepEqual(wide, {
      width: 416,
      radius: '4px',
      overscroll: 'contain',
      backdrop: 'rgba(38, 32, 25, 0.42)',
      main: ['rgb(205, 51, 56)', 'rgb(253, 247, 228)', 44],
      disabled: ['0.55', 'progress'],
      bad: ['rgb(205, 51, 56)', 'rgba(205, 51, 56, 0.075)'],
      close: [40, 40],
      seal: [40, 40],
    });
    await page.setViewportSize({ width: 500, height: 700 });
    const drawer = await page.evaluate(() => {
      const d = document.getElementById('sheet');
      const r = d.getBoundingClientRect();
      const cs = getComputedStyle(d);
      return { width: r.width, bottom: Math.round(r.bottom), radius: cs.borderRadius, sides: cs.borderLeftWidth };
    });
    assert.deepEqual(drawer, { width: 500, bottom: 700, radius: '12px 12px 0px 0px', sides: '0px' });
  } finally {
    await context.close();
  }
});
