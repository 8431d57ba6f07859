// The Zi Wei board and its intake table at the widths where they are tightest:
// the window's minimum of 380 px, and the narrow side column of 1051–1200 px.
import { test } from 'node:test';
import assert from 'node:assert/strict';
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
