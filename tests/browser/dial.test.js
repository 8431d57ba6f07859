// The date and time dial on a small fixture page, served with the real shared modules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, pageScrollTop, serveFixture } from './harness.js';
import { TYPING_PAUSE_MS } from '../../web/shared/dial.js';

const FIXTURE = fileURLToPath(new URL('../fixtures/dial/', import.meta.url));
const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));

let server;
let browser;

before(async () => {
  server = await serveFixture(FIXTURE, 'dial-web-');
  browser = await launchBrowser();
  await mkdir(SHOTS, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(timezoneId = 'Asia/Shanghai', { clock = false } = {}) {
  const context = await browser.newContext({ locale: 'zh-CN', timezoneId, viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  // A clock of the test's own stands still: the dial's pause after typing comes only when run.
  const start = new Date('2026-05-20T09:00:00+08:00');
  if (clock) await page.clock.install({ time: start });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(server.url + 'page.html');
  await page.waitForFunction(() => window.ready);
  if (clock) await page.clock.pauseAt(new Date(start.getTime() + 3600000));
  return { page, errors, close: () => context.close() };
}

const val = (key, host = 'cells') => `#${host} .cell[data-key="${key}"] .cell__val`;
// The five shown values, year first.
const shown = (page, host = 'cells') =>
  page.$$eval(`#${host} .cell__val`, (els) => els.map((e) => e.value).join(' '));
const sets = (page) => page.evaluate(() => window.sets.length);
const wheel = (page, key, deltaY) =>
  page.$eval(`#cells .cell[data-key="${key}"]`, (cell, dy) => {
    const e = new WheelEvent('wheel', { deltaY: dy, bubbles: true, cancelable: true });
    cell.dispatchEvent(e);
    return e.defaultPrevented;
  }, deltaY);

test('markup: five cells with their fields, captions, arrows and the note', async () => {
  const { page, errors, close } = await open();
  const cells = await page.$$eval('#cells .cell', (els) => els.map((cell) => {
    const input = cell.querySelector('.cell__val');
    const buttons = [...cell.querySelectorAll('button')];
    return {
      key: cell.dataset.key,
      len: cell.style.getPropertyValue('--len'),
      type: input.type,
      dataVal: input.hasAttribute('data-val'),
      inputmode: input.getAttribute('inputmode'),
      autocomplete: input.getAttribute('autocomplete'),
      spellcheck: input.getAttribute('spellcheck'),
      maxlength: input.getAttribute('maxlength'),
      digits: input.dataset.digits,
      size: input.getAttribute('size'),
      role: input.getAttribute('role'),
      label: input.getAttribute('aria-label'),
      now: input.getAttribute('aria-valuenow'),
      text: input.getAttribute('aria-valuetext'),
      cap: cell.querySelector('.cell__cap').textContent,
      buttons: buttons.map((b) => [b.className, b.type, b.tabIndex, b.getAttribute('aria-hidden'), b.textContent]),
    };
  }));
  assert.deepEqual(cells.map((c) => [c.key, c.len, c.label, c.cap, c.now, c.text]), [
    ['y', '4', '年', '年', '2026', '2026年'],
    ['m', '2', '月', '月', '5', '05月'],
    ['d', '2', '日', '日', '20', '20日'],
    ['h', '2', '时', '时', '8', '08时'],
    ['n', '2', '分', '分', '30', '30分'],
  ]);
  for (const c of cells) {
    assert.deepEqual([c.type, c.dataVal, c.inputmode, c.autocomplete, c.spellcheck, c.role], ['text', true, 'numeric', 'off', 'false', 'spinbutton']);
    // Its length is its own: an engine cuts a key to a maxlength's room before the page hears it.
    assert.equal(c.maxlength, null);
    assert.equal(c.digits, c.len);
    assert.equal(c.size, c.len);
    assert.deepEqual(c.buttons, [
      ['cell__nudge cell__nudge--up', 'button', -1, 'true', ''],
      ['cell__nudge cell__nudge--dn', 'button', -1, 'true', ''],
    ]);
  }
  assert.equal(await shown(page), '2026 05 20 08 30');
  const note = await page.$eval('#cells + .dial__note', (p) => ({ live: p.getAttribute('aria-live'), hidden: p.hidden, text: p.textContent }));
  assert.deepEqual(note, { live: 'polite', hidden: true, text: '' });
  // A note already standing after the host is reused.
  assert.equal(await page.$$eval('#lunarCells ~ .dial__note', (ps) => ps.length), 1);
  assert.equal(await page.$eval('#lunarNote', (p) => p.getAttribute('aria-live')), 'polite');
  assert.deepEqual(errors, []);
  await close();
});

test('the wheel sums small deltas per cell and steps at every 40', async () => {
  const { page, errors, close } = await open();
  assert.equal(await wheel(page, 'd', 39), true);
  assert.equal(await sets(page), 0);
  assert.equal(await shown(page), '2026 05 20 08 30');
  await wheel(page, 'd', 1);
  assert.equal(await shown(page), '2026 05 19 08 30');
  // The remainder stays with its own cell: 39 on the month does not add to the day.
  await wheel(page, 'm', 39);
  await wheel(page, 'd', 39);
  assert.equal(await shown(page), '2026 05 19 08 30');
  await page.evaluate(() => window.dial.at(2026, 5, 20, 8, 30));
  await wheel(page, 'd', 1); // day accumulator back at 40
  assert.equal(await shown(page), '2026 05 19 08 30');
  await wheel(page, 'h', -120);
  assert.equal(await shown(page), '2026 05 19 11 30');
  assert.equal(await sets(page), 4);
  // Every set hands over a new object.
  assert.ok(await page.evaluate(() => window.sets.every((s) => !s.same)));
  assert.deepEqual(errors, []);
  await close();
});

test('the turned cell stays lit while the wheel turns and goes out after a pause', async () => {
  const { page, close } = await open();
  // All in the page, so that no round trip stretches the 100 ms.
  const seen = await page.evaluate(async () => {
    const cell = (key) => document.querySelector(`#cells .cell[data-key="${key}"]`);
    const turn = (key, dy) => cell(key).dispatchEvent(new WheelEvent('wheel', { deltaY: dy, bubbles: true, cancelable: true }));
    const lit = () => [...document.querySelectorAll('#cells .cell.is-spun')].map((e) => e.dataset.key).join();
    const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));
    const out = [];
    turn('h', -40);
    out.push(lit());
    // Events that complete no step keep it on, each restarting the 100 ms.
    for (let i = 0; i < 4; i++) {
      await wait(60);
      turn('h', -5);
      out.push(lit());
    }
    turn('m', 40);
    out.push(lit());
    await wait(250);
    out.push(lit());
    return out;
  });
  assert.deepEqual(seen, ['h', 'h', 'h', 'h', 'h', 'm', '']);
  await close();
});

test('a real wheel over a cell changes it and does not scroll the page', async () => {
  const { page, close } = await open();
  await page.hover(val('y'));
  await page.mouse.wheel(0, -120);
  await page.waitForFunction(() => window.sets.length > 0);
  await page.waitForTimeout(50);
  assert.equal(await pageScrollTop(page), 0);
  assert.equal(await page.$eval(val('y'), (e) => e.value), '2029');
  await close();
});

test('keys and arrow buttons step; hours and minutes carry', async () => {
  const { page, errors, close } = await open();
  await page.focus(val('y'));
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('PageDown');
  assert.equal(await shown(page), '2017 05 20 08 30');
  await page.evaluate(() => window.dial.at(2024, 12, 31, 23, 59));
  await page.focus(val('n'));
  await page.keyboard.press('ArrowUp');
  assert.equal(await shown(page), '2025 01 01 00 00');
  await page.evaluate(() => window.dial.at(2024, 3, 1, 20, 15));
  await page.focus(val('h'));
  await page.keyboard.press('PageUp');
  assert.equal(await shown(page), '2024 03 02 06 15');
  // The year range is the end: nothing is called.
  await page.evaluate(() => window.dial.at(3000, 12, 31, 23, 0));
  await page.keyboard.press('ArrowUp');
  await page.focus(val('y'));
  await page.keyboard.press('ArrowUp');
  assert.equal(await sets(page), 0);
  assert.equal(await shown(page), '3000 12 31 23 00');
  // The arrows under the pointer.
  await page.evaluate(() => window.dial.at(2026, 1, 31));
  await page.hover('#cells .cell[data-key="m"]');
  await page.click('#cells .cell[data-key="m"] .cell__nudge--up');
  assert.equal(await shown(page), '2026 02 28 12 00');
  await page.click('#cells .cell[data-key="d"] .cell__nudge--dn');
  assert.equal(await shown(page), '2026 02 27 12 00');
  assert.deepEqual(errors, []);
  await close();
});

test('the 1582 gap: the day steps over it and the note tells the Julian dates', async () => {
  const { page, close } = await open();
  const note = () => page.$eval('#cells + .dial__note', (p) => (p.hidden ? null : p.textContent));
  await page.evaluate(() => window.dial.at(1582, 10, 15));
  assert.equal(await note(), null);
  await page.focus(val('d'));
  await page.keyboard.press('ArrowDown');
  assert.equal(await shown(page), '1582 10 04 12 00');
  assert.equal(await note(), '1582 年 10 月 15 日以前按儒略历记日');
  await page.keyboard.press('ArrowUp');
  assert.equal(await shown(page), '1582 10 15 12 00');
  assert.equal(await note(), null);
  // Typing into the gap: before the 15th gives the 15th, from it on the 4th.
  await page.focus(val('h'));
  await page.focus(val('d'));
  await page.keyboard.type('10');
  assert.equal(await shown(page), '1582 10 04 12 00');
  await page.focus(val('h'));
  await page.focus(val('d'));
  await page.keyboard.type('10');
  assert.equal(await shown(page), '1582 10 15 12 00');
  // The lunar dial adds the historical-lunar note before 1645.
  const lunarNote = () => page.$eval('#lunarNote', (p) => (p.hidden ? null : p.textContent));
  assert.equal(await lunarNote(), '农历照当时官历排（平气置闰、历代推朔），与今法所推或差一日、一闰');
  await page.evaluate(() => window.dial.lunarAt(2000, 1, 1));
  assert.equal(await lunarNote(), null);
  await close();
});

test('typing commits at the last digit or on Enter and moves on; the page gets it at a pause or a whole moment', async () => {
  const { page, errors, close } = await open('Asia/Shanghai', { clock: true });
  await page.focus(val('y'));
  // Focus selects the whole text, so typing replaces it.
  assert.deepEqual(await page.$eval(val('y'), (e) => [e.selectionStart, e.selectionEnd]), [0, 4]);
  await page.keyboard.type('1');
  assert.equal(await sets(page), 0);
  assert.equal(await page.$eval(val('y'), (e) => e.value), '1');
  // A repaint leaves the typed text alone.
  await page.evaluate(() => window.dial.paint());
  assert.equal(await page.$eval(val('y'), (e) => e.value), '1');
  await page.keyboard.type('9x8');
  assert.equal(await page.$eval(val('y'), (e) => e.value), '198');
  await page.keyboard.type('7');
  assert.equal(await shown(page), '1987 05 20 08 30');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.cell').dataset.key), 'm');
  assert.deepEqual(await page.$eval(val('m'), (e) => [e.selectionStart, e.selectionEnd]), [0, 2]);
  // The page gets the year once the typing pauses, not before.
  await page.clock.runFor(TYPING_PAUSE_MS - 1);
  assert.equal(await sets(page), 0);
  await page.clock.runFor(1);
  assert.deepEqual(await page.evaluate(() => window.sets.map((s) => s.iso)), ['1987-05-20T08:30:00.000Z']);
  // A whole moment without tabbing reaches the page once, as the minute completes it;
  // after the minute the focus stays.
  await page.keyboard.type('0212');
  await page.keyboard.type('07');
  await page.keyboard.type('4');
  assert.equal(await sets(page), 1);
  await page.keyboard.type('5');
  assert.deepEqual(await page.evaluate(() => window.sets.map((s) => s.iso)), ['1987-05-20T08:30:00.000Z', '1987-02-12T07:45:00.000Z']);
  assert.equal(await shown(page), '1987 02 12 07 45');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.cell').dataset.key), 'n');
  await page.clock.runFor(TYPING_PAUSE_MS * 2);
  assert.equal(await sets(page), 2);
  // Enter commits a short text and then calls onEnter.
  await page.focus(val('d'));
  await page.keyboard.type('3');
  await page.keyboard.press('Enter');
  assert.equal(await shown(page), '1987 02 03 07 45');
  assert.equal(await page.evaluate(() => window.entered), 1);
  assert.deepEqual(await page.$eval(val('d'), (e) => [e.selectionStart, e.selectionEnd]), [0, 2]);
  assert.deepEqual(errors, []);
  await close();
});

test('an act beside the dial starts from the typed moment: a press at its click, a wheel at once, a release that clicks nothing after it', async () => {
  const { page, errors, close } = await open('Asia/Shanghai', { clock: true });
  const acts = () => page.evaluate(() => window.acts);
  await page.focus(val('y'));
  await page.keyboard.type('1987');
  await page.hover('#act');
  // The press takes the focus, yet the page is not redrawn under the pointer
  // before the release: the typed moment reaches it at the click, first.
  await page.mouse.down();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'act');
  assert.equal(await sets(page), 0);
  await page.mouse.up();
  assert.deepEqual(await acts(page), ['click 1987-05-20T08:30']);
  assert.equal(await sets(page), 1);
  // The focus stays in the dial while the wheel turns beside it.
  await page.focus(val('d'));
  await page.keyboard.type('03');
  await page.$eval('#act', (b) => b.dispatchEvent(new WheelEvent('wheel', { deltaY: 40, bubbles: true })));
  assert.deepEqual(await acts(page), ['click 1987-05-20T08:30', 'wheel 1987-05-03T08:30']);
  assert.equal(await sets(page), 2);
  // A press that clicks nothing hands it on after its release.
  await page.focus(val('y'));
  await page.keyboard.type('1990');
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await page.clock.runFor(1);
  assert.deepEqual(await page.evaluate(() => window.sets.map((s) => s.iso)),
    ['1987-05-20T08:30:00.000Z', '1987-05-03T08:30:00.000Z', '1990-05-03T08:30:00.000Z']);
  assert.equal((await acts(page)).length, 2);
  // A cell still being typed is taken as the press leaves it, and handed on at the click too.
  await page.focus(val('m'));
  await page.keyboard.type('7');
  await page.hover('#act');
  await page.mouse.down();
  assert.equal(await sets(page), 3);
  await page.mouse.up();
  assert.deepEqual((await acts(page)).at(-1), 'click 1990-07-03T08:30');
  assert.equal(await sets(page), 4);
  assert.deepEqual(errors, []);
  await close();
});

test('a page printed while typed cells are held prints the moment they show', async () => {
  const { page, errors, close } = await open('Asia/Shanghai', { clock: true });
  await page.focus(val('y'));
  await page.keyboard.type('1991');
  assert.equal(await sets(page), 0);
  await page.pdf();
  assert.deepEqual(await page.evaluate(() => window.sets.map((s) => s.iso)), ['1991-05-20T08:30:00.000Z']);
  assert.deepEqual(errors, []);
  await close();
});

test('Escape, the same value or an empty cell change nothing', async () => {
  const { page, close } = await open('Asia/Shanghai', { clock: true });
  await page.focus(val('y'));
  await page.keyboard.type('19');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval(val('y'), (e) => e.value), '2026');
  assert.deepEqual(await page.$eval(val('y'), (e) => [e.selectionStart, e.selectionEnd]), [0, 4]);
  await page.keyboard.type('2026');
  await page.focus(val('d'));
  await page.keyboard.press('Backspace');
  assert.equal(await page.$eval(val('d'), (e) => e.value), '');
  await page.focus(val('h'));
  assert.equal(await page.$eval(val('d'), (e) => e.value), '20');
  await page.keyboard.type('99');
  assert.equal(await shown(page), '2026 05 20 23 30');
  await page.evaluate(() => { window.sets = []; });
  await page.focus(val('d'));
  await page.keyboard.type('99');
  assert.equal(await shown(page), '2026 05 31 23 30');
  // Leaving the dial hands the typed moment over at once.
  await page.click('body', { position: { x: 900, y: 600 } });
  assert.equal(await sets(page), 1);
  await close();
});

test('a wall time that the machine zone skips is still a time of the dial', async () => {
  // New York skips 02:00–03:00 on 2024-03-10; the dial's clock does not.
  const { page, close } = await open('America/New_York');
  await page.evaluate(() => window.dial.at(2024, 3, 10, 1, 30));
  await page.focus(val('h'));
  await page.keyboard.press('ArrowUp');
  assert.equal(await shown(page), '2024 03 10 02 30');
  assert.equal(await page.evaluate(() => window.dial.now()), '2024-03-10T02:30');
  await page.keyboard.press('ArrowUp');
  assert.equal(await shown(page), '2024 03 10 03 30');
  await close();
});

test('typing replaces a cell however it was reached, even a click into a cell that has focus', async () => {
  const { page, errors, close } = await open();
  const month = '#cells .cell[data-key="m"]';
  // Each way ends with the month focused and its text as it was; "10" then
  // replaces the month and moves on to the day.
  const ways = {
    'click': () => page.click(val('m')),
    'second click on the focused cell': async () => {
      await page.click(val('m'));
      await page.click(val('m'), { position: { x: 2, y: 5 } });
    },
    'click, caret moved to the end': async () => {
      await page.click(val('m'));
      await page.keyboard.press('End');
    },
    'Tab from the year': async () => {
      await page.focus(val('y'));
      await page.keyboard.press('Tab');
    },
    'Shift+Tab from the day': async () => {
      await page.focus(val('d'));
      await page.keyboard.press('Shift+Tab');
    },
    'a full year typed before': async () => {
      await page.click(val('y'));
      await page.keyboard.type('2026');
    },
    'a step with the arrow key first': async () => {
      await page.click(val('m'));
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowUp');
    },
  };
  for (const [way, reach] of Object.entries(ways)) {
    await page.evaluate(() => window.dial.at(2026, 12, 20, 8, 30));
    await page.click('body', { position: { x: 900, y: 600 } });
    await reach();
    assert.equal(await page.evaluate(() => document.activeElement.closest('.cell')?.dataset.key), 'm', way);
    assert.equal(await page.$eval(val('m'), (e) => e.value), '12', way);
    await page.keyboard.type('10');
    assert.equal(await shown(page), '2026 10 20 08 30', way);
    assert.equal(await page.evaluate(() => document.activeElement.closest('.cell')?.dataset.key), 'd', way);
    // The day was not touched: the next digits replace it in turn.
    await page.keyboard.type('0');
    assert.equal(await page.$eval(val('d'), (e) => e.value), '0', way);
    await page.keyboard.press('Escape');
  }
  await page.$eval(month, (cell) => cell.scrollIntoView());
  await page.screenshot({ path: SHOTS + 'dial-typed-month.png', clip: { x: 0, y: 0, width: 700, height: 140 } });
  assert.deepEqual(errors, []);
  await close();
});

test('a Tab or a separator right after the focus moved on by itself does not move it again', async () => {
  const { page, errors, close } = await open();
  // Each way of typing 1990-05-17 14:30 as people fill date forms.
  const ways = [
    ['1990', 'Tab', '5', 'Tab', '17', 'Tab', '14', 'Tab', '30'],
    ['199005171430'],
    ['1990-05-17 14:30'],
    ['1990/5/17 14:30'],
    ['1990', 'Tab', '05', 'Tab', '17', 'Tab', '14', 'Tab', '30'],
    ['1990.5.17', 'Tab', '14：30'],
  ];
  for (const keys of ways) {
    const way = keys.join(' ');
    await page.evaluate(() => window.dial.at(2026, 12, 20, 8, 45));
    await page.click(val('y'));
    for (const k of keys) {
      if (k === 'Tab') await page.keyboard.press('Tab');
      else await page.keyboard.type(k);
    }
    await page.keyboard.press('Enter');
    assert.equal(await shown(page), '1990 05 17 14 30', way);
    assert.equal(await page.evaluate(() => document.activeElement.closest('.cell')?.dataset.key), 'n', way);
  }
  // Shift+Tab after a move still goes back, and a second Tab still moves on.
  await page.click(val('y'));
  await page.keyboard.type('1991');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.cell')?.dataset.key), 'y');
  await page.click(val('y'));
  await page.keyboard.type('1992');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.cell')?.dataset.key), 'd');
  assert.deepEqual(errors, []);
  await close();
});

test('a click on a caption focuses its cell, and Ctrl+A selects the cell alone', async () => {
  const { page, errors, close } = await open();
  for (const key of ['m', 'd', 'n']) {
    await page.click('body', { position: { x: 900, y: 600 } });
    await page.click(`#cells .cell[data-key="${key}"] .cell__cap`);
    assert.equal(await page.evaluate(() => document.activeElement.closest('.cell')?.dataset.key), key);
    assert.deepEqual(await page.$eval(val(key), (e) => [e.selectionStart, e.selectionEnd]), [0, 2]);
    await page.keyboard.type('11');
    assert.equal(await page.$eval(val(key), (e) => e.value), '11', key);
  }
  await page.click(val('d'));
  await page.click(val('d'), { position: { x: 2, y: 5 } });
  await page.keyboard.press('ControlOrMeta+A');
  // Chromium reports a field's own selection as the page's; anything more is the page.
  const sel = await page.evaluate(() => {
    const field = document.activeElement;
    const text = String(window.getSelection());
    return { page: text === field.value ? '' : text, field: [field.selectionStart, field.selectionEnd] };
  });
  assert.deepEqual(sel, { page: '', field: [0, 2] });
  await page.keyboard.type('09');
  assert.equal(await page.$eval(val('d'), (e) => e.value), '09');
  assert.deepEqual(errors, []);
  await close();
});
