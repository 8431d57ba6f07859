// The portal's Chromium helpers, shared by its test files: the carousel's
// cards and where they stand.
import assert from 'node:assert/strict';
import { pageSuite, serveShellRules, twoFrames } from './harness.js';

export const NAMES = ['梅花易数', '六爻纳甲', '四柱八字', '紫微斗数', '玄空飞星', '奇门遁甲', '大六壬', '干支历法', '周易速查', '掷硬币'];
const TOOL = '<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>tool</title><script src="shared/theme.js"></script></head><body><a id="home" href="./">home</a></body></html>';

export const suite = pageSuite(() => serveShellRules({ pages: { 'liuren.html': TOOL, 'meihua.html': TOOL } }));

export async function open({ viewport = { width: 1280, height: 800 }, reduced = false, path = '' } = {}) {
  const context = await suite.browser.newContext({ locale: 'zh-CN', viewport, reducedMotion: reduced ? 'reduce' : 'no-preference' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(suite.url + path);
  await page.waitForSelector('.global-search-hint');
  return { page, context, errors };
}

// The name of the card whose centre is nearest the viewport's centre, and how
// far off it is.
export const centred = (page) => page.evaluate(() => {
  const mid = innerWidth / 2;
  let best = null;
  for (const card of document.querySelectorAll('.gate__card')) {
    const r = card.getBoundingClientRect();
    const off = r.left + r.width / 2 - mid;
    if (!best || Math.abs(off) < Math.abs(best.off)) best = { name: card.querySelector('.gate__name').textContent, off };
  }
  return best;
});

// A new viewport size reaches the carousel's resize observer only in the next
// frame: a check before then would read the new card sizes at the old place.
export async function settled(page) {
  await twoFrames(page);
  await page.waitForFunction(() => !document.getElementById('gates').classList.contains('is-moving'));
}

export async function settledOn(page, name) {
  await settled(page);
  const c = await centred(page);
  assert.equal(c.name, name);
  assert.ok(Math.abs(c.off) < 0.5, `off by ${c.off}`);
}

export const stepOf = (page) => page.evaluate(() => {
  const cards = document.querySelectorAll('.gate__card');
  return cards[1].getBoundingClientRect().left - cards[0].getBoundingClientRect().left;
});
