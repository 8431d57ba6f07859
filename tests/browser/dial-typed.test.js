// The dial on the charting pages, walked along the ways people type into it:
// whatever a cell showed (a one-digit year, a prefix of the new text), however
// it was reached, the digits typed become its text in order, and the moment the
// dial reads is the moment the page charts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageSuite, serveShellRules } from './harness.js';
import { TYPING_PAUSE_MS } from '../../web/shared/dial.js';
import { allowClipboard, typingAct } from './typing.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const suite = pageSuite(serveShellRules);

async function open(path, ready) {
  const opened = await openPage(suite, path, {
    contextOptions: { viewport: { width: 1200, height: 900 }, timezoneId: 'Asia/Shanghai' },
    seed: { 'shared.language.v1': 'zh-Hans' }, now: NOW, install: true, ready,
  });
  await allowClipboard(opened.context);
  await opened.page.clock.pauseAt(new Date(NOW.getTime() + 3600000));
  return opened;
}

const cellVal = (host, key) => `${host} .cell[data-key="${key}"] .cell__val`;
const shown = (page, host) => page.$$eval(`${host} .cell__val`, (els) => els.map((e) => e.value).join(' '));

// A path's fields are the dial's cells by key ('y', 'm', …).
const act = (page, host, a) => typingAct(page, a, (key) => cellVal(host, key));

// Year 1, 2, 12 or 123 on the dial, reached by typing a whole moment.
const fromYear = (y) => [{ click: 'y' }, `${String(y).padStart(4, '0')}01011200`];

// Each path from the present (11:20 on the test's clock), and what the dial reads at its end.
const PATHS = [
  { name: 'a whole moment over year 1', acts: [...fromYear(1), { click: 'y' }, '158210041200'], reads: '1582 10 04 12 00' },
  { name: 'a whole moment over year 2', acts: [...fromYear(2), { click: 'y' }, '202402041627'], reads: '2024 02 04 16 27' },
  { name: 'over year 12, a prefix of the typed year', acts: [...fromYear(12), { click: 'y' }, '123405060708'], reads: '1234 05 06 07 08' },
  { name: 'over year 123, a prefix of the typed year', acts: [...fromYear(123), { click: 'y' }, '1230'], reads: '1230 01 01 12 00' },
  { name: 'year 0000 lands on year 1', acts: [{ click: 'y' }, '0000'], reads: '1 03 15 11 20' },
  { name: 'a year alone over year 1', acts: [...fromYear(1), { click: 'y' }, '1987'], reads: '1987 01 01 12 00' },
  { name: 'year 1 typed as 1 and separators', acts: [...fromYear(1), { click: 'y' }, '1-2-3 4:05'], reads: '1 02 03 04 05' },
  { name: 'year 1 with separators after a longer year', acts: [...fromYear(1), { click: 'y' }, '1582/10/4 12:00'], reads: '1582 10 04 12 00' },
  { name: 'the focused year 1 clicked again, caret before it', acts: [...fromYear(1), { click: 'y' }, { again: 'y', at: 'left' }, '1582'], reads: '1582 01 01 12 00' },
  { name: 'the focused year 1 clicked again, caret after it', acts: [...fromYear(1), { click: 'y' }, { again: 'y', at: 'right' }, '1582'], reads: '1582 01 01 12 00' },
  { name: 'a cell clicked twice, caret before a full year', acts: [{ click: 'y' }, { again: 'y', at: 'left' }, '1987'], reads: '1987 03 15 11 20' },
  { name: 'Backspace over year 1, then a year', acts: [...fromYear(1), { click: 'y' }, { press: 'Backspace' }, '1582'], reads: '1582 01 01 12 00' },
  { name: 'digits taken back with Backspace', acts: [...fromYear(1), { click: 'y' }, '19', { press: 'Backspace' }, { press: 'Backspace' }, '1582'], reads: '1582 01 01 12 00' },
  { name: 'typing on after the dial moved on by itself', acts: [...fromYear(1), { click: 'y' }, '1', { press: 'Tab' }, '11110930'], reads: '1 11 11 09 30' },
  { name: 'the minute typed again after the whole moment', acts: [{ click: 'y' }, '199005171430', '45'], reads: '1990 05 17 14 45' },
  { name: 'a whole moment pasted over year 1 fills its year', acts: [...fromYear(1), { click: 'y' }, { paste: '1582-10-04 12:00' }], reads: '1582 01 01 12 00' },
  { name: 'digits pasted over year 1 fill its year', acts: [...fromYear(1), { click: 'y' }, { paste: '202402041627' }], reads: '2024 01 01 12 00' },
  { name: 'a year pasted with the caret after year 1', acts: [...fromYear(1), { click: 'y' }, { again: 'y', at: 'right' }, { paste: '1582' }], reads: '1582 01 01 12 00' },
  { name: 'a month pasted, then the rest typed', acts: [...fromYear(1), { click: 'm' }, { paste: '10' }, '041200'], reads: '1 10 04 12 00' },
];

