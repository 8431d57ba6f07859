// The seal's accent menu: ways to open it, its keys, the pick and its event,
// closing, and the seals that must not open it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { serveShellRules, newWatchedPage, launchBrowser, toolPage } from './chrome-server.js';

const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));

let server;
let browser;

const SHEET_ONLY = `<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>t</title>
<script src="shared/theme.js"></script><link rel="stylesheet" href="shared/tokens.css"><link rel="stylesheet" href="shared/chrome.css">
</head><body><dialog class="sheet"><header class="sheet__head"><span class="seal seal--vesmire sheet__seal" aria-hidden="true"></span><h2>对话</h2></header></dialog></body></html>`;

before(async () => {
  server = await serveShellRules({ pages: { 'bazi.html': toolPage(), 'sheet-only.html': SHEET_ONLY } });
  browser = await launchBrowser();
  await mkdir(SHOTS, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the fixture tool page and records accent picks and whether Escape
// reached the document already cancelled.
async function openTool(options = {}, path = 'bazi.html') {
  const watched = await newWatchedPage(browser, options);
  await watched.page.goto(server.url + path);
  await watched.page.evaluate(() => {
    window.picks = [];
    window.escapes = [];
    window.addEventListener('vesmire:accent-pick', (e) => window.picks.push({ detail: e.detail, custom: e instanceof CustomEvent }));
    document.addEventListener('keydown', (e) => { if (e.key === 'Escape') window.escapes.push(e.defaultPrevented); });
  });
  return watched;
}

const menuState = (page) => page.evaluate(() => {
  const menu = document.getElementById('themeMenu');
  const r = menu.getBoundingClientRect();
  const seal = document.querySelector('.seal--home');
  return {
    open: !menu.hidden,
    left: r.left, top: r.top, right: r.right, bottom: r.bottom,
    focused: document.activeElement?.dataset.accent ?? (document.activeElement === seal ? 'seal' : document.activeElement?.tagName),
    expanded: seal.getAttribute('aria-expanded'),
    viewW: document.documentElement.clientWidth,
    viewH: document.documentElement.clientHeight,
  };
});

const sealAnchor = (page) => page.evaluate(() => {
  const r = document.querySelector('.seal--home').getBoundingClientRect();
  return { x: r.left, y: r.bottom + 6, cx: r.left + r.width / 2, cy: r.top + r.height / 2 };
});

test('the menu and the seal carry their roles, labels and titles', async () => {
  const { context, page, problems } = await openTool();
  try {
    const shape = await page.evaluate(() => {
      const menu = document.getElementById('themeMenu');
      const seal = document.querySelector('.seal--home');
      const deco = document.querySelector('.sheet__seal');
      return {
        menu: [menu.className, menu.getAttribute('role'), menu.getAttribute('aria-label'), menu.hidden, menu.parentElement === document.body],
        rows: [...menu.children].map((b) => [b.tagName, b.type, b.className, b.getAttribute('role'), b.tabIndex,
          b.children[0].className, b.children[0].getAttribute('aria-hidden'), b.children[1].textContent,
          b.children[2].className, b.children[2].textContent, b.children[2].getAttribute('aria-hidden')]),
        swatches: [...menu.querySelectorAll('.theme-menu__swatch')].map((s) => getComputedStyle(s).backgroundColor),
        seal: ['aria-haspopup', 'aria-controls', 'aria-expanded', 'title'].map((a) => seal.getAttribute(a)),
        deco: ['aria-haspopup', 'title'].map((a) => deco.getAttribute(a)),
      };
    });
    assert.deepEqual(shape.menu, ['theme-menu', 'menu', '选择强调色', true, true]);
    const labels = ['朱红', '金橙', '赭褐', '苍绿', '靛蓝'];
    assert.deepEqual(shape.rows, labels.map((label) => ['BUTTON', 'button', 'theme-menu__item', 'menuitemradio', -1,
      'theme-menu__swatch', 'true', label, 'theme-menu__mark', '当前', 'true']));
    assert.deepEqual(shape.swatches, ['rgb(205, 51, 56)', 'rgb(168, 93, 0)', 'rgb(96, 72, 32)', 'rgb(46, 107, 69)', 'rgb(31, 84, 128)']);
    assert.deepEqual(shape.seal, ['menu', 'themeMenu', 'false', '返回Vesmire首页；右键或长按选择强调色']);
    assert.deepEqual(shape.deco, [null, null]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a right click opens at the pointer, marks and focuses the current accent', async () => {
  const { context, page } = await openTool({ before: { fn: () => localStorage.setItem('shared.accent.v1', 'tu') } });
  try {
    const a = await sealAnchor(page);
    await page.mouse.click(a.cx, a.cy, { button: 'right' });
    const s = await menuState(page);
    assert.equal(s.open, true);
    assert.equal(s.expanded, 'true');
    assert.ok(Math.abs(s.left - Math.round(a.cx)) <= 1 && Math.abs(s.top - Math.round(a.cy)) <= 1, JSON.stringify(s));
    assert.equal(s.focused, 'tu');
    const marks = await page.evaluate(() => [...document.querySelectorAll('.theme-menu__item')].map((b) => [
      b.getAttribute('aria-checked'), getComputedStyle(b.querySelector('.theme-menu__mark')).visibility]));
    assert.deepEqual(marks, [['false', 'hidden'], ['false', 'hidden'], ['true', 'visible'], ['false', 'hidden'], ['false', 'hidden']]);
  } finally {
    await context.close();
  }
});

test('Shift+F10 and the ContextMenu key open at the seal\'s anchor point', async () => {
  const { context, page } = await openTool();
  try {
    const a = await sealAnchor(page);
    for (const key of ['Shift+F10', 'ContextMenu']) {
      await page.focus('.seal--home');
      await page.keyboard.press(key);
      const s = await menuState(page);
      assert.equal(s.open, true, key);
      assert.ok(Math.abs(s.left - a.x) <= 1 && Math.abs(s.top - a.y) <= 1, `${key} ${JSON.stringify(s)}`);
      assert.equal(s.focused, 'huo', key);
      await page.keyboard.press('Escape');
      assert.equal((await menuState(page)).open, false, key);
    }
  } finally {
    await context.close();
  }
});

test('arrow keys wrap, Home and End jump, Escape closes back to the seal and is cancelled', async () => {
  const { context, page } = await openTool();
  try {
    await page.click('.seal--home', { button: 'right' });
    const steps = [['ArrowUp', 'shui'], ['ArrowDown', 'huo'], ['ArrowDown', 'jin'], ['End', 'shui'], ['ArrowDown', 'huo'], ['Home', 'huo'], ['ArrowUp', 'shui'], ['ArrowUp', 'mu']];
    for (const [key, want] of steps) {
      await page.keyboard.press(key);
      assert.equal((await menuState(page)).focused, want, key);
    }
    await page.keyboard.press('Escape');
    const s = await menuState(page);
    assert.equal(s.open, false);
    assert.equal(s.focused, 'seal');
    assert.equal(s.expanded, 'false');
    assert.deepEqual(await page.evaluate(() => window.escapes), [true]);
    assert.equal(page.url(), `${server.url}bazi.html`);
  } finally {
    await context.close();
  }
});

test('Tab closes to the seal and moves on from there', async () => {
  const { context, page } = await openTool();
  try {
    await page.click('.seal--home', { button: 'right' });
    await page.keyboard.press('Tab');
    const s = await menuState(page);
    assert.equal(s.open, false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'after');
  } finally {
    await context.close();
  }
});

test('picking stores the accent, tells the account client and returns to the seal', async () => {
  const { context, page, problems } = await openTool();
  try {
    await page.click('.seal--home', { button: 'right' });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    const after = await page.evaluate(() => ({
      accent: document.documentElement.dataset.accent,
      stored: localStorage.getItem('shared.accent.v1'),
      picks: window.picks,
      seal: getComputedStyle(document.querySelector('.seal--home')).backgroundColor,
      focusOnSeal: document.activeElement === document.querySelector('.seal--home'),
      open: !document.getElementById('themeMenu').hidden,
    }));
    assert.deepEqual(after, {
      accent: 'mu', stored: 'mu', picks: [{ detail: 'mu', custom: true }], seal: 'rgb(46, 107, 69)', focusOnSeal: true, open: false,
    });
    // The next opening marks the new choice.
    await page.click('.seal--home', { button: 'right' });
    assert.equal((await menuState(page)).focused, 'mu');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a menu opened at the right or bottom edge stays 8 px inside the window', async () => {
  const { context, page } = await openTool();
  try {
    for (const [fx, fy] of [[1, 0.2], [0.1, 1], [1, 1]]) {
      await page.evaluate(([x, y]) => {
        const seal = document.querySelector('.seal--home');
        seal.dispatchEvent(new MouseEvent('contextmenu', {
          bubbles: true, cancelable: true, clientX: x * innerWidth - 1, clientY: y * innerHeight - 1,
        }));
      }, [fx, fy]);
      const s = await menuState(page);
      assert.equal(s.open, true);
      assert.ok(s.right <= s.viewW - 8 + 0.5 && s.bottom <= s.viewH - 8 + 0.5, JSON.stringify(s));
      assert.ok(s.left >= 8 && s.top >= 8);
      await page.keyboard.press('Escape');
    }
  } finally {
    await context.close();
  }
});

// Touch and pen pointers, dispatched as the browser would.
const press = (page, { move = 0, wait = 600 } = {}) => page.evaluate(async ([dx, ms]) => {
  const seal = document.querySelector('.seal--home');
  const r = seal.getBoundingClientRect();
  const at = { clientX: r.left + 20, clientY: r.top + 20, pointerType: 'touch', pointerId: 7, bubbles: true, cancelable: true };
  seal.dispatchEvent(new PointerEvent('pointerdown', at));
  if (dx) seal.dispatchEvent(new PointerEvent('pointermove', { ...at, clientX: at.clientX + dx }));
  await new Promise((ok) => { setTimeout(ok, ms); });
  const open = !document.getElementById('themeMenu').hidden;
  seal.dispatchEvent(new PointerEvent('pointerup', at));
  const click = new MouseEvent('click', { bubbles: true, cancelable: true, clientX: at.clientX, clientY: at.clientY });
  seal.dispatchEvent(click);
  return { openBeforeRelease: open, clickCancelled: click.defaultPrevented };
}, [move, wait]);

test('a long press opens the menu and does not follow the seal', async () => {
  const { context, page } = await openTool({ hasTouch: true });
  try {
    const r = await press(page);
    assert.deepEqual(r, { openBeforeRelease: true, clickCancelled: true });
    const s = await menuState(page);
    const a = await sealAnchor(page);
    assert.equal(s.open, true);
    assert.ok(Math.abs(s.left - a.x) <= 1 && Math.abs(s.top - a.y) <= 1);
    assert.equal(page.url(), `${server.url}bazi.html`);
    // Only the click that ends the press is cancelled.
    await page.keyboard.press('Escape');
    const later = await page.evaluate(() => {
      const click = new MouseEvent('click', { bubbles: true, cancelable: true });
      const seal = document.querySelector('.seal--home');
      seal.addEventListener('click', (e) => e.preventDefault(), { once: true });
      const probe = { seenCancelled: null };
      document.addEventListener('click', (e) => { probe.seenCancelled = e.defaultPrevented; }, { once: true, capture: true });
      seal.dispatchEvent(click);
      return probe;
    });
    assert.deepEqual(later, { seenCancelled: false });
  } finally {
    await context.close();
  }
});

test('a press that moves 11 px or ends early does not open the menu', async () => {
  const { context, page } = await openTool({ hasTouch: true });
  try {
    await page.evaluate(() => {
      // Keep the page here if the click is let through.
      document.querySelector('.seal--home').addEventListener('click', (e) => e.preventDefault());
    });
    for (const opts of [{ move: 11 }, { wait: 200 }]) {
      const r = await press(page, opts);
      await page.waitForTimeout(450);
      assert.equal(r.openBeforeRelease, false, JSON.stringify(opts));
      assert.equal((await menuState(page)).open, false, JSON.stringify(opts));
    }
    // Ten pixels is still a press.
    assert.equal((await press(page, { move: 10 })).openBeforeRelease, true);
  } finally {
    await context.close();
  }
});

test('a press outside, a resize or a scroll closes without moving focus', async () => {
  const { context, page } = await openTool();
  try {
    await page.evaluate(() => { document.body.style.minHeight = '300vh'; });
    const closers = [
      async () => page.mouse.click(1000, 700),
      async () => page.setViewportSize({ width: 1100, height: 800 }),
      async () => page.evaluate(() => window.scrollBy(0, 200)),
    ];
    for (const [i, close] of closers.entries()) {
      await page.click('.seal--home', { button: 'right' });
      assert.equal((await menuState(page)).open, true, String(i));
      await close();
      await page.waitForFunction(() => document.getElementById('themeMenu').hidden);
      const s = await menuState(page);
      assert.equal(s.expanded, 'false', String(i));
      assert.notEqual(s.focused, 'seal', String(i));
      await page.evaluate(() => window.scrollTo(0, 0));
    }
  } finally {
    await context.close();
  }
});

test('another tab\'s pick and the account client\'s event re-mark the rows', async () => {
  const { context, page } = await openTool();
  try {
    const other = await context.newPage();
    await other.goto(`${server.url}bazi.html`);
    await other.evaluate(() => localStorage.setItem('shared.accent.v1', 'jin'));
    await page.waitForFunction(() => document.documentElement.dataset.accent === 'jin');
    const checked = () => page.evaluate(() => document.querySelector('.theme-menu__item[aria-checked="true"]').dataset.accent);
    assert.equal(await checked(), 'jin');
    await page.evaluate(() => {
      localStorage.removeItem('shared.accent.v1');
      localStorage.setItem('account.accent', 'shui');
      window.dispatchEvent(new Event('vesmire:accent'));
    });
    assert.equal(await checked(), 'shui');
  } finally {
    await context.close();
  }
});

test('decorative dialog seals never open the menu; a page with only those has none', async () => {
  const { context, page } = await openTool();
  try {
    await page.evaluate(() => document.getElementById('sheet').showModal());
    await page.click('.sheet__seal', { button: 'right' });
    assert.equal((await menuState(page)).open, false);
    const only = await context.newPage();
    await only.goto(`${server.url}sheet-only.html`);
    assert.equal(await only.evaluate(() => document.getElementById('themeMenu')), null);
    assert.equal(await only.evaluate(() => document.documentElement.dataset.accent), 'huo');
  } finally {
    await context.close();
  }
});

test('the portal\'s button seal opens on click and keeps its own title', async () => {
  const { context, page, problems } = await openTool({}, '');
  try {
    const seal = page.locator('.seal--vesmire').first();
    assert.equal(await seal.getAttribute('title'), '右键或长按选择强调色');
    // It breathes, so it is never still enough for a checked click.
    await seal.click({ force: true });
    const open = await page.evaluate(() => ({
      open: !document.getElementById('themeMenu').hidden,
      expanded: document.querySelector('.seal--vesmire').getAttribute('aria-expanded'),
    }));
    assert.deepEqual(open, { open: true, expanded: 'true' });
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.accent), 'shui');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the seal shows no tooltip while its menu is open, and gets it back on every way of closing', async () => {
  const title = (page, seal) => page.locator(seal).first().getAttribute('title');
  const cases = [
    // [page path, seal, how to open, how to close, the seal's own title]
    ['bazi.html', '.seal--home', (p) => p.click('.seal--home', { button: 'right' }), (p) => p.keyboard.press('Escape'), '返回Vesmire首页；右键或长按选择强调色'],
    ['bazi.html', '.seal--home', async (p) => { await p.focus('.seal--home'); await p.keyboard.press('Shift+F10'); }, (p) => p.keyboard.press('Enter'), '返回Vesmire首页；右键或长按选择强调色'],
    ['bazi.html', '.seal--home', (p) => p.click('.seal--home', { button: 'right' }), (p) => p.mouse.click(1000, 700), '返回Vesmire首页；右键或长按选择强调色'],
    ['', '.seal--vesmire', (p) => p.locator('.seal--vesmire').first().click({ force: true }), (p) => p.keyboard.press('Tab'), '右键或长按选择强调色'],
  ];
  for (const [i, [path, seal, open, close, own]] of cases.entries()) {
    const { context, page, problems } = await openTool({}, path);
    try {
      assert.equal(await title(page, seal), own, String(i));
      await open(page);
      assert.equal(await page.evaluate(() => !document.getElementById('themeMenu').hidden), true, String(i));
      assert.equal(await title(page, seal), null, String(i));
      // Nothing under the open menu carries a tooltip of its own.
      assert.equal(await page.locator('#themeMenu [title]').count(), 0, String(i));
      if (i === 0) {
        await page.screenshot({ path: SHOTS + 'accent-menu-open.png', clip: { x: 0, y: 0, width: 480, height: 360 } });
      }
      await close(page);
      await page.waitForFunction(() => document.getElementById('themeMenu').hidden);
      assert.equal(await title(page, seal), own, String(i));
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});
