// The Zi Wei board and its intake table at the widths where they are tightest:
// the window's minimum of 380 px, the narrow side column of 1051–1200 px, and
// an A4 sheet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const LINK = 'ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next';
const suite = pageSuite(serveShellRules);

const open = (path, width, script) => openPage(suite, path, {
  contextOptions: { viewport: { width, height: 820 }, reducedMotion: 'reduce', timezoneId: 'Asia/Shanghai' },
  seed: { 'shared.language.v1': script }, now: NOW, ready: '#chart .palace',
});

// Run in the page: every shown piece of a palace's text, as far as the boxes
// that clip it let it be seen, must lie in its palace and on the board, and
// no two pieces of different elements may cover each other.
const boardFaults = () => {
  const board = document.querySelector('#chart').getBoundingClientRect();
  const pieces = [];
  for (const palace of document.querySelectorAll('#chart .palace')) {
    const box = palace.getBoundingClientRect();
    const walker = document.createTreeWalker(palace, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!node.data.trim() || !el.checkVisibility({ visibilityProperty: true })) continue;
      let clip = { left: -Infinity, top: -Infinity, right: Infinity, bottom: Infinity };
      for (let a = el; a !== palace; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
        const r = a.getBoundingClientRect();
        clip = {
          left: Math.max(clip.left, r.left), top: Math.max(clip.top, r.top),
          right: Math.min(clip.right, r.right), bottom: Math.min(clip.bottom, r.bottom),
        };
      }
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        const p = {
          text: node.data.trim(), el, left: Math.max(r.left, clip.left), right: Math.min(r.right, clip.right),
          top: Math.max(r.top, clip.top), bottom: Math.min(r.bottom, clip.bottom),
        };
        if (p.right - p.left < 1 || p.bottom - p.top < 1) continue;
        if (p.left < box.left - 0.5 || p.right > box.right + 0.5 || p.top < box.top - 0.5 || p.bottom > box.bottom + 0.5) {
          pieces.fault = [...(pieces.fault ?? []), `${p.text} leaves its palace`];
        }
        if (p.bottom > board.bottom + 0.5) pieces.fault = [...(pieces.fault ?? []), `${p.text} hangs below the board`];
        pieces.push(p);
      }
    }
  }
  const faults = pieces.fault ?? [];
  for (let i = 0; i < pieces.length; i++) {
    for (let j = i + 1; j < pieces.length; j++) {
      const a = pieces[i];
      const b = pieces[j];
      if (a.el === b.el) continue;
      if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1) faults.push(`${a.text} on ${b.text}`);
    }
  }
  return faults;
};

for (const script of ['zh-Hans', 'zh-Hant']) {
  test(`at 380 px no palace's text covers another's or leaves the board, with and without timing layers, ${script}`, async () => {
    const faults = [];
    for (const path of ['ziwei.html', LINK]) {
      const { page, context } = await open(path, 380, script);
      await page.waitForFunction((s) => document.documentElement.lang === s, script);
      for (const f of await page.evaluate(boardFaults)) faults.push(`${path}: ${f}`);
      // Decade, year and month laid over the chart.
      await page.click('#fortuneToggle');
      for (let i = 0; i < 3; i++) await page.click('#fortuneRows [data-fortune="month"] [data-nav="1"]');
      await page.click('#fortuneToggle');
      for (const f of await page.evaluate(boardFaults)) faults.push(`${path} with layers: ${f}`);
      if (path === LINK) await page.locator('#chart').screenshot({ path: `${SHOTS}ziwei-board-380-${script}.png` });
      await context.close();
    }
    assert.deepEqual(faults, []);
  });

  test(`the intake table fits its dialog in the side column at 1051–1200 px, ${script}`, async () => {
    const { page, context } = await open(LINK, 1200, script);
    await page.waitForFunction((s) => document.documentElement.lang === s, script);
    await page.click('#intakeToggle');
    for (const width of [1200, 1150, 1100, 1051]) {
      await page.setViewportSize({ width, height: 820 });
      const fit = await page.evaluate(() => {
        const panel = document.querySelector('#intakePanel');
        const box = panel.getBoundingClientRect();
        const heads = [...panel.querySelectorAll('.intake-table thead th')].map((th) => {
          const r = th.getBoundingClientRect();
          return { text: th.textContent, inside: r.left >= box.left - 0.5 && r.right <= box.right + 0.5 };
        });
        return { sideways: panel.scrollWidth > panel.clientWidth, out: heads.filter((h) => !h.inside).map((h) => h.text) };
      });
      assert.deepEqual(fit, { sideways: false, out: [] }, `at ${width} px`);
    }
    await page.screenshot({ path: `${SHOTS}ziwei-intake-1100-${script}.png` });
    await context.close();
  });
}

