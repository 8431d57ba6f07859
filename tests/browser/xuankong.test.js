// The flying-star page in Chromium: the time chart of the present year, the
// house chart chosen by mountain and by building year, every layer switch,
// the compass, deep links good and bad, and what storage keeps.
// The present is fixed at 2026-03-15 10:20 in Shanghai (period 9, 一白 in the centre).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite } from './harness.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');

const suite = pageSuite();

function open(path = 'xuankong.html', { seed = null, now = NOW, width = 1280 } = {}) {
  return openPage(suite, path, {
    contextOptions: { timezoneId: 'Asia/Shanghai', viewport: { width, height: 900 } },
    seed, seedFlag: 'localStorage', now, ready: '#pan .gong', attached: true,
  });
}

const text = (page, sel) => page.locator(sel).innerText();
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
// The board's cells in board order as "name: numerals" of the given classes.
const cells = (page, cls) => page.$$eval('#pan .gong', (list, c) => list.map((g) => c.map((k) => g.querySelector(`.${k}`)?.textContent ?? '').join('/')), cls);
const mid = (page, cls) => page.locator(`#pan .gong--mid .${cls}`).innerText();
const pressed = (page) => page.$$eval('#lens .lens__btn', (bs) => bs.map((b) => `${b.dataset.layer}:${b.getAttribute('aria-pressed')}`));
const offs = (page) => page.$eval('#pan', (p) => [...p.classList].filter((c) => c.startsWith('off-')).sort());
const sitting = (page) => page.$$eval('#luopan .lp__shan', (gs) => ({
  zuo: gs.filter((g) => g.classList.contains('is-zuo')).map((g) => g.textContent),
  xiang: gs.filter((g) => g.classList.contains('is-xiang')).map((g) => g.textContent),
  checked: gs.filter((g) => g.getAttribute('aria-checked') === 'true').map((g) => g.textContent),
  tab: gs.filter((g) => g.getAttribute('tabindex') === '0').map((g) => g.textContent),
  needle: document.getElementById('needle').getAttribute('transform'),
}));

