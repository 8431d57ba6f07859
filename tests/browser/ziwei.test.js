// The Zi Wei page in Chromium: the 时盘 of now, casting and stepping a saved
// chart, the three dialogs, saving, editing and deleting, deep links good and
// bad, the timing arrows' places, the form's look and the first paint. The
// present is fixed at 2026-03-15 10:20 in Shanghai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules, textIs } from './harness.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const LINK = 'ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next';

const suite = pageSuite();

function open(path = 'ziwei.html', { viewport = { width: 1280, height: 900 }, storage = null, phone = false } = {}) {
  return openPage(suite, path, {
    contextOptions: { timezoneId: 'Asia/Shanghai', viewport, isMobile: phone, hasTouch: phone }, seed: storage, now: NOW,
  });
}

const text = (page, sel) => page.locator(sel).innerText();
const visible = (page, sel) => page.locator(sel).isVisible();
// Saves the form; resolves once the panel says how it went (opening the form cleared its message).
const saveForm = async (page) => {
  await page.click('#saveChart');
  await page.waitForFunction(() => !document.getElementById('savedMessage').hidden);
};
const record = (over = {}) => ({
  id: 'r1', name: '张三', year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next', ...over,
});

test('first visit: the 时盘 of now for 男, and an empty 排盘', async () => {
  const { page, errors, context } = await open();
  assert.equal(await page.getAttribute('#modeShi', 'aria-selected'), 'true');
  assert.equal(await page.locator('#chart .palace').count(), 12);
  assert.match(await text(page, '#centerContent'), /时盘[\s\S]*公历 2026年3月15日[\s\S]*10:20 · 巳时[\s\S]*阳男/);
  assert.equal(await text(page, '#savedCount'), '·零');
  assert.equal(await page.getAttribute('.modes', 'aria-orientation'), 'vertical');
  assert.equal(await page.getAttribute('#saveCurrentChart', 'title'), '以此刻时间新增一张命盘');
  // The dial keeps the selection but clears a timing.
  await page.click('#chart .palace[data-palace="5"]');
  // The centre's rim against the lines is a stroke under the glyphs (over
  // them it would wipe the text out), and nothing on the board blurs a
  // shadow per glyph, which held each step in the desktop's webview.
  assert.deepEqual(await page.evaluate(() => {
    const name = getComputedStyle(document.querySelector('#centerContent h2'));
    return {
      rim: [name.webkitTextStrokeWidth !== '0px', name.paintOrder.split(' ')[0]],
      lines: document.querySelectorAll('.chart-lines line, .chart-lines polygon').length > 0,
      shadows: [...document.querySelectorAll('#chart *')].filter((e) => getComputedStyle(e).textShadow !== 'none').length,
    };
  }), { rim: [true, 'stroke'], lines: true, shadows: 0 });
  await page.click('#fortuneToggle');
  await page.click('#fortuneRows [data-fortune="decade"] [data-nav="1"]');
  assert.notEqual(await text(page, '#fortuneState'), '');
  const selected = await page.getAttribute('#chart .palace.is-selected', 'data-palace');
  await page.locator('#shiCells input').nth(3).press('ArrowUp');
  assert.match(await text(page, '#centerContent'), /11:20 · 午时/);
  assert.equal(await page.getAttribute('#chart .palace.is-selected', 'data-palace'), selected);
  assert.equal(await text(page, '#fortuneState'), '');
  await page.click('#modePan');
  assert.equal(await visible(page, '#panVoid'), true);
  assert.equal(await visible(page, '#chartSection'), false);
  assert.equal(await text(page, '#panVoid'), '尚未排盘。到「已存命盘」新增一张，再点「排盘」。');
  // Arrow keys on the tabs wrap around.
  await page.focus('#modePan');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modeShi');
  assert.equal(await page.evaluate(() => localStorage.getItem('ziwei.mode')), 'shi');
  const orientation = (o) => page.waitForFunction((v) => document.querySelector('.modes').getAttribute('aria-orientation') === v, o);
  await page.setViewportSize({ width: 1050, height: 900 });
  await orientation('horizontal');
  await page.setViewportSize({ width: 1051, height: 900 });
  await orientation('vertical');
  assert.deepEqual(errors, []);
  await context.close();
});