// The four pillars of a moment the dial reads, by the page's own engine in the page's zone.
const pillarsOf = (page, reads) => page.evaluate(async (text) => {
  const [y, m, d, h, n] = text.split(' ').map(Number);
  const { clockOfCivil } = await import('/shared/calendar.js');
  const { paipan, localTzOf } = await import('/bazi/bazi.js');
  const when = clockOfCivil(y, m, d, h, n);
  return paipan(when, 1, localTzOf(when)).pillars.map((p) => p.gan + p.zhi).join(' ');
}, reads);

test('four pillars: each typed path ends on the moment meant, and the chart is that moment', async () => {
  const { page, errors } = await open('bazi.html', '#grid .zi');
  const failed = [];
  for (const path of PATHS) {
    await page.click('#nowBtn');
    await page.clock.runFor(TYPING_PAUSE_MS * 2);
    for (const a of path.acts) await act(page, '#cells', a);
    // The typing pause hands what the cells hold to the page.
    await page.clock.runFor(TYPING_PAUSE_MS * 2);
    const reads = await shown(page, '#cells');
    const chart = await page.locator('#crownBazi').innerText();
    const meant = await pillarsOf(page, path.reads);
    if (reads !== path.reads || chart !== meant) failed.push(`${path.name}: reads ${reads}, charts ${chart}; meant ${path.reads}, ${meant}`);
  }
  assert.deepEqual(failed, []);
  // The moment the fault turned into 3000-01-31 20:00, on the pillars of its own.
  assert.equal(await pillarsOf(page, '1582 10 04 12 00'), '壬午 庚戌 癸酉 戊午');
  assert.deepEqual(errors, []);
});

// The same fault on the other pages of the dial: the year 1 typed over, read
// on each page's own chart.
const PAGES = [
  { name: 'Zi Wei', path: 'ziwei.html', ready: '#chart .palace', host: '#shiCells', now: '#shiNow',
    chart: async (page) => (await page.locator('#centerContent').innerText()).replace(/\s+/g, ' '), meant: /1582年10月4日 12:00/ },
  { name: 'Qi Men', path: 'qimen.html', ready: '#pan .gong', host: '#when', now: '#now',
    chart: (page) => page.locator('#ju').innerText(), meant: /时柱戊午 · 癸酉日/ },
];

for (const c of PAGES) {
  test(`${c.name}: a moment typed over year 1 is the moment charted`, async () => {
    const { page, errors } = await open(c.path, c.ready);
    for (const a of [...fromYear(1), { click: 'y' }, '158210041200']) await act(page, c.host, a);
    await page.clock.runFor(TYPING_PAUSE_MS * 2);
    assert.equal(await shown(page, c.host), '1582 10 04 12 00');
    assert.match(await c.chart(page), c.meant);
    assert.deepEqual(errors, []);
  });
}