test('the time chart of the present year, its year field and the crown', async () => {
  const { page, errors, context } = await open();
  assert.equal(await text(page, '#crownYun'), '下元九运 · 2024—2043');
  assert.equal(await text(page, '#crownYear'), '2026 · 一白入中');
  assert.equal(await page.getAttribute('.mode__btn[data-mode="shi"]', 'aria-pressed'), 'true');
  assert.equal(await page.isVisible('#sideZhai'), false);
  assert.equal(await page.getAttribute('#pan', 'class'), 'pan__grid is-shi off-shan off-xiang');
  assert.deepEqual(await cells(page, ['gong__yun', 'gong__nian']), ['八/九', '四/五', '六/七', '七/八', '九/一', '二/三', '三/四', '五/六', '一/二']);
  assert.equal(await page.locator('#pan .gong__nian.is-wang').innerText(), '九');
  assert.match(await text(page, '#shiLine'), /^2026 年属下元九运（2024—2043） · 一白入中$/);
  assert.match(await text(page, '#shiKey'), /^大凶南（五黄五黄煞）/);
  assert.equal(await text(page, '#starsSub'), '各星所落 · 运年 · 旺衰以九运论');
  assert.equal(await page.locator('#stars .xing').count(), 9);
  assert.equal(await page.inputValue('#yearVal'), '2026');
  await page.screenshot({ path: `${SHOTS}xuankong-shi.png`, fullPage: true });

  // Typing changes nothing until four digits stand; Escape brings the year back.
  await page.click('#yearVal');
  await page.keyboard.type('2');
  assert.equal(await mid(page, 'gong__nian'), '一');
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#yearVal'), '2026');
  assert.equal(await page.evaluate(() => document.activeElement.selectionEnd - document.activeElement.selectionStart), 4);
  await page.keyboard.type('2027');
  assert.equal(await mid(page, 'gong__nian'), '九');
  assert.equal(await page.inputValue('#yearVal'), '2027');
  // Enter commits a short number; 0000 is year 1.
  await page.keyboard.type('0000');
  assert.equal(await page.inputValue('#yearVal'), '1');
  await page.keyboard.type('1999');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.inputValue('#yearVal'), '2000');
  await page.keyboard.type('50');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#yearVal'), '50');
  // Leaving the field commits a differing number and restores an empty one.
  await page.keyboard.type('2026');
  await page.keyboard.type('2');
  await page.locator('#yearVal').blur();
  assert.equal(await page.inputValue('#yearVal'), '2');
  await page.click('#yearVal');
  await page.keyboard.type('2026');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.locator('#yearVal').blur();
  assert.equal(await page.inputValue('#yearVal'), '2026');
  // The wheel over the label: down is the earlier year, 40 units a step.
  await page.hover('#sideShi .turn__cap');
  await page.mouse.wheel(0, 39);
  assert.equal(await page.inputValue('#yearVal'), '2026');
  // The spin mark lasts a moment only: record that it came rather than racing it.
  await page.evaluate(() => {
    const turn = document.querySelector('#sideShi .turn');
    new MutationObserver(() => { if (turn.classList.contains('is-spun')) window.spunSeen = true; })
      .observe(turn, { attributes: true, attributeFilter: ['class'] });
  });
  await page.mouse.wheel(0, 1);
  assert.equal(await page.inputValue('#yearVal'), '2025');
  assert.equal(await page.evaluate(() => window.spunSeen === true), true);
  await page.mouse.wheel(0, -80);
  assert.equal(await page.inputValue('#yearVal'), '2027');
  await page.waitForFunction(() => !document.querySelector('#sideShi .turn').classList.contains('is-spun'));
  // The year is not stored.
  assert.equal(await stored(page, 'xuankong.year'), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('before 立春 in January the page opens on the previous year', async () => {
  const { page, context } = await open('xuankong.html', { now: new Date('2026-01-20T09:00:00+08:00') });
  assert.equal(await page.inputValue('#yearVal'), '2025');
  assert.equal(await text(page, '#crownYear'), '2025 · 二黑入中');
  assert.equal(await mid(page, 'gong__nian'), '二');
  await context.close();
});

test('a house chart by mountain: the compass by click, keys and wheel, and the period picker', async () => {
  const { page, errors, context } = await open();
  await page.click('.mode__btn[data-mode="zhai"]');
  assert.equal(await stored(page, 'xuankong.mode'), '"zhai"');
  assert.equal(await page.isVisible('#sideShi'), false);
  assert.equal(await page.getAttribute('.mode__btn[data-mode="zhai"]', 'aria-pressed'), 'true');
  // Period 8, 子山午向 by default: mountain / facing / period per palace.
  assert.deepEqual(await cells(page, ['gong__shan', 'gong__xiang', 'gong__yun']),
    ['三/四/七', '八/八/三', '一/六/五', '二/五/六', '四/三/八', '六/一/一', '七/九/二', '九/七/四', '五/二/九']);
  assert.equal(await mid(page, 'gong__flow'), '山四顺 · 向三逆');
  assert.equal(await page.locator('#pan .gong.is-zuo .gong__name').innerText(), '坎 · 北');
  assert.equal(await page.locator('#pan .gong.is-xiang .gong__name').innerText(), '离 · 南');
  assert.deepEqual(await sitting(page), { zuo: ['子'], xiang: ['午'], checked: ['子'], tab: ['子'], needle: 'rotate(0 160 160)' });
  assert.equal(await text(page, '#zuoLine'), '坐子向午');
  assert.match(await text(page, '#ju'), /^双星到向/);
  assert.equal(await text(page, '#juSub'), '坐宫 山九向七 · 向宫 山八向八');
  assert.match(await text(page, '#zhaiLine'), /下元八运宅（2004—2023）\s*2026 年已属九运：当令旺星为九，本宅旺星八已退。/);
  assert.equal(await page.getAttribute('#yunPick [data-yun="8"]', 'aria-checked'), 'true');
  assert.equal(await page.getAttribute('#yunPick [data-yun="8"]', 'tabindex'), '0');
  assert.equal(await page.getAttribute('#yunPick [data-yun="8"]', 'aria-label'), '下元八运');
  assert.equal(await page.isVisible('#zhaiYearBox'), false);

  // A click on 丑 (旺山旺向 in period 8) turns the house and focuses the mountain.
  await page.click('#luopan .lp__shan[data-i="3"] path');
  assert.deepEqual(JSON.parse(await stored(page, 'xuankong.zhai')), { yun: 8, build: null, zuo: 3 });
  assert.deepEqual(await sitting(page), { zuo: ['丑'], xiang: ['未'], checked: ['丑'], tab: ['丑'], needle: 'rotate(30 160 160)' });
  assert.equal(await page.evaluate(() => document.activeElement.dataset.i), '3');
  assert.match(await text(page, '#ju'), /^旺山旺向[\s\S]*向星反吟[\s\S]*运山合十/);
  // Keys: Left and Up back, Right and Down on, wrapping round the 24.
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await text(page, '#zuoName'), '壬');
  await page.keyboard.press('ArrowUp');
  assert.deepEqual((await sitting(page)).zuo, ['亥']);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.i), '23');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowRight');
  assert.equal(await text(page, '#zuoName'), '子');
  // Enter selects the focused mountain.
  await page.focus('#luopan .lp__shan[data-i="13"]');
  await page.keyboard.press('Enter');
  assert.equal(await text(page, '#zuoLine'), '坐午向子');
  // The wheel: 40 units a mountain, down turns back; focus stays where it was.
  await page.hover('#luopan .lp__shan[data-i="6"]');
  await page.mouse.wheel(0, 80);
  assert.equal(await text(page, '#zuoName'), '巳');
  await page.mouse.wheel(0, -40);
  assert.equal(await text(page, '#zuoName'), '丙');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.i), '13');
  assert.deepEqual(JSON.parse(await stored(page, 'xuankong.zhai')), { yun: 8, build: null, zuo: 12 });

  // The period picker by click and by arrows, wrapping.
  await page.click('#yunPick [data-yun="9"]');
  assert.equal(await page.getAttribute('#yunPick [data-yun="9"]', 'aria-checked'), 'true');
  assert.equal(await page.getAttribute('#yunPick [data-yun="8"]', 'tabindex'), '-1');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.yun), '1');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(JSON.parse(await stored(page, 'xuankong.zhai')), { yun: 8, build: null, zuo: 12 });
  assert.equal(await page.evaluate(() => document.activeElement.dataset.yun), '8');

  await page.click('#luopan .lp__shan[data-i="1"] path');
  await page.reload();
  await page.waitForSelector('#pan .gong');
  // The chart and the house come back from storage.
  assert.equal(await page.getAttribute('#pan', 'class'), 'pan__grid is-zhai off-nian');
  assert.equal(await text(page, '#zuoLine'), '坐子向午');
  await page.screenshot({ path: `${SHOTS}xuankong-zhai.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a house chart by building year', async () => {
  const { page, context } = await open('xuankong.html', { seed: { 'xuankong.mode': '"zhai"' } });
  assert.equal(await page.inputValue('#buildVal'), '');
  assert.equal(await page.getAttribute('#buildVal', 'placeholder'), '——');
  await page.click('#buildVal');
  await page.keyboard.type('2010');
  assert.deepEqual(JSON.parse(await stored(page, 'xuankong.zhai')), { yun: 8, build: 2010, zuo: 1 });
  assert.match(await text(page, '#zhaiLine'), /^2010 年建成，下元八运宅/);
  await page.keyboard.type('2030');
  assert.equal(await page.getAttribute('#yunPick [data-yun="9"]', 'aria-checked'), 'true');
  assert.equal(await mid(page, 'gong__yun'), '九');
  assert.match(await text(page, '#ju'), /山星反吟/);
  // Up and Down move from the building year.
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#buildVal'), '2029');
  // A period chosen by hand clears the building year.
  await page.click('#yunPick [data-yun="7"]');
  assert.equal(await page.inputValue('#buildVal'), '');
  assert.deepEqual(JSON.parse(await stored(page, 'xuankong.zhai')), { yun: 7, build: null, zuo: 1 });
  // Without a building year the arrows start from the year looked at.
  await page.focus('#buildVal');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.inputValue('#buildVal'), '2027');
  assert.equal(await page.getAttribute('#yunPick [data-yun="9"]', 'aria-checked'), 'true');
  await context.close();
});

test('every layer switch on both charts', async () => {
  const { page, errors, context } = await open('xuankong.html', { width: 390 });
  // Time chart.
  assert.deepEqual(await pressed(page), ['yun:true', 'nian:true']);
  assert.equal(await page.isVisible('#lensAll'), false);
  await page.click('#lens [data-layer="yun"]');
  assert.deepEqual(await offs(page), ['off-shan', 'off-xiang', 'off-yun']);
  assert.deepEqual(await pressed(page), ['yun:false', 'nian:true']);
  assert.equal(await page.isVisible('#lensAll'), true);
  assert.equal(await stored(page, 'xuankong.lens.shi'), '["nian"]');
  assert.equal(await text(page, '#starsSub'), '各星所落 · 年 · 旺衰以九运论');
  // The last shown layer stays; hidden numerals fade but keep their place.
  await page.click('#lens [data-layer="nian"]');
  assert.deepEqual(await pressed(page), ['yun:false', 'nian:true']);
  assert.equal(await page.$eval('#pan .gong--mid .gong__yun', (e) => getComputedStyle(e).display), 'grid');
  await page.click('#lensAll');
  assert.deepEqual(await pressed(page), ['yun:true', 'nian:true']);
  assert.equal(await page.isVisible('#lensAll'), false);
  await page.screenshot({ path: `${SHOTS}xuankong-shi-phone.png`, fullPage: true });

  // House chart: four layers, the annual one off by default with its year field.
  await page.click('.mode__btn[data-mode="zhai"]');
  assert.deepEqual(await pressed(page), ['shan:true', 'xiang:true', 'yun:true', 'nian:false']);
  assert.deepEqual(await page.$$eval('#lens .lens__pip', (ps) => ps.map((p) => p.className)),
    ['lens__pip lens__pip--tl', 'lens__pip lens__pip--tr', 'lens__pip lens__pip--mid-ring', 'lens__pip lens__pip--br']);
  assert.equal(await page.isVisible('#zhaiYearBox'), false);
  assert.equal(await text(page, '#panLegend'), '上南下北 · 左上山星、右上向星、中为运星、右下流年 · 朱书者为宅运旺星');
  await page.click('#lens [data-layer="nian"]');
  assert.deepEqual(await offs(page), []);
  assert.equal(await page.isVisible('#zhaiYearBox'), true);
  assert.equal(await page.inputValue('#zhaiYearVal'), '2026');
  assert.equal(await mid(page, 'gong__nian'), '一');
  await page.click('#zhaiYearVal');
  await page.keyboard.type('2027');
  assert.equal(await mid(page, 'gong__nian'), '九');
  for (const key of ['shan', 'xiang', 'yun']) {
    await page.click(`#lens [data-layer="${key}"]`);
    assert.ok((await offs(page)).includes(`off-${key}`), key);
  }
  assert.deepEqual(await pressed(page), ['shan:false', 'xiang:false', 'yun:false', 'nian:true']);
  assert.equal(await stored(page, 'xuankong.lens.zhai'), '["nian"]');
  // A double click shows one layer alone.
  await page.dblclick('#lens [data-layer="xiang"]');
  assert.deepEqual(await pressed(page), ['shan:false', 'xiang:true', 'yun:false', 'nian:false']);
  assert.equal(await page.isVisible('#zhaiYearBox'), false);
  await page.click('#lens [data-layer="shan"]');
  await page.click('#lens [data-layer="yun"]');
  await page.click('#lens [data-layer="nian"]');
  assert.deepEqual(await offs(page), []);
  await page.screenshot({ path: `${SHOTS}xuankong-zhai-phone.png`, fullPage: true });
  // Each chart keeps its own layers.
  await page.click('.mode__btn[data-mode="shi"]');
  assert.deepEqual(await pressed(page), ['yun:true', 'nian:true']);
  await page.reload();
  await page.waitForSelector('#pan .gong');
  assert.equal(await stored(page, 'xuankong.lens.zhai'), '["shan","xiang","yun","nian"]');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a deep link shows its house without storing it, and leaves the address', async () => {
  const house = JSON.stringify({ yun: 7, build: 1990, zuo: 4 });
  const { page, errors, context } = await open('xuankong.html?mode=zhai&yun=9&zuo=%E5%8D%88', { seed: { 'xuankong.zhai': house, 'xuankong.mode': '"shi"' } });
  assert.equal(page.url(), `${suite.url}xuankong.html`);
  assert.equal(await page.getAttribute('.mode__btn[data-mode="zhai"]', 'aria-pressed'), 'true');
  assert.equal(await text(page, '#zuoLine'), '坐午向子');
  assert.equal(await page.getAttribute('#yunPick [data-yun="9"]', 'aria-checked'), 'true');
  assert.equal(await page.inputValue('#buildVal'), '');
  assert.equal(await stored(page, 'xuankong.zhai'), house);
  assert.equal(await stored(page, 'xuankong.mode'), '"shi"');
  await page.screenshot({ path: `${SHOTS}xuankong-link.png` });
  // A reload opens the stored chart again.
  await page.reload();
  await page.waitForSelector('#pan .gong');
  assert.equal(await page.getAttribute('.mode__btn[data-mode="shi"]', 'aria-pressed'), 'true');
  assert.deepEqual(errors, []);
  await context.close();

  // Changing the linked house stores it whole.
  const second = await open('xuankong.html?mode=zhai&yun=9&zuo=%E5%8D%88&year=2030#top');
  assert.equal(second.page.url(), `${suite.url}xuankong.html#top`);
  assert.equal(await second.page.inputValue('#zhaiYearVal'), '2030');
  assert.equal(await stored(second.page, 'xuankong.zhai'), null);
  await second.page.click('#luopan .lp__shan[data-i="14"] path');
  assert.deepEqual(JSON.parse(await stored(second.page, 'xuankong.zhai')), { yun: 9, build: null, zuo: 14 });
  await second.context.close();
});