test('choosing a palace writes its marks into the palaces in place, and choosing it again puts them back', async () => {
  const { page, errors, context } = await open();
  const palaces = () => page.evaluate(() => {
    const shown = [...document.querySelectorAll('#chart .palace')];
    window.shownFirst ??= shown;
    return {
      html: shown.map((p) => p.outerHTML),
      kept: shown.every((p, i) => p === window.shownFirst[i]),
      selected: shown.filter((p) => p.classList.contains('is-selected')).map((p) => p.dataset.palace),
      pressed: shown.filter((p) => p.getAttribute('aria-pressed') === 'true').map((p) => p.dataset.palace),
      related: shown.filter((p) => p.classList.contains('is-related')).length,
      flights: [...document.querySelectorAll('#chart .flight-badge:not(.flight-badge--placeholder)')]
        .map((b) => [b.textContent, b.title, b.hasAttribute('aria-hidden')]),
      focused: document.activeElement?.dataset.palace,
    };
  });
  const first = await palaces();
  await page.click('#chart .palace[data-palace="5"]');
  const chosen = await palaces();
  assert.equal(chosen.kept, true);
  assert.deepEqual([chosen.selected, chosen.pressed, chosen.related, chosen.focused], [['5'], ['5'], 3, '5']);
  // The palace stem's four transformations land on the board, titled and read out.
  assert.equal(chosen.flights.length, 4);
  for (const [mark, title, hidden] of chosen.flights) {
    assert.match(mark, /^[飞自][禄权科忌]$/);
    assert.match(title, /^.干.+化[禄权科忌]/);
    assert.equal(hidden, false);
  }
  await page.click('#chart .palace[data-palace="5"]');
  const back = await palaces();
  assert.equal(back.kept, true);
  assert.deepEqual(back.html, first.html);
  assert.deepEqual(errors, []);
  await context.close();
});

