// The four-pillar page's layout at desktop and phone widths: the chosen entry
// way, the sticky pin panel under the corner buttons, the natal tab in a
// narrow window and the luck row's note. The present is 2026-03-15 10:20 in
// Shanghai; the natal chart is of 1994, so the flow year reads 33岁.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageScrollTop, pageSuite, scrollPageTo } from './harness.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const BEN = JSON.stringify({
  pillars: ['甲戌', '己巳', '戊戌', '丙辰'],
  sex: 1,
  birth: { year: 1994, month: 5, day: 12, hour: 8, minute: 30, tz: 480 },
});
const PHONE = { width: 390, height: 844 };

const suite = pageSuite();

async function open(path, { viewport = { width: 1280, height: 900 }, seed = {}, touch = false, clock = true } = {}) {
  const { page, errors, context } = await openPage(suite, path, {
    contextOptions: { timezoneId: 'Asia/Shanghai', viewport, hasTouch: touch, isMobile: touch },
    seed, now: clock ? NOW : null, ready: '#grid .zi', attached: true,
  });
  return { page, errors, close: () => context.close() };
}

const rect = (page, sel) => page.$eval(sel, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
});
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('the chosen entry way shows in the accent colour', async () => {
  for (const [accent, rgb] of [['huo', 'rgb(205, 51, 56)'], ['shui', 'rgb(31, 84, 128)']]) {
    const { page, errors, close } = await open('bazi.html', { seed: { 'shared.accent.v1': accent } });
    await page.click('#modeMing');
    await page.click('#newSavedChart');
    const looks = () => page.$$eval('#formHow [role="radio"]', (bs) => bs.map((b) => {
      const s = getComputedStyle(b);
      return [b.dataset.how, b.getAttribute('aria-checked'), s.color, s.borderBottomColor];
    }));
    const ink = await page.$eval('#formHow', (e) => getComputedStyle(e.querySelector('[aria-checked="false"]')).color);
    assert.notEqual(ink, rgb);
    assert.deepEqual(await looks(), [['birth', 'true', rgb, rgb], ['pillars', 'false', ink, 'rgba(38, 32, 25, 0.17)']], accent);
    await page.click('#formHow [data-how="pillars"]');
    assert.deepEqual(await looks(), [['birth', 'false', ink, 'rgba(38, 32, 25, 0.17)'], ['pillars', 'true', rgb, rgb]], accent);
    if (accent === 'huo') await page.screenshot({ path: `${SHOTS}bazi-form-way.png`, clip: { x: 0, y: 120, width: 1280, height: 360 } });
    assert.deepEqual(errors, []);
    await close();
  }
});

test('the sticky pin panel stays clear of the fixed corner buttons when the page scrolls', async () => {
  const { page, errors, close } = await open('bazi.html', { viewport: { width: 1280, height: 640 }, clock: false });
  // A long page: the explanation unfolded under the stage.
  await page.evaluate(() => { document.querySelector('details.about').open = true; });
  const corners = await page.$$eval('.language-picker, .guide-entry, .account-entry', (es) => es.length);
  assert.ok(corners >= 1);
  // Scrolled step by step until the stage ends: wherever the panel is stuck,
  // its heading and pins lie clear of every corner button.
  let stuck = 0;
  for (let y = 0; y <= 1200; y += 100) {
    await scrollPageTo(page, y);
    const at = await page.$eval('#side', (e) => ({ top: e.getBoundingClientRect().top, stick: parseFloat(getComputedStyle(e).top) }));
    if (await pageScrollTop(page) === 0 || Math.abs(at.top - at.stick) > 0.5) continue;
    stuck += 1;
    const buttons = await page.$$eval('.language-picker, .guide-entry, .account-entry', (es) => es.map((e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    }));
    for (const sel of ['#sideTitle', '#sideNote', '#held']) {
      const r = await rect(page, sel);
      for (const b of buttons) assert.ok(!overlaps(r, b), `${sel} under a corner button at scroll ${y}: ${JSON.stringify([r, b])}`);
    }
  }
  assert.ok(stuck >= 2, String(stuck));
  await scrollPageTo(page, 300);
  await page.screenshot({ path: `${SHOTS}bazi-pin-scrolled.png` });
  await page.screenshot({ path: `${SHOTS}bazi-pin-scrolled.png` });
  assert.deepEqual(errors, []);
  await close();
});

// The heads of the table's columns, with where they lie in the window.
const heads = (page) => page.$$eval('#ben .grid__head', (hs) => hs.map((h) => {
  const r = h.getBoundingClientRect();
  return { text: h.textContent, left: Math.round(r.left), right: Math.round(r.right) };
}));