test('a link naming a year shows its annual stars over stored layers without it', async () => {
  const seed = { 'xuankong.mode': '"shi"', 'xuankong.lens.zhai': '["shan","xiang","yun"]', 'xuankong.lens.shi': '["yun"]' };
  const { page, errors, context } = await open('xuankong.html?mode=zhai&yun=8&zuo=%E5%AD%90&year=2026', { seed });
  assert.deepEqual(await pressed(page), ['shan:true', 'xiang:true', 'yun:true', 'nian:true']);
  assert.deepEqual(await offs(page), []);
  assert.equal(await page.isVisible('#zhaiYearBox'), true);
  assert.equal(await page.inputValue('#zhaiYearVal'), '2026');
  // Shown for the link, not kept: the stored layers change only when the user changes them.
  assert.equal(await stored(page, 'xuankong.lens.zhai'), '["shan","xiang","yun"]');
  await page.click('#lens [data-layer="shan"]');
  assert.equal(await stored(page, 'xuankong.lens.zhai'), '["xiang","yun","nian"]');
  await page.goto(`${suite.url}xuankong.html?mode=shi&year=2030`);
  await page.waitForSelector('#pan .gong');
  assert.deepEqual(await pressed(page), ['yun:true', 'nian:true']);
  assert.equal(await page.inputValue('#yearVal'), '2030');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the centre cell carries no vermilion wash', async () => {
  const { page, errors, context } = await open();
  for (const mode of ['shi', 'zhai']) {
    await page.click(`.mode__btn[data-mode="${mode}"]`);
    const paint = await page.$eval('#pan .gong--mid', (g) => {
      const cs = getComputedStyle(g);
      return `${cs.backgroundColor} ${cs.backgroundImage}`;
    });
    const accent = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent-rgb').trim());
    assert.ok(!paint.replace(/\s/g, '').includes(accent.replace(/\s/g, '')), `${mode}: ${paint}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a bad link and bad storage open the defaults without an error', async () => {
  const { page, errors, context } = await open('xuankong.html?mode=zhai&yun=12&zuo=%E5%AD%90', {
    seed: { 'xuankong.mode': '"zhai"', 'xuankong.zhai': '{"yun":12,"build":2010,"zuo":13}', 'xuankong.lens.zhai': '["bogus"]', 'xuankong.lens.shi': '{' },
  });
  // The refused link keeps its query in the address.
  assert.equal(page.url(), `${suite.url}xuankong.html?mode=zhai&yun=12&zuo=%E5%AD%90`);
  assert.equal(await page.getAttribute('#yunPick [data-yun="8"]', 'aria-checked'), 'true');
  assert.equal(await text(page, '#zuoLine'), '坐子向午');
  assert.equal(await page.inputValue('#buildVal'), '');
  assert.deepEqual(await pressed(page), ['shan:true', 'xiang:true', 'yun:true', 'nian:false']);
  // The replaced layer list is written back as the default.
  assert.equal(await stored(page, 'xuankong.lens.zhai'), '["shan","xiang","yun"]');
  assert.deepEqual(errors, []);
  await context.close();

  // A storage that throws remembers nothing and breaks nothing.
  const context2 = await suite.browser.newContext({ timezoneId: 'Asia/Shanghai', locale: 'zh-CN' });
  await context2.addInitScript(() => {
    const fail = () => { throw new Error('denied'); };
    Object.defineProperty(window, 'localStorage', { get: fail });
  });
  const page2 = await context2.newPage();
  const errors2 = [];
  page2.on('pageerror', (e) => errors2.push(e));
  await page2.clock.setFixedTime(NOW);
  await page2.goto(`${suite.url}xuankong.html`);
  await page2.waitForSelector('#pan .gong');
  await page2.click('.mode__btn[data-mode="zhai"]');
  await page2.click('#luopan .lp__shan[data-i="7"] path');
  assert.equal(await text(page2, '#zuoLine'), '坐卯向酉');
  assert.deepEqual(errors2, []);
  await context2.close();
});