test('marks written in place are shown in Traditional script', async () => {
  const { page, errors, context } = await open('ziwei.html', { storage: { 'shared.language.v1': 'zh-Hant' } });
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant' && !document.querySelector('#centerContent').textContent.includes('时盘'));
  await page.click('#chart .palace[data-palace="5"]');
  const flights = await page.evaluate(() => [...document.querySelectorAll('#chart .flight-badge:not(.flight-badge--placeholder)')]
    .map((b) => b.textContent + b.title).join(''));
  assert.ok(flights.length > 0);
  assert.doesNotMatch(flights, /[飞禄权离]/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('in Traditional a chart without a name reads 無名氏 on the side tab as in the centre; a name stays as typed', async () => {
  const unnamed = record({ id: 'r2', name: '' });
  const { page, errors, context } = await open('ziwei.html', {
    storage: {
      'shared.language.v1': 'zh-Hant',
      'ziwei.mode': 'pan',
      'ziwei.current': JSON.stringify(unnamed),
      'ziwei.charts.v1': JSON.stringify([record(), unnamed]),
    },
  });
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant' && document.querySelector('#modePan').textContent.startsWith('排盤'));
  const names = () => page.evaluate(() => ['#panName', '#centerName'].map((s) => document.querySelector(s).textContent));
  assert.deepEqual(await names(), ['無名氏', '無名氏']);
  const cast = async (i) => {
    await page.click('#modeMing');
    await page.locator('#savedList [data-action="cast"]').nth(i).click();
  };
  await cast(0);
  assert.deepEqual(await names(), ['张三', '张三']);
  await cast(1);
  assert.deepEqual(await names(), ['無名氏', '無名氏']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('add a chart in the form, cast it, step the hour, save, edit and delete', async () => {
  const { page, errors, context } = await open();
  await page.click('#modeMing');
  await page.click('#newSavedChart');
  assert.equal(await text(page, '#chartFormTitle'), '新增命盘');
  await page.fill('#savedName', '<b>李四</b>');
  const part = (p) => page.locator(`[data-birth-part="${p}"]`);
  for (const [p, v] of [['year', '1990'], ['month', '5'], ['day', '12'], ['hour', '8'], ['minute', '30']]) {
    await part(p).fill(v);
    await part(p).press('Tab');
  }
  assert.equal(await page.inputValue('#birthDate'), '1990-05-12');
  assert.equal(await text(page, '#formPreview'), '命宫 己丑 · 火六局 · 庚午年阳男');
  await part('minute').press('ArrowUp');
  assert.equal(await page.inputValue('#birthTime'), '08:31');
  await part('minute').press('ArrowDown');
  await saveForm(page);
  assert.equal(await visible(page, '#birthForm'), false);
  assert.equal(await text(page, '#savedCount'), '·壹');
  assert.equal(await page.locator('#savedList li').count(), 1);
  assert.match(await text(page, '#savedList li'), /<b>李四<\/b>[\s\S]*男 · 1990-05-12 08:30[\s\S]*闰月十五分界 · 子初换日/);

  await page.click('#savedList [data-action="cast"]');
  assert.equal(await page.getAttribute('#modePan', 'aria-selected'), 'true');
  assert.equal(await text(page, '#panName'), '<b>李四</b>');
  assert.equal(await page.locator('#panName b').count(), 0);
  assert.equal(await text(page, '#centerName'), '<b>李四</b>');
  assert.equal(await page.getAttribute('#saveCurrentChart', 'title'), '将当前时辰保存到原命盘');
  await page.screenshot({ path: `${SHOTS}ziwei-board.png`, fullPage: true });

  await page.click('#increaseShichen');
  assert.match(await text(page, '#centerContent'), /10:30 · 巳时/);
  assert.equal(await text(page, '#chartMessage'), '时辰已调整，点「保存」更新原命盘。');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ziwei.current'))).hour, 10);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ziwei.charts.v1')))[0].hour, 8);
  await page.click('#saveCurrentChart');
  await textIs(page, '#chartMessage', '命盘修改已保存。');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ziwei.charts.v1')))[0].hour, 10);

  // Reopen: the remembered tab and record.
  await page.reload();
  assert.equal(await page.getAttribute('#modePan', 'aria-selected'), 'true');
  assert.match(await text(page, '#centerContent'), /10:30 · 巳时/);

  // Edit with the rule "same", then delete.
  await page.click('#modeMing');
  await page.click('#savedList [data-action="edit"]');
  assert.match(await text(page, '#chartFormTitle'), /修改：<b>李四<\/b>/);
  await page.fill('#savedName', '王五');
  await page.click('#advanced summary');
  await page.selectOption('#leapRule', 'same');
  await saveForm(page);
  assert.match(await text(page, '#savedList li'), /王五[\s\S]*闰月全作本月/);
  await page.click('#savedList [data-action="edit"]');
  assert.equal(await page.evaluate(() => document.getElementById('advanced').open), true);
  await page.click('#cancelSavedEdit');

  // Deleted elsewhere: 保存 on the chart says so in the error style.
  await page.click('#modePan');
  await page.click('#decreaseShichen');
  await page.evaluate(() => localStorage.setItem('ziwei.charts.v1', '[]'));
  await page.click('#saveCurrentChart');
  await textIs(page, '#chartMessage', '原命盘已不存在，请从「已存命盘」重新选择。');
  assert.match(await page.getAttribute('#chartMessage', 'class'), /is-bad/);
  await page.click('#modeMing');
  await page.reload();
  await page.click('#modeMing');
  assert.equal(await text(page, '#savedCount'), '·零');
  assert.deepEqual(errors, []);
  await context.close();
});

test('delete from the list and the year edge of hour stepping', async () => {
  const storage = {
    'ziwei.charts.v1': JSON.stringify([record(), record({ id: 'r2', name: '末', year: 3000, month: 12, day: 31, hour: 22, minute: 0 })]),
    'ziwei.mode': 'ming',
  };
  const { page, errors, context } = await open('ziwei.html', { storage });
  assert.equal(await text(page, '#savedCount'), '·贰');
  await page.locator('#savedList li').nth(1).locator('[data-action="cast"]').click();
  await page.click('#increaseShichen');
  assert.equal(await text(page, '#chartMessage'), '已到可排年份边界（1–3000年）。');
  assert.match(await page.getAttribute('#chartMessage', 'class'), /is-bad/);
  await page.click('#modeMing');
  await page.locator('#savedList li').first().locator('[data-action="delete"]').click();
  await page.locator('#savedList [data-action="confirm"]').click();
  await textIs(page, '#savedMessage', '命盘已删除。');
  assert.equal(await text(page, '#savedCount'), '·壹');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ziwei.charts.v1'))).length, 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test('saved charts at the first and last hours of the range read and cast', async () => {
  const storage = {
    'ziwei.charts.v1': JSON.stringify([
      record({ id: 'last', name: '末', year: 3000, month: 12, day: 31, hour: 23, minute: 30 }),
      record({ id: 'first', name: '初', year: 1, month: 1, day: 1, hour: 0, minute: 0 }),
    ]),
    'ziwei.mode': 'ming',
  };
  const { page, errors, context } = await open('ziwei.html', { storage });
  assert.equal(await text(page, '#savedCount'), '·贰');
  const cases = [
    [0, /公历 3000年12月31日\s*23:30 · 子时\s*农历 3000年冬月十五/],
    [1, /公历（儒略） 1年1月1日\s*00:00 · 子时\s*农历（官历） 前1年冬月十八/],
  ];
  for (const [i, centre] of cases) {
    await page.click('#modeMing');
    await page.locator('#savedList li').nth(i).locator('[data-action="cast"]').click();
    assert.equal(await page.locator('#chart .palace').count(), 12);
    assert.match(await text(page, '#centerContent'), centre);
    assert.equal(await visible(page, '#chartMessage'), false);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the three dialogs: timing rows, taiji marks and intake', async () => {
  const { page, errors, context } = await open(LINK);
  // Timing: the decade of this year, then years and months across a decade's end.
  await page.click('#fortuneToggle');
  assert.equal(await page.getAttribute('#fortuneToggle', 'aria-expanded'), 'true');
  assert.equal(await text(page, '#decadeNote'), '火六局 · 6岁起限 · 顺行');
  const row = (kind) => page.locator(`#fortuneRows [data-fortune="${kind}"]`);
  await row('decade').locator('[data-nav="1"]').click();
  assert.match(await text(page, '#fortuneRows [data-fortune="decade"]'), /田宅[\s\S]*36–45岁 · 2025–2034/);
  assert.equal(await text(page, '#fortuneState'), '田宅限');
  await row('year').locator('[data-nav="-1"]').click();
  assert.match(await text(page, '#fortuneRows [data-fortune="year"]'), /2034/);
  await row('month').locator('[data-nav="-1"]').click();
  await row('month').locator('[data-nav="1"]').click();
  assert.match(await text(page, '#fortuneRows [data-fortune="year"]'), /2035/);
  assert.match(await text(page, '#fortuneRows [data-fortune="decade"]'), /官禄/);
  assert.match(await text(page, '#fortuneState'), /正月$/);
  assert.equal(await page.evaluate(() => document.activeElement.closest('.fortune-row')?.dataset.fortune), 'month');
  assert.equal(await page.locator('#chart .palace.is-selected').count(), 1);
  assert.equal(await page.locator('#chart .related-lines').count(), 1);
  // A click on the board leaves the dialog open.
  await page.click('#chart .palace[data-palace="3"]');
  assert.equal(await visible(page, '#fortunePanel'), true);
  await page.screenshot({ path: `${SHOTS}ziwei-fortune.png` });
  // The wheel over the year row steps it.
  await row('year').hover();
  await page.mouse.wheel(0, -40);
  assert.match(await text(page, '#fortuneRows [data-fortune="year"]'), /2036/);
  await page.click('#fortuneBack');
  assert.equal(await text(page, '#fortuneState'), '');
  assert.equal(await page.locator('#chart .palace.is-selected').count(), 0);
  // Escape with the focus inside closes it and focuses its toggle.
  await page.keyboard.press('Escape');
  assert.equal(await visible(page, '#fortunePanel'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fortuneToggle');

  // Taiji: a mark follows its palace.
  await page.click('#taijiToggle');
  assert.equal(await visible(page, '#taijiEmpty'), true);
  await page.click('#chart .palace[data-palace="11"]');
  assert.match(await text(page, '#taijiList li:nth-child(3)'), /夫妻宫之夫妻宫，为 /);
  await page.locator('#taijiList .taiji-pick').nth(4).click();
  const marked = await page.locator('#taijiList .taiji-pick').nth(4).getAttribute('data-taiji-mark');
  assert.match(await page.getAttribute(`#chart .palace[data-palace="${marked}"]`, 'class'), /is-taiji-mark/);
  await page.screenshot({ path: `${SHOTS}ziwei-taiji.png` });
  await page.click('#chart .palace[data-palace="2"]');
  assert.equal(await page.locator('#chart .is-taiji-mark').count(), 0);
  await page.click('#chart .palace[data-palace="11"]');
  assert.equal(await page.locator('#chart .is-taiji-mark').count(), 1);
  await page.locator('#taijiList .taiji-pick').nth(4).click();
  assert.equal(await page.locator('#chart .is-taiji-mark').count(), 0);
  await page.click('#chart .palace[data-palace="11"]');

  // Intake: the table from 命宫, a row selects, the palace again returns.
  await page.click('#intakeToggle');
  assert.equal(await visible(page, '#taijiPanel'), false);
  assert.equal(await page.locator('#intakeBody tbody tr').count(), 12);
  assert.match(await text(page, '#intakeBody tbody tr:first-child th'), /^命宫/);
  await page.click('#intakeBody tr[data-intake="9"]');
  assert.equal(await page.getAttribute('#chart .palace.is-selected', 'data-palace'), '9');
  assert.match(await text(page, '#intakeBody'), /^他宫飞入 \d/);
  await page.screenshot({ path: `${SHOTS}ziwei-intake.png` });
  await page.click('#chart .palace[data-palace="9"]');
  assert.equal(await page.locator('#intakeBody tbody tr').count(), 12);
  // A press outside closes the dialog.
  await page.mouse.click(5, 5);
  assert.equal(await visible(page, '#intakePanel'), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a deep link: shown, stepped, saved as new; a bad link is ignored', async () => {
  const { page, errors, context } = await open(LINK, { storage: { 'ziwei.mode': 'ming' } });
  assert.equal(await page.getAttribute('#modePan', 'aria-selected'), 'true');
  assert.equal(await text(page, '#chartMessage'), '来自链接的命盘，尚未保存；要留下请到「已存命盘」新增。');
  await page.click('#increaseShichen');
  assert.match(await text(page, '#centerContent'), /10:30/);
  assert.equal(await page.evaluate(() => localStorage.getItem('ziwei.current')), null);
  await page.click('#saveCurrentChart');
  assert.equal(await page.getAttribute('#modeMing', 'aria-selected'), 'true');
  assert.equal(await text(page, '#chartFormTitle'), '新增命盘');
  assert.equal(await page.inputValue('#birthTime'), '10:30');
  assert.equal(await page.evaluate(() => localStorage.getItem('ziwei.charts.v1')), null);
  await saveForm(page);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ziwei.charts.v1')))[0].hour, 10);
  assert.equal(await page.evaluate(() => localStorage.getItem('ziwei.mode')), 'ming');
  await page.click('#savedList [data-action="cast"]');
  assert.equal(await page.evaluate(() => location.search), '');
  await context.close();

  const bad = await open('ziwei.html?time=1990-05-12T08:30&sex=m&zi=%3Cb%3E', { storage: { 'ziwei.mode': 'pan' } });
  assert.equal(await visible(bad.page, '#panVoid'), true);
  assert.equal(await text(bad.page, '#chartMessage'), '');
  await bad.page.click('#modeShi');
  assert.equal(await bad.page.locator('#chart .palace').count(), 12);
  assert.deepEqual([...errors, ...bad.errors], []);
  await bad.context.close();
});

test('phone width: the board fits and the dialogs open by the toggles', async () => {
  const { page, errors, context } = await open(LINK, { viewport: { width: 390, height: 844 }, phone: true });
  assert.equal(await page.getAttribute('.modes', 'aria-orientation'), 'horizontal');
  await page.click('#chart .palace[data-palace="1"]');
  await page.screenshot({ path: `${SHOTS}ziwei-phone.png`, fullPage: true });
  await page.click('#fortuneToggle');
  const box = await page.locator('#fortunePanel').boundingBox();
  assert.ok(box.x + box.width <= 390 - 15, JSON.stringify(box));
  await page.screenshot({ path: `${SHOTS}ziwei-phone-fortune.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the timing arrows stay in one place click after click in the side column', async () => {
  const { page, errors, context } = await open(LINK, { viewport: { width: 1440, height: 960 } });
  await page.click('#fortuneToggle');
  const places = (kind) => page.evaluate((k) => [...document.querySelectorAll(`#fortuneRows [data-fortune="${k}"] .fortune-nav`)]
    .map((b) => b.getBoundingClientRect()).map((r) => [Math.round(r.x), Math.round(r.y)]), kind);
  for (const width of [1440, 1200]) {
    await page.setViewportSize({ width, height: 960 });
    if (await page.locator('#fortuneBack').isEnabled()) await page.click('#fortuneBack');
    for (const kind of ['year', 'month', 'decade']) {
      const seen = new Set();
      for (let i = 0; i < 12; i++) {
        const next = page.locator(`#fortuneRows [data-fortune="${kind}"] [data-nav="1"]`);
        if (await next.isDisabled()) break;
        await next.click();
        const [prev, after] = await places(kind);
        assert.equal(prev[1], after[1], `${width} ${kind}: ‹ and › on one line`);
        seen.add(JSON.stringify([prev, after]));
      }
      assert.equal(seen.size, 1, `${width} ${kind}: ${[...seen].join(' | ')}`);
    }
    await page.screenshot({ path: `${SHOTS}ziwei-fortune-${width}.png` });
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the new-chart form looks like the Four Pillars form', async () => {
  const looks = (page) => page.evaluate(() => {
    const style = (id) => getComputedStyle(document.getElementById(id));
    const save = style('saveChart');
    return { save: [save.color, save.borderColor, save.fontSize, save.fontFamily], name: style('savedName').width, add: style('newSavedChart').color };
  });
  const bazi = await open('bazi.html');
  const want = await looks(bazi.page);
  await bazi.context.close();
  const { page, errors, context } = await open();
  await page.click('#modeMing');
  await page.click('#newSavedChart');
  assert.deepEqual(await looks(page), want);
  await page.locator('#mingPane').screenshot({ path: `${SHOTS}ziwei-form.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('before the first chart is drawn no empty board frame shows', async () => {
  let release;
  const gate = new Promise((ok) => { release = ok; });
  const slow = await serveShellRules({ hold: { 'ziwei/app.js': gate } });
  const context = await suite.browser.newContext({ locale: 'zh-CN', viewport: { width: 1200, height: 900 }, timezoneId: 'Asia/Shanghai' });
  const frame = ['#saveCurrentChart', '#fortuneToggle', '#chartDetails h2 >> nth=0'];
  try {
    const page = await context.newPage();
    const loaded = page.goto(`${slow.url}ziwei.html`);
    // The page's own sheet is in once the stage is a grid; the script is still held.
    await page.waitForFunction(() => {
      const stage = document.getElementById('stage');
      return stage && getComputedStyle(stage).display === 'grid';
    }, null, { polling: 50 });
    for (const sel of frame) assert.equal(await visible(page, sel), false, sel);
    release();
    await loaded;
    await page.waitForSelector('#chart .palace');
    for (const sel of frame) assert.equal(await visible(page, sel), true, sel);
  } finally {
    release();
    await context.close();
    await slow.close();
  }
});
