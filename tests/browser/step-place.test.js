// Step controls on every tool page stay under the pointer: pressed again and
// again at the same spot, each press lands and moves one step, in both scripts,
// whatever the redrawn text around the control says.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageScrollTop, pageSuite, scrollPageTo, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);
const NOW = new Date('2026-03-15T10:20:00+08:00');
const BIRTH = 'time=1990-05-12T08%3A30&sex=m';
const CAST = {
  'ziwei.mode': 'pan',
  'ziwei.current': JSON.stringify({ id: 'a', name: '甲', year: 1990, month: 5, day: 12, hour: 12, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next' }),
};

// What a press must change: the control's own page state, read as text.
const dialText = (host) => (page) => page.$$eval(`${host} .cell__val`, (els) => els.map((e) => e.value).join(' '));
const textOf = (sel) => (page) => page.locator(sel).innerText();

const CASES = [
  // From December 2026 the subtitle grows at February 2027 and shrinks again.
  { name: 'almanac →', path: 'ganzhili.html?date=2026-12-15', ready: '#grid .dd', control: '#nextMonth',
    state: (page) => page.inputValue('#monthVal'), sizes: [[1200, 900], [420, 900], [380, 800]] },
  { name: 'almanac ←', path: 'ganzhili.html?date=2027-04-15', ready: '#grid .dd', control: '#prevMonth',
    state: (page) => page.inputValue('#monthVal'), sizes: [[1200, 900], [380, 800]] },
  // The pattern list above the buttons changes length from hour to hour.
  { name: 'Qi Men 后一时辰', path: 'qimen.html', ready: '#pan .gong', control: '#next',
    state: dialText('#when'), sizes: [[1000, 700], [420, 900]] },
  { name: 'Qi Men 前一时辰', path: 'qimen.html', ready: '#pan .gong', control: '#prev',
    state: dialText('#when'), sizes: [[1000, 700]] },
  { name: 'Da Liu Ren 后一时辰', path: 'liuren.html', ready: '#earth', control: '#next',
    state: dialText('#when'), sizes: [[1000, 700], [380, 800]] },
  { name: 'four pillars 大运 ›', path: `bazi.html?${BIRTH}&tz=480&year=1991`, ready: '#flow .flow__row',
    control: '#flow [data-flow="step"] [data-nav="1"]', state: textOf('#flow [data-flow="step"]'), sizes: [[1000, 700], [420, 900]] },
  { name: 'four pillars 流年 ›', path: `bazi.html?${BIRTH}&tz=480&year=2030`, ready: '#flow .flow__row',
    control: '#flow [data-flow="year"] [data-nav="1"]', state: textOf('#flow [data-flow="year"]'), sizes: [[1000, 700]] },
  { name: 'Zi Wei 流年 ›', path: `ziwei.html?${BIRTH}&leap=split&zi=next`, ready: '#chart .palace',
    before: async (page) => {
      await page.click('#fortuneToggle');
      await page.click('#fortuneRows [data-fortune="decade"] [data-nav="1"]');
    },
    control: '#fortuneRows [data-fortune="year"] [data-nav="1"]', state: textOf('#fortuneRows [data-fortune="year"]'), sizes: [[1200, 900], [420, 900]] },
  // An hour step changes how many stars a row of the board holds, and the first
  // one in the 排盘 brings the centre's message; the buttons sit in the centre.
  // A third size figure scrolls the page that far first: 0 leaves it at its
  // top, where no scroll can make up a rise.
  { name: 'Zi Wei 时盘 加时辰', path: 'ziwei.html', ready: '#chart .palace', control: '#increaseShichen',
    state: dialText('#shiCells'), sizes: [[1200, 900, 0], [420, 900, 0], [1200, 900, 150], [420, 900, 200]] },
  { name: 'Zi Wei 排盘 减时辰', path: 'ziwei.html', seed: CAST, ready: '#chart .palace', control: '#decreaseShichen',
    state: textOf('#centerContent .center-data'), sizes: [[1200, 900, 0], [420, 900, 0], [1200, 900, 150], [420, 900, 200]] },
];

const PRESSES = 8;

for (const c of CASES) {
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