// An A4 sheet at 96 px an inch: bare, and inside 1 cm margins (Chromium's own
// when it prints).
const A4 = { width: 794, height: 1123 };
const SHEETS = [{ margin: 0, width: A4.width }, { margin: '1cm', width: 718 }];
const sheetTexts = (pdf) => {
  const count = Number(execFileSync('pdfinfo', ['-'], { input: pdf }).toString().match(/^Pages:\s+(\d+)/m)[1]);
  return Array.from({ length: count }, (_, i) => execFileSync('pdftotext', ['-f', `${i + 1}`, '-l', `${i + 1}`, '-', '-'], { input: pdf }).toString());
};

for (const script of ['zh-Hans', 'zh-Hant']) {
  test(`printed, the centre's text has no rim and the palaces' texts keep apart, ${script}`, async () => {
    const { page, errors, context } = await open(LINK, 1200, script);
    await page.waitForFunction((s) => document.documentElement.lang === s, script);
    for (const sheet of SHEETS) {
      await page.setViewportSize({ width: sheet.width, height: A4.height });
      await page.emulateMedia({ media: 'print' });
      const rims = await page.$$eval('#chartCenter *', (els) => [...new Set(els.map((e) => {
        const cs = getComputedStyle(e);
        return `${cs.webkitTextStrokeWidth} ${cs.textShadow}`;
      }))]);
      assert.deepEqual(rims, ['0px none'], `${sheet.width} px`);
      assert.deepEqual(await page.evaluate(boardFaults), [], `${sheet.width} px`);
      await page.emulateMedia({ media: null });
    }
    // The screen keeps its rim against the lines.
    await page.setViewportSize({ width: 1200, height: 820 });
    assert.equal(await page.$eval('#centerContent h2', (e) => getComputedStyle(e).webkitTextStrokeWidth), '5px');
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('an A4 sheet holds the whole board after the page head, its lines drawn for the printed palaces', async () => {
  const states = [
    ['时盘', 'ziwei.html', null],
    ['排盘', LINK, null],
    ['排盘 with a palace, decade, year and month', LINK, async (page) => {
      await page.click('#chart .palace[data-palace="5"]');
      await page.click('#fortuneToggle');
      for (let i = 0; i < 3; i++) await page.click('#fortuneRows [data-fortune="month"] [data-nav="1"]');
      await page.click('#fortuneToggle');
    }],
  ];
  for (const [name, path, act] of states) {
    const { page, errors, context } = await open(path, 1200, 'zh-Hans');
    await page.waitForLoadState('load');
    if (act) await act(page);
    // What only the board writes: each palace's stem, branch and decade, and the centre's bureau.
    const marks = await page.evaluate(() => [...document.querySelectorAll('#chart .palace-bottom small'), document.querySelector('#centerBureau')]
      .map((e) => e.textContent.trim()));
    assert.equal(marks.length, 13);
    // The lines as the sheet is laid out, recorded when print begins, after the
    // page's own handlers: their frame against the board, and for each relation
    // point whether it strays from the board's inner edges into a palace or off it.
    await page.evaluate(() => {
      window.printedLines = [];
      matchMedia('print').addEventListener('change', (e) => {
        if (!e.matches) return;
        const board = document.querySelector('#chart').getBoundingClientRect();
        const svg = document.querySelector('.chart-lines');
        const stray = [...document.querySelectorAll('.relation-point')].map((c) => {
          const p = c.getBoundingClientRect();
          const [x, y] = [p.left + p.width / 2, p.top + p.height / 2];
          return x < board.left || x > board.right || y < board.top || y > board.bottom
            || [...document.querySelectorAll('#chart .palace')].some((el) => {
              const r = el.getBoundingClientRect();
              return x > r.left + 1 && x < r.right - 1 && y > r.top + 1 && y < r.bottom - 1;
            });
        });
        window.printedLines.push({ frame: Math.abs(Number(svg.getAttribute('width')) - board.width) < 0.5, stray });
      });
    });
    for (const sheet of SHEETS) {
      const margin = { top: sheet.margin, bottom: sheet.margin, left: sheet.margin, right: sheet.margin };
      const texts = sheetTexts(await page.pdf({ format: 'A4', margin }));
      const on = marks.map((m) => texts.findIndex((t) => t.includes(m)) + 1);
      assert.deepEqual(on, marks.map(() => 1), `${name}, margin ${sheet.margin}: sheets ${on}`);
    }
    const printed = await page.evaluate(() => window.printedLines);
    assert.equal(printed.length, SHEETS.length, name);
    if (act) for (const p of printed) assert.deepEqual(p, { frame: true, stray: [false, false, false, false] }, name);
    assert.deepEqual(errors, []);
    await context.close();
  }
});
