// Step controls stay under the pointer: pressed again and again at the same
// spot, each press lands and moves one step, in both scripts, whatever the
// redrawn text around the control says. Shared by the files that split the
// pages between them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageScrollTop, scrollPageTo } from './harness.js';

export const NOW = new Date('2026-03-15T10:20:00+08:00');
export const BIRTH = 'time=1990-05-12T08%3A30&sex=m';
export const CAST = {
  'ziwei.mode': 'pan',
  'ziwei.current': JSON.stringify({ id: 'a', name: '甲', year: 1990, month: 5, day: 12, hour: 12, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next' }),
};

// What a press must change: the control's own page state, read as text.
export const dialText = (host) => (page) => page.$$eval(`${host} .cell__val`, (els) => els.map((e) => e.value).join(' '));
export const textOf = (sel) => (page) => page.locator(sel).innerText();

const PRESSES = 8;

export function pressedAtOneSpot(suite, cases) {
  for (const c of cases) {
    test(`${c.name}: pressed at one spot, every press lands`, async () => {
      for (const language of ['zh-Hans', 'zh-Hant']) {
        for (const [width, height, scrolled] of c.sizes) {
          const where = `${language} ${width}×${height}${scrolled === undefined ? '' : ` scrolled ${scrolled}`}`;
          const { page, errors, context } = await openPage(suite, c.path, {
            contextOptions: { viewport: { width, height }, timezoneId: 'Asia/Shanghai' },
            seed: { ...c.seed, 'shared.language.v1': language }, now: NOW, ready: c.ready,
          });
          await page.waitForFunction((l) => document.documentElement.lang === l, language);
          await c.before?.(page);
          const control = page.locator(c.control);
          if (scrolled === undefined) await control.scrollIntoViewIfNeeded();
          else {
            await scrollPageTo(page, scrolled);
            assert.equal(await pageScrollTop(page), scrolled, `${where}: the page scrolls that far`);
          }
          const start = await control.boundingBox();
          const x = start.x + start.width / 2;
          const y = start.y + start.height / 2;
          const seen = [await c.state(page)];
          for (let i = 0; i < PRESSES; i++) {
            await page.mouse.click(x, y);
            seen.push(await c.state(page));
            assert.notEqual(seen.at(-1), seen.at(-2), `${where}: press ${i + 1} changed nothing`);
            const box = await control.boundingBox();
            // Scrolling goes by whole pixels; the spot stays on the control.
            assert.ok(Math.abs(box.x - start.x) < 3 && Math.abs(box.y - start.y) < 3,
              `${where}: after press ${i + 1} the control moved from ${start.x},${start.y} to ${box.x},${box.y}`);
          }
          if (width !== 1000) {
            const name = `${c.path.split('.')[0]}-${c.control.replace(/\W+/g, '')}${scrolled ? `-${scrolled}` : ''}`;
            await page.screenshot({ path: `${SHOTS}step-place-${name}-${width}-${language}.png` });
          }
          assert.deepEqual(errors, []);
          await context.close();
        }
      }
    });
  }
}
