// Characters the pages write on purpose in Traditional stay as written in
// Simplified mode: the plum-blossom seal, its moving-line marks, and the
// guide's name of the Traditional button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);

for (const width of [1200, 420]) {
  test(`Simplified mode keeps the page's own Traditional glyphs at ${width} px`, async () => {
    const { page, errors, context } = await openPage(suite, 'meihua.html?method=xiang&gua=乾巽&time=2026-10-29T15:20', {
      contextOptions: { viewport: { width, height: 900 }, timezoneId: 'Asia/Shanghai' },
      now: new Date('2026-10-29T11:20:00+08:00'), ready: '#tilesUpper .tile', attached: true,
    });
    // The painter has run once the crown's Simplified words are in place.
    await page.waitForFunction(() => document.documentElement.lang === 'zh-Hans');
    await page.locator('#plate .hex__no').waitFor();
    // A later mutation round of the painter would undo a mark that did not hold.
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 50))));
    assert.equal((await page.locator('.seal--home').innerText()).replace(/\s+/g, ''), '梅花易數');
    assert.match(await page.locator('#plate .hex__no').innerText(), /動$/);
    const marks = await page.locator('#plate .line__mark').evaluateAll((els) => els.map((e) => e.textContent).join(''));
    assert.equal(marks, '動');
    assert.match(await page.locator('#plate .hexrow__sub').first().innerText(), /動$/);
    // The guide names the button as the button reads.
    const guide = await page.evaluate(() => [...document.querySelectorAll('.guide__row dd')].map((d) => d.textContent).join('\n'));
    assert.match(guide, /「简体」「繁體」/);
    await page.screenshot({ path: `${SHOTS}meihua-fixed-glyphs-${width}.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });
}
