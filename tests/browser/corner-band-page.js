// The corner band's page test, shared by the files that split its widths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, scrollPageTo } from './harness.js';

const CORNER = ['.account-entry', '.guide-entry', '.language-picker'];
// Every tool page, with a chart where a link can cast one.
const PAGES = [
  'bazi.html', 'ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next', 'qimen.html', 'liuren.html',
  'xuankong.html', 'meihua.html?method=xiang&gua=乾巽&time=2026-10-29T15:20',
  'liuyao.html?lines=789667&time=2026-10-29T15%3A20&tz=480', 'zhouyi.html', 'ganzhili.html', 'zhiyingbi.html',
];
const HEIGHT = 820;

// The band's buttons, and every piece of text that can be seen inside them at
// the present scroll: a line box of a shown text, cut by the boxes that clip it
// and, when it scrolls with the page, by the band above `bandBottom` (whose
// ground the test sees to hide what scrolls under it).
const seenUnderBand = ([corner, bandBottom]) => {
  const band = [...document.querySelectorAll(corner.join(','))].map((el) => el.getBoundingClientRect());
  const inBand = (node) => node.parentElement.closest(corner.join(','));
  const clipOf = (el) => {
    let box = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    for (let a = el; a && a !== document.documentElement; a = a.parentElement) {
      const cs = getComputedStyle(a);
      if (a !== el && (cs.overflowX !== 'visible' || cs.overflowY !== 'visible')) {
        const r = a.getBoundingClientRect();
        box = {
          left: Math.max(box.left, r.left), top: Math.max(box.top, r.top),
          right: Math.min(box.right, r.right), bottom: Math.min(box.bottom, r.bottom),
        };
      }
      // A fixed box is cut only by the window.
      if (cs.position === 'fixed') return box;
    }
    return { ...box, top: Math.max(box.top, bandBottom) };
  };
  const seen = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.data.trim();
    const el = node.parentElement;
    if (!text || inBand(node) || !el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const clip = clipOf(el);
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      const left = Math.max(r.left, clip.left);
      const right = Math.min(r.right, clip.right);
      const top = Math.max(r.top, clip.top);
      const bottom = Math.min(r.bottom, clip.bottom);
      if (right - left < 1 || bottom - top < 1) continue;
      const under = band.find((b) => left < b.right - 1 && right > b.left + 1 && top < b.bottom - 1 && bottom > b.top + 1);
      if (under) seen.push(`"${text.slice(0, 16)}" at ${Math.round(left)},${Math.round(top)}`);
    }
  }
  return seen;
};

// One test a width and script: every tool page, scrolled through, shows no text under the band.
export function bandTests(suite, widths) {
  for (const width of widths) {
    for (const script of ['zh-Hans', 'zh-Hant']) {
      test(`nothing scrolled on a tool page is seen under the corner buttons at ${width} px, ${script}`, async () => {
        // One context for all the pages, each loaded afresh.
        const { page, context } = await openPage(suite, PAGES[0], {
          contextOptions: { viewport: { width, height: HEIGHT }, reducedMotion: 'reduce', timezoneId: 'Asia/Shanghai' },
          seed: { 'shared.language.v1': script }, ready: '.language-picker', attached: true,
        });
        const faults = [];
        for (const path of PAGES) {
          const name = path.replace(/\.html.*/, '');
          if (path !== PAGES[0]) {
            await page.goto(`${suite.url}${path}`);
            await page.waitForSelector('.language-picker', { state: 'attached' });
          }
          await page.waitForFunction((s) => document.documentElement.lang === s, script);
          await page.waitForLoadState('load');
          const band = await page.$$eval(CORNER.join(','), (els) => els.map((el) => {
            const cs = getComputedStyle(el);
            const r = el.getBoundingClientRect();
            return {
              cls: el.className,
              border: ['Top', 'Right', 'Bottom', 'Left'].some((side) => parseFloat(cs[`border${side}Width`]) > 0 && cs[`border${side}Style`] !== 'none'),
              bottom: Math.round(r.bottom), left: Math.round(r.left), right: Math.round(r.right),
            };
          }));
          assert.equal(band.length, 3, name);
          for (const b of band) assert.ok(!b.border, `${name} ${b.cls}: the corner buttons have no border`);
          // One band: the three sit side by side on a common lower edge.
          const sorted = [...band].sort((a, b) => a.left - b.left);
          assert.equal(new Set(sorted.map((b) => b.bottom)).size, 1, name);
          for (let i = 1; i < sorted.length; i++) assert.ok(sorted[i].left <= sorted[i - 1].right + 1, `${name}: gap in the band`);
          // The band, the window's width down to the buttons' edge, looks the
          // same however far the page is scrolled: nothing shows through it.
          const bandBottom = sorted[0].bottom;
          const strip = { x: 0, y: 0, width: await page.evaluate(() => document.documentElement.clientWidth), height: bandBottom };
          const bandShot = () => page.screenshot({ clip: strip, mask: [page.locator(CORNER.join(','))], animations: 'disabled' });

          // Scroll through the whole page, in steps shorter than the window, with
          // small steps at the top where the crown passes under the band.
          const most = await page.evaluate(() => Math.max(...[document.scrollingElement, document.body].map((s) => s.scrollHeight - s.clientHeight)));
          const steps = [0, 20, 45, 80];
          for (let y = 160; y < most; y += HEIGHT / 2) steps.push(y);
          steps.push(most);
          let unscrolled;
          for (const y of steps) {
            await scrollPageTo(page, y);
            for (const seen of await page.evaluate(seenUnderBand, [CORNER, bandBottom])) faults.push(`${name} scrolled ${y}: ${seen}`);
            const shot = await bandShot();
            unscrolled ??= shot;
            if (!shot.equals(unscrolled)) faults.push(`${name} scrolled ${y}: the band shows what scrolls under it`);
          }
          if (width === 1200 || width === 420 || width === 380) {
            await scrollPageTo(page, 260);
            await page.screenshot({ path: `${SHOTS}corner-band-${name}-${width}-${script}.png`, clip: { x: 0, y: 0, width, height: 220 } });
          }
        }
        assert.deepEqual(faults, []);
        await context.close();
      });
    }
  }
}