test('a phone-wide window: four pillars in view, a cue for what scrolls, the arrows under the table, 44 px targets', async () => {
  const { page, errors, close } = await open('bazi.html', { viewport: PHONE, touch: true, seed: { 'bazi.benming.v1': BEN } });
  await page.click('#modeMing');
  const width = await page.evaluate(() => document.documentElement.clientWidth);
  // The page itself never scrolls sideways; only the table does.
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width);
  const cols = await heads(page);
  assert.deepEqual(cols.map((h) => h.text.slice(0, 2)), ['年柱', '月柱', '日柱', '时柱', '大运', '流年', '流月', '流日', '流时']);
  for (const h of cols.slice(0, 4)) assert.ok(h.left >= 0 && h.right <= width, JSON.stringify(h));
  assert.ok(cols[8].left > width);
  const scroller = await page.$eval('.benpane__table', (e) => ({ scroll: e.scrollWidth, client: e.clientWidth }));
  assert.ok(scroller.scroll > scroller.client, JSON.stringify(scroller));
  const hint = page.locator('.benpane__hint');
  assert.equal(await hint.isVisible(), true);
  assert.match(await hint.innerText(), /流年.*左右滑动/);
  // The shadows at the edges mark the side that holds more.
  assert.match(await page.$eval('.benpane__table', (e) => getComputedStyle(e).backgroundImage), /radial-gradient.*radial-gradient/);
  await page.screenshot({ path: `${SHOTS}bazi-natal-phone.png`, fullPage: true });

  // The table scrolls to its flow columns.
  await page.$eval('.benpane__table', (e) => { e.scrollLeft = e.scrollWidth; });
  const last = (await heads(page))[8];
  assert.ok(last.right <= width && last.left >= 0, JSON.stringify(last));
  await page.screenshot({ path: `${SHOTS}bazi-natal-phone-scrolled.png` });

  // The flow rows come right under the table, before the clash table.
  const table = await rect(page, '.benpane__table');
  const flow = await rect(page, '#flow');
  const xc = await rect(page, '.xcpanel');
  assert.ok(flow.top > table.bottom && flow.top - table.bottom < 120, JSON.stringify({ table, flow }));
  assert.ok(xc.top > flow.bottom, JSON.stringify({ flow, xc }));
  // A step with the arrow changes the table just above it.
  await page.locator('#flow [data-flow="year"] [data-nav="1"]').tap();
  assert.match((await heads(page))[5].text, /2027/);

  // Every control of the tab, in either view, is at least 44 px square. A
  // dial cell is touched as a whole: its field and its small arrows (a
  // pointer's extra, out of the tab order) lie inside the cell's box.
  const small = () => page.$$eval('#stage button, #stage [role="button"], #stage [role="tab"], #stage input[type="text"], #stage .cell', (es) => es
    .filter((e) => !e.matches('.cell__val, .cell__nudge'))
    .filter((e) => e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden')
    .map((e) => { const r = e.getBoundingClientRect(); return [e.id || e.className || e.textContent.trim(), Math.round(r.width), Math.round(r.height)]; })
    .filter(([, w, h]) => w < 44 || h < 44));
  assert.deepEqual(await small(), []);
  await page.click('#savedView');
  await page.click('#newSavedChart');
  assert.deepEqual(await small(), []);
  await page.screenshot({ path: `${SHOTS}bazi-saved-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await close();
});

test('a phone-wide window: a link without sex shows all four pillars and no scroll cue', async () => {
  const { page, errors, close } = await open('bazi.html?pillars=庚午辛巳丁丑甲辰', { viewport: PHONE, touch: true });
  const width = await page.evaluate(() => document.documentElement.clientWidth);
  const cols = await heads(page);
  assert.equal(cols.length, 4);
  for (const h of cols) assert.ok(h.left >= 0 && h.right <= width, JSON.stringify(h));
  assert.equal(await page.$eval('.benpane__table', (e) => e.scrollWidth > e.clientWidth), false);
  assert.equal(await page.locator('.benpane__hint').isVisible(), false);
  await page.screenshot({ path: `${SHOTS}bazi-link-phone.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await close();
});

test('on a desktop the natal table needs no scrolling and the flow panel stands beside it', async () => {
  const { page, errors, close } = await open('bazi.html', { seed: { 'bazi.benming.v1': BEN } });
  await page.click('#modeMing');
  assert.equal(await page.$eval('.benpane__table', (e) => e.scrollWidth > e.clientWidth), false);
  assert.equal(await page.locator('.benpane__hint').isVisible(), false);
  const table = await rect(page, '.benpane__table');
  const flow = await rect(page, '#flow');
  assert.ok(flow.left >= table.right && Math.abs(flow.top - table.top) < 2, JSON.stringify({ table, flow }));
  assert.deepEqual(errors, []);
  await close();
});

test('the luck and flow notes never break inside a part such as "33岁"', async () => {
  for (const width of [1200, 1280, 1366, 1100, 390]) {
    const { page, errors, close } = await open('bazi.html', { viewport: { width, height: 900 }, seed: { 'bazi.benming.v1': BEN } });
    await page.click('#modeMing');
    assert.equal(await page.locator('#flow [data-flow="year"] .flow__sub').innerText(), '2026 · 33岁');
    // Every run of digits with 岁, and every year span, lies on one line.
    const broken = await page.$$eval('#flow .flow__sub', (subs) => {
      const out = [];
      for (const sub of subs) {
        const walker = document.createTreeWalker(sub, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          for (const m of n.data.matchAll(/\d+岁|\d+–\d+/g)) {
            const range = document.createRange();
            range.setStart(n, m.index);
            range.setEnd(n, m.index + m[0].length);
            const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
            if (tops.size > 1) out.push(m[0]);
          }
        }
      }
      return out;
    });
    assert.deepEqual(broken, [], `at ${width}px`);
    if (width === 1280 || width === 1200) {
      await page.screenshot({ path: `${SHOTS}bazi-natal-${width}.png`, fullPage: true });
    }
    assert.deepEqual(errors, []);
    await close();
  }
});
