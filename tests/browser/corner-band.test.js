// The fixed corner buttons (account, guide, script) stand on a visible band:
// whatever scrolls under them is seen to go under, never cut away unseen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);
const PAGES = ['liuren', 'liuyao', 'qimen', 'bazi'];
const CORNER = ['.account-entry', '.guide-entry', '.language-picker'];

for (const width of [1200, 420]) {
  for (const script of ['zh-Hans', 'zh-Hant']) {
    test(`the corner buttons show their edge over the scrolled page at ${width} px, ${script}`, async () => {
      // One context for the four pages, each loaded afresh.
      const { page, context } = await openPage(suite, `${PAGES[0]}.html`, {
        contextOptions: { viewport: { width, height: 900 }, reducedMotion: 'reduce', timezoneId: 'Asia/Shanghai' },
        seed: { 'shared.language.v1': script }, ready: '.language-picker', attached: true,
      });
      for (const name of PAGES) {
        if (name !== PAGES[0]) {
          await page.goto(`${suite.url}${name}.html`);
          await page.waitForSelector('.language-picker', { state: 'attached' });
        }
        await page.waitForFunction((s) => document.documentElement.lang === s, script);
        const band = await page.$$eval(CORNER.join(','), (els) => els.map((el) => {
          const cs = getComputedStyle(el);
          const r = el.getBoundingClientRect();
          return {
            cls: el.className,
            // A box shadow or a shaded strip drawn below.
            shadow: cs.boxShadow !== 'none' || getComputedStyle(el, '::after').backgroundImage.includes('gradient'),
            edge: parseFloat(cs.borderBottomWidth) > 0 && cs.borderBottomStyle !== 'none' && cs.borderBottomColor !== cs.backgroundColor,
            bottom: Math.round(r.bottom),
            left: Math.round(r.left),
            right: Math.round(r.right),
          };
        }));
        assert.equal(band.length, 3, name);
        for (const b of band) {
          assert.ok(b.edge, `${name} ${b.cls}: no visible lower edge`);
          assert.ok(b.shadow, `${name} ${b.cls}: no shadow`);
        }
        // One band: the three sit side by side on a common lower edge.
        const sorted = [...band].sort((a, b) => a.left - b.left);
        assert.equal(new Set(sorted.map((b) => b.bottom)).size, 1, name);
        for (let i = 1; i < sorted.length; i++) assert.ok(sorted[i].left <= sorted[i - 1].right + 1, `${name}: gap in the band`);
        await page.mouse.move(width / 2, 600);
        await page.mouse.wheel(0, 260);
        await page.waitForFunction(() => window.scrollY > 0);
        await page.screenshot({ path: `${SHOTS}corner-band-${name}-${width}-${script}.png`, clip: { x: 0, y: 0, width, height: 220 } });
      }
      await context.close();
    });
  }
}
