// Every digit field that shows a value, under one rule: whatever it showed and
// wherever a click or a selection left the caret, a key or a paste makes it
// read the digits typed or pasted, in order, and the page charts what it reads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageSuite, serveShellRules } from './harness.js';
import { TYPING_PAUSE_MS } from '../../web/shared/dial.js';
import { allowClipboard, typingAct } from './typing.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const suite = pageSuite(serveShellRules);

const cell = (key) => `#shiCells .cell[data-key="${key}"] .cell__val`;
// The Zi Wei time chart's moment, as its centre shows it.
const centre = (i) => async (page) =>
  /(\d+)年(\d+)月(\d+)日 (\d+):(\d+)/.exec((await page.locator('#centerContent').innerText()).replace(/\s+/g, ' '))?.[i];
const daySolar = (i) => async (page) => /^(\d+)年(\d+)月/.exec(await page.locator('#daySolar').innerText())?.[i];

// Each field: its page, how to reach it, and the number the page charts for it
// (where the field itself is redrawn from the page's moment once left, that is
// the field). `away` is a place to click that does nothing of its own.
const PAGES = {
  ziwei: { path: 'ziwei.html', ready: '#chart .palace', away: 'h1' },
  ziweiForm: { path: 'ziwei.html', ready: '#chart .palace', away: '#chartFormTitle',
    before: async (page) => { await page.click('#modeMing'); await page.click('#newSavedChart'); } },
  almanac: { path: 'ganzhili.html', ready: '#grid', away: 'h1' },
  stars: { path: 'xuankong.html', ready: '#yearVal', away: 'h1' },
  plum: { path: 'meihua.html', ready: '#tabShi', away: 'h1', before: (page) => page.click('#tabShi') },
};
const FIELDS = {
  'Zi Wei dial 年': { on: 'ziwei', sel: cell('y'), charted: centre(1) },
  'Zi Wei dial 月': { on: 'ziwei', sel: cell('m'), charted: centre(2) },
  'Zi Wei dial 时': { on: 'ziwei', sel: cell('h'), charted: centre(4) },
  'Zi Wei form 年': { on: 'ziweiForm', sel: '[data-birth-part="year"]', enter: false,
    charted: async (page) => /^(\d+)-/.exec(await page.inputValue('#birthDate'))?.[1] },
  'almanac 年': { on: 'almanac', sel: '#yearVal', charted: daySolar(1) },
  'almanac 月': { on: 'almanac', sel: '#monthVal', charted: daySolar(2) },
  'flying stars 年': { on: 'stars', sel: '#yearVal',
    charted: async (page) => /^(\d+) 年/.exec(await page.locator('#shiLine').innerText())?.[1] },
  'plum blossom 年': { on: 'plum', sel: '#wY' },
  'plum blossom 时': { on: 'plum', sel: '#wH' },
};

async function open(where) {
  const on = PAGES[where];
  const opened = await openPage(suite, on.path, {
    contextOptions: { viewport: { width: 1200, height: 900 }, timezoneId: 'Asia/Shanghai' },
    seed: { 'shared.language.v1': 'zh-Hans' }, now: NOW, install: true, ready: on.ready,
  });
  await allowClipboard(opened.context);
  // The clock stands still but for the runs a path asks for: the plum-blossom
  // panel follows the present, and the dial hands typed cells on after a pause.
  await opened.page.clock.pauseAt(new Date(NOW.getTime() + 3600000));
  await on.before?.(opened.page);
  return opened;
}

// A path's acts on field `name`, then what it reads and what the page charts.
async function walk(opened, name, acts) {
  const field = FIELDS[name];
  const { page } = opened;
  const locate = (a) => (a === 'F' ? field.sel : a);
  for (const a of acts) {
    if (a.away) await page.click(PAGES[field.on].away);
    else await typingAct(page, a, locate);
  }
  // The pause after typing hands the dial's cells to its page.
  await page.clock.runFor(TYPING_PAUSE_MS * 2);
  const reads = await page.inputValue(field.sel);
  const charted = field.charted ? await field.charted(page) : reads;
  return { reads, charted };
}

