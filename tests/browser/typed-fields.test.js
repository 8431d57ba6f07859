// The tools' own digit fields (the almanac's year and month, the flying stars'
// year, the plum-blossom time panel) walked along the ways people type into
// them: whatever a field showed and wherever a click left the caret, the
// digits typed or pasted become its text in order, and the page shows what
// the field reads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageSuite, serveShellRules } from './harness.js';
import { allowClipboard, typingAct as act } from './typing.js';

const NOW = new Date('2026-03-15T10:20:00+08:00');
const suite = pageSuite(serveShellRules);

async function open(path, ready) {
  const opened = await openPage(suite, path, {
    contextOptions: { viewport: { width: 1200, height: 900 }, timezoneId: 'Asia/Shanghai' },
    // The clock stands at NOW: the plum-blossom panel follows the present, and a
    // minute turning during a path would move the fields it reads.
    seed: { 'shared.language.v1': 'zh-Hans' }, now: NOW, ready,
  });
  await allowClipboard(opened.context);
  return opened;
}

const left = (sel) => ({ again: sel, at: 'left' });
const right = (sel) => ({ again: sel, at: 'right' });

// Each tool: its page, the fields it reads, what its chart shows for a reading,
// and its paths from the present (2026-03-15 10:20), each with what the fields
// read at its end.
const TOOLS = [
  {
    name: 'almanac', path: 'ganzhili.html', ready: '#grid', fields: ['#yearVal', '#monthVal'],
    // The chosen day keeps its day of the month.
    chart: (page) => page.locator('#daySolar').innerText(),
    meant: async (page, [y, m]) => new RegExp(`^${y}年${m}月15日`),
    paths: [
      { name: 'year 1, then a year over it', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, '1582'], reads: '1582 3' },
      { name: 'year 1 clicked twice, caret before it', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, left('#yearVal'), '1582'], reads: '1582 3' },
      { name: 'year 1 clicked twice, caret after it', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, right('#yearVal'), '1582'], reads: '1582 3' },
      { name: 'a full year clicked twice', acts: [{ click: '#yearVal' }, left('#yearVal'), '1987'], reads: '1987 3' },
      { name: 'a date pasted after year 1', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, right('#yearVal'), { paste: '1582-10-04' }], reads: '1582 3' },
      { name: 'Backspace, then a year', acts: [{ click: '#yearVal' }, { press: 'Backspace' }, '1987'], reads: '1987 3' },
      { name: 'month 1, then 12 over it', acts: [{ click: '#monthVal' }, '1', { press: 'Enter' }, { click: '#monthVal' }, '12'], reads: '2026 12' },
      { name: 'month 1 clicked twice, caret before it', acts: [{ click: '#monthVal' }, '1', { press: 'Enter' }, { click: '#monthVal' }, left('#monthVal'), '12'], reads: '2026 12' },
    ],
  },
  {
    name: 'flying stars', path: 'xuankong.html', ready: '#yearVal', fields: ['#yearVal'],
    chart: (page) => page.locator('#shiLine').innerText(),
    meant: async (page, [y]) => new RegExp(`^${y} 年属`),
    paths: [
      { name: 'year 1, then a year over it', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, '1582'], reads: '1582' },
      { name: 'year 1 clicked twice, caret before it', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, left('#yearVal'), '1582'], reads: '1582' },
      { name: 'year 1 clicked twice, caret after it', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, right('#yearVal'), '1582'], reads: '1582' },
      { name: 'a full year clicked twice', acts: [{ click: '#yearVal' }, right('#yearVal'), '1987'], reads: '1987' },
      { name: 'a date pasted after year 1', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, right('#yearVal'), { paste: '1582-10-04' }], reads: '1582' },
      { name: 'year 1 and a separator', acts: [{ click: '#yearVal' }, '0001', { click: '#yearVal' }, '1-', { press: 'Enter' }], reads: '1' },
    ],
  },
  {
    name: 'plum blossom time panel', path: 'meihua.html', ready: '#tabShi', fields: ['#wY', '#wM', '#wD', '#wH', '#wI'],
    before: (page) => page.click('#tabShi'),
    chart: (page) => page.locator('#whenLunar').innerHTML(),
    // The lunar line of the moment read, by the page's own modules.
    meant: (page, parts) => page.evaluate(async ([y, m, d, h, i]) => {
      const { clockOfCivil } = await import('/shared/calendar.js');
      const { shiQi } = await import('/meihua/meihua.js');
      const { lunarLine } = await import('/meihua/state.js');
      const at = clockOfCivil(+y, +m, +d, +h, +i);
      return lunarLine(shiQi(at), at);
    }, parts),
    paths: [
      { name: 'day 1, then 12 over it', acts: [{ click: '#wD' }, '1', { press: 'Tab' }, { click: '#wD' }, '12'], reads: '2026 3 12 10 20' },
      { name: 'day 1 clicked twice, caret before it', acts: [{ click: '#wD' }, '1', { press: 'Tab' }, { click: '#wD' }, left('#wD'), '12'], reads: '2026 3 12 10 20' },
      { name: 'month 1 clicked twice, caret after it', acts: [{ click: '#wM' }, '1', { press: 'Tab' }, { click: '#wM' }, right('#wM'), '12'], reads: '2026 12 15 10 20' },
      { name: 'a full year clicked twice', acts: [{ click: '#wY' }, left('#wY'), '1987'], reads: '1987 3 15 10 20' },
      { name: 'a date pasted over the year, caret after it', acts: [{ click: '#wY' }, right('#wY'), { paste: '1987-05-06' }], reads: '1987 3 15 10 20' },
      { name: 'the minute cleared with Backspace and typed', acts: [{ click: '#wI' }, { press: 'Backspace' }, '05'], reads: '2026 3 15 10 05' },
    ],
  },
];

for (const tool of TOOLS) {
  test(`${tool.name}: each typed path ends on what was typed, and the page shows it`, async () => {
    const failed = [];
    for (const path of tool.paths) {
      const { page, errors, context } = await open(tool.path, tool.ready);
      await tool.before?.(page);
      for (const a of path.acts) await act(page, a);
      const parts = await Promise.all(tool.fields.map((f) => page.inputValue(f)));
      const reads = parts.join(' ');
      const chart = await tool.chart(page);
      const meant = await tool.meant(page, parts);
      const shows = meant instanceof RegExp ? meant.test(chart) : chart === meant;
      if (reads !== path.reads || !shows) failed.push(`${path.name}: reads ${reads}, shows ${chart}; meant ${path.reads}`);
      assert.deepEqual(errors, [], path.name);
      await context.close();
    }
    assert.deepEqual(failed, []);
  });
}
