// The dial on the tool pages: a moment typed into its cells is what every act
// right after the typing starts from, before the pause hands it to the page;
// a walk, a step, a save. The page's clock stands still, so "right after" is
// exactly as long as the test lets it run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';
import { TYPING_PAUSE_MS } from '../../web/shared/dial.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const suite = pageSuite(serveShellRules);

async function open(path, ready, { width = 1200, height = 900, language = 'zh-Hans' } = {}) {
  const opened = await openPage(suite, path, {
    contextOptions: { viewport: { width, height }, timezoneId: 'Asia/Shanghai' },
    seed: { 'shared.language.v1': language }, now: NOW, install: true, ready,
  });
  await opened.page.clock.pauseAt(new Date(NOW.getTime() + 3600000));
  return opened;
}

const shown = (page, host) => page.$$eval(`${host} .cell__val`, (els) => els.map((e) => e.value).join(' '));

// Types a year into the dial's year cell; the focus moves on to the month, still in the dial.
async function typeYear(page, host, year) {
  await page.click(`${host} .cell[data-key="y"] input`);
  await page.keyboard.type(String(year));
  assert.equal(await page.evaluate((h) => document.activeElement.closest(h) !== null, host), true);
}

// A real press and release at the middle of what `sel` shows now; resolves
// to where it was pressed.
async function pressAt(page, sel) {
  const box = await page.locator(sel).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  return box;
}

test('four pillars: the wheel over the walker right after typing walks from the typed year and keeps it', async () => {
  const { page, errors } = await open('bazi.html', '#grid .zi');
  // The day stem 戊 pinned: the walker goes from 戊 day to 戊 day.
  await page.click('#grid [data-k="2g"]');
  await typeYear(page, '#cells', 1985);
  await page.clock.runFor(100);
  await page.hover('#found');
  await page.mouse.wheel(0, -40);
  // 1985-03-15 is a 癸 day: the next 戊 day begins at the 20th's midnight.
  assert.equal(await shown(page, '#cells'), '1985 03 20 00 00');
  assert.match(await page.locator('#foundWhen').innerText(), /1985-03-20/);
  assert.match((await page.locator('#crownBazi').innerText()).split(' ')[2], /^戊/);
  // The pause that follows hands on nothing older.
  await page.clock.runFor(TYPING_PAUSE_MS * 2);
  assert.equal(await shown(page, '#cells'), '1985 03 20 00 00');
  assert.deepEqual(errors, []);
});

// A press that takes the focus out of the dial hands the typed moment on and
// still acts, on it: the redraw of the typed year must not move the control
// away between the press and the release, nor after it. Each case types a
// year, lets 150 ms pass and presses a step control.
const STEPS = [
  { name: 'Zi Wei 时盘 加时辰', path: 'ziwei.html', ready: '#chart .palace', host: '#shiCells', control: '#increaseShichen',
    year: 1989, after: '1989 03 15 12 20', sizes: [[1200, 900], [420, 900], [380, 800]],
    check: async (page) => assert.match(await page.locator('#centerContent').innerText(), /公[历曆] 1989年3月15日[\s\S]*12:20 · 午[时時]/) },
  { name: 'four pillars ‹ walker', path: 'bazi.html', ready: '#grid .zi', host: '#cells', control: '#prevHit',
    // From 1985-03-15 10:20, a 癸 day, back to the last hour of the 戊 day five days before.
    before: (page) => page.click('#grid [data-k="2g"]'), year: 1985, after: '1985 03 10 22 00', sizes: [[1200, 900], [420, 900]] },
  { name: 'Qi Men 后一时辰', path: 'qimen.html', ready: '#pan .gong', host: '#when', control: '#next',
    year: 1977, after: '1977 03 15 12 20', sizes: [[1000, 700], [420, 900]] },
  { name: 'Da Liu Ren 前一时辰', path: 'liuren.html', ready: '#earth', host: '#when', control: '#prev',
    year: 2003, after: '2003 03 15 08 20', sizes: [[380, 800]] },
];

for (const c of STEPS) {
  test(`${c.name} pressed right after typing a year steps from the typed year`, async () => {
    for (const language of ['zh-Hans', 'zh-Hant']) {
      for (const [width, height] of c.sizes) {
        const where = `${language} ${width}×${height}`;
        const { page, errors, context } = await open(c.path, c.ready, { width, height, language });
        await page.waitForFunction((l) => document.documentElement.lang === l, language);
        await c.before?.(page);
        await page.locator(c.control).scrollIntoViewIfNeeded();
        await typeYear(page, c.host, c.year);
        // Where the dial and the control are far apart the page has moved to the dial.
        await page.locator(c.control).scrollIntoViewIfNeeded();
        await page.clock.runFor(150);
        const start = await pressAt(page, c.control);
        assert.equal(await shown(page, c.host), c.after, where);
        // Scrolling goes by whole pixels; the spot stays on the control for the next press.
        const box = await page.locator(c.control).boundingBox();
        assert.ok(Math.abs(box.x - start.x) < 3 && Math.abs(box.y - start.y) < 3,
          `${where}: the control moved from ${start.x},${start.y} to ${box.x},${box.y}`);
        await c.check?.(page);
        if (width !== 1000) {
          const name = `${c.path.split('.')[0]}-${c.control.replace(/\W+/g, '')}`;
          await page.screenshot({ path: `${SHOTS}dial-acts-${name}-${width}-${language}.png` });
        }
        await page.clock.runFor(TYPING_PAUSE_MS * 2);
        assert.equal(await shown(page, c.host), c.after, `${where}: after the pause`);
        assert.deepEqual(errors, []);
        await context.close();
      }
    }
  });
}

// A save pressed right after typing keeps the typed moment, not the one before.
// (The form starts at the present, which the paused clock has moved to 11:20.)
const SAVES = [
  { name: 'four pillars new chart 保存', path: 'bazi.html', ready: '#grid .zi', host: '#formCells', control: '#saveChart',
    before: async (page) => {
      await page.click('#modeMing');
      await page.click('#newSavedChart');
    },
    saved: async (page) => page.locator('#savedList .saved-item').first().innerText(), year: 1985, expect: /男 · 1985-03-15 11:20/ },
  { name: 'Zi Wei 时盘 保存至命盘', path: 'ziwei.html', ready: '#chart .palace', host: '#shiCells', control: '#saveShi',
    saved: (page) => page.inputValue('#birthDate'), year: 1977, expect: /^1977-03-15$/ },
];

for (const c of SAVES) {
  test(`${c.name} pressed right after typing a year saves the typed year`, async () => {
    const { page, errors } = await open(c.path, c.ready);
    await c.before?.(page);
    await typeYear(page, c.host, c.year);
    await page.clock.runFor(150);
    await pressAt(page, c.control);
    assert.match(await c.saved(page), c.expect);
    assert.deepEqual(errors, []);
  });
}