// Runs each row on a page of its own and lists the rows whose field read
// other than meant, or whose page charted other than the field reads.
async function failures(rows) {
  const failed = [];
  for (const [name, acts, meant] of rows) {
    const opened = await open(FIELDS[name].on);
    const { reads, charted } = await walk(opened, name, acts);
    const what = `${name}: ${JSON.stringify(acts)}`;
    if (reads !== meant) failed.push(`${what}: reads ${reads}, meant ${meant}`);
    else if (Number(charted) !== Number(reads)) failed.push(`${what}: reads ${reads}, charted ${charted}`);
    assert.deepEqual(opened.errors, [], what);
    await opened.context.close();
  }
  return failed;
}

test('a paste gives a field its first group of digits, and a part selected is typed over in place', async () => {
  const selectLastTwo = [{ click: 'F' }, { press: 'End' }, { press: 'Shift+ArrowLeft' }, { press: 'Shift+ArrowLeft' }];
  const rows = [
    // [field, acts, what it reads]
    ['Zi Wei dial 年', [{ click: 'F' }, { paste: '999-01-01' }, { press: 'Tab' }], '999'],
    ['Zi Wei dial 月', [{ click: 'F' }, { paste: '7-8' }, { press: 'Tab' }], '07'],
    ['Zi Wei dial 时', [{ click: 'F' }, { paste: '1:30' }, { press: 'Tab' }], '01'],
    ['almanac 年', [{ click: 'F' }, { paste: '999-1' }, { press: 'Tab' }], '999'],
    ['flying stars 年', [{ click: 'F' }, { paste: '999-1' }, { press: 'Tab' }], '999'],
    ['plum blossom 时', [{ click: 'F' }, { paste: '1:30' }, { press: 'Tab' }], '01'],
    ['almanac 年', [...selectLastTwo, '19', { press: 'Tab' }], '2019'],
    ['flying stars 年', [...selectLastTwo, '19', { press: 'Tab' }], '2019'],
    ['plum blossom 年', [...selectLastTwo, '19', { press: 'Tab' }], '2019'],
  ];
  assert.deepEqual(await failures(rows), []);
});

// The walk: each field from each way a person leaves it (its value selected,
// a caret placed by a second click at either end or in the middle, its text
// cleared with Backspace), by each way of putting a number in (typed at once,
// typed slowly, pasted with separators), ended by Tab, Enter or a click
// elsewhere in turn.
const STATES = {
  selected: [{ click: 'F' }],
  'caret at the start': [{ click: 'F' }, { again: 'F', at: 'left' }],
  'caret in the middle': [{ click: 'F' }, { again: 'F', at: 'middle' }],
  'caret at the end': [{ click: 'F' }, { again: 'F', at: 'right' }],
  'cleared with Backspace': [{ click: 'F' }, { press: 'Backspace' }],
};
const NUMBERS = {
  年: { typed: '1987', pasted: '1987-05-06', reads: '1987' },
  月: { typed: '12', pasted: '12-08', reads: '12' },
  时: { typed: '12', pasted: '12:30', reads: '12' },
};

for (const name of Object.keys(FIELDS)) {
  test(`${name}: from every state a person leaves it in, the number put in is the number read and charted`, async () => {
    const n = NUMBERS[name.slice(-1)];
    const ends = FIELDS[name].enter === false ? [{ press: 'Tab' }, { away: true }] : [{ press: 'Tab' }, { press: 'Enter' }, { away: true }];
    const rows = [];
    for (const state of Object.values(STATES)) {
      for (const put of [n.typed, { slow: n.typed }, { paste: n.pasted }]) {
        rows.push([name, [...state, put, ends[rows.length % ends.length]], n.reads]);
      }
    }
    assert.deepEqual(await failures(rows), []);
  });
}
