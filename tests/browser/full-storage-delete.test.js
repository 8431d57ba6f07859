// A deletion in each tool's saved records works when the storage is full, as
// a person would try once a save says so: the shorter list goes in first and
// frees room for the deletion's note. A save there still fails, saying why.
// The storage is filled for real, to the engine's own quota, so that a write
// that shrinks a value passes and one that grows it or adds a key does not.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageSuite } from './harness.js';

const suite = pageSuite();
const NOW = new Date('2026-10-29T15:20:00+08:00');
const FULL = '保存失败：本机存储已满，未写入。请删去一些不用的存档后重试。';

// Fills the origin's local storage until it takes not one more character:
// keys of halving sizes, then the last one grown a character at a time.
const fillStorage = (page) => page.evaluate(() => {
  let keys = 0;
  for (let n = 1 << 22; n >= 1;) {
    try {
      localStorage.setItem(`test.fill.${keys}`, 'x'.repeat(n));
      keys += 1;
    } catch {
      n >>= 1;
    }
  }
  const last = `test.fill.${keys - 1}`;
  for (;;) {
    try {
      localStorage.setItem(last, `${localStorage.getItem(last)}x`);
    } catch {
      return;
    }
  }
});

// Each tool: its page and store, two records of it (the first is deleted),
// what shows its list, its record's delete and confirm buttons, where it
// answers a deletion (and what it says when one is through), a save, where
// it answers that, and what closes the form a failed save leaves open.
const TOOLS = [
  {
    name: 'the Four Pillars panel',
    path: 'bazi.html', ready: '#grid .zi', key: 'bazi.charts.v1',
    records: [
      { id: 'b1', name: '阿甲', sex: 1, type: 'birth', year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 },
      { id: 'b2', name: '阿乙', sex: 0, type: 'pillars', pillars: ['庚午', '辛巳', '丁丑', '甲辰'] },
    ],
    show: '#modeMing',
    act: (action, id) => `#savedList button[data-action="${action}"][data-id="${id}"]`,
    said: '#savedMessage', deleted: '命盘已删除。',
    save: async (page) => {
      await page.click('#newSavedChart');
      await page.fill('#savedName', '阿丙');
      await page.click('#saveChart');
    },
    saveSaid: '#savedMessage',
  },
  {
    name: 'the Zi Wei panel',
    path: 'ziwei.html', ready: '#savedList .saved-item', key: 'ziwei.charts.v1', extra: { 'ziwei.mode': 'ming' },
    records: [
      { id: 'z1', name: '张三', year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next' },
      { id: 'z2', name: '李四', year: 1985, month: 1, day: 3, hour: 22, minute: 0, gender: '女', leapRule: 'same', ziRule: 'same' },
    ],
    show: null,
    act: (action, id) => `#savedList button[data-action="${action}"][data-id="${id}"]`,
    said: '#savedMessage', deleted: '命盘已删除。',
    save: async (page) => {
      await page.click('#newSavedChart');
      await page.fill('#savedName', '王五');
      await page.click('#saveChart');
    },
    saveSaid: '#savedMessage',
  },
  {
    name: 'the six-line cases',
    path: 'liuyao.html', ready: '#manualLines .manual-row', key: 'liuyao.records.v1',
    records: [
      { id: 'y1', time: '2026-10-29T15:20', values: [7, 8, 9, 6, 6, 7], question: '问财', note: '', use: '', method: '手工录爻' },
      { id: 'y2', time: '2026-10-28T09:00', values: [7, 7, 7, 7, 7, 7], question: '问行', note: '', use: '', method: '手工录爻' },
    ],
    show: '#recordsTab',
    act: (action, id) => `#records li[data-id="${id}"] button[data-act="${action}"]`,
    said: '#recordMessage', deleted: '卦例已删除。',
    save: async (page) => {
      await page.click('#manualTab');
      for (let i = 0; i < 6; i++) await page.click(`label:has(#choice${i}-7)`);
      await page.click('#saveOpen');
      await page.fill('#saveQuestion', '问事');
      await page.click('#save');
    },
    saveSaid: '#saveError', close: '#saveCancel',
  },
  {
    name: 'the Da Liu Ren archive',
    path: 'liuren.html', ready: '#earth .palace', key: 'liuren.records.v1',
    records: [
      { id: 'r1', clock: [2026, 10, 29, 15, 20], tzMin: 480, opts: { month: null, hour: null, gui: 'auto', shehai: 'depth' }, question: '旧事', note: '' },
      { id: 'r2', clock: [2026, 10, 28, 9, 0], tzMin: 480, opts: { month: null, hour: null, gui: 'auto', shehai: 'depth' }, question: '二', note: '' },
    ],
    show: '#recordsTab',
    act: (action, id) => `#records button[data-action="${action}"][data-id="${id}"]`,
    // A deletion through says nothing: the row goes.
    said: '#recordMessage', deleted: '',
    save: async (page) => {
      await page.click('#chartTab');
      await page.fill('#question', '新事');
      await page.click('#save');
    },
    saveSaid: '#saveMessage',
  },
  {
    name: 'the plum-blossom journal',
    path: 'meihua.html', ready: '#tilesUpper .tile', key: 'meihua.cases.v1',
    records: [
      { id: 'c1', name: '问行', event: '出门', time: [2026, 10, 1, 9, 0], mode: 'xiang', chart: { upper: 'qian', lower: 'xun', clock: [2026, 9, 1, 9, 0, 0, 0] } },
      { id: 'c2', name: '问财', event: '', time: [2026, 10, 2, 9, 0], mode: 'xiang', chart: { upper: 'kan', lower: 'li', clock: [2026, 9, 2, 9, 0, 0, 0] } },
    ],
    show: '#tabLi',
    act: (action, id) => `.case-item [data-action="${action}"][data-id="${id}"]`,
    // A deletion through says nothing: the row goes.
    said: '#caseMsg', deleted: '',
    save: async (page) => {
      await page.click('#tabXiang');
      await page.fill('#guaInput', '坤坤');
      await page.waitForFunction(() => document.querySelector('#plate .hex__name')?.textContent === '坤为地');
      await page.click('#caseSave');
      await page.click('.case-form__ok');
    },
    saveSaid: '#caseFormError', close: '#caseCancel',
  },
];

const storedIds = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? '[]').map((r) => r.id), key);
const said = (page, selector) => page.locator(selector).innerText();

for (const tool of TOOLS) {
  test(`a deletion in ${tool.name} works at a full storage, where a save still fails`, async () => {
    const [gone, kept] = tool.records.map((r) => r.id);
    const { page, errors } = await openPage(suite, tool.path, {
      contextOptions: { timezoneId: 'Asia/Shanghai' },
      seed: { [tool.key]: JSON.stringify(tool.records), ...tool.extra },
      now: NOW, acceptDialogs: true, ready: tool.ready, attached: true,
    });
    await fillStorage(page);

    if (tool.show) await page.click(tool.show);
    await tool.save(page);
    await page.waitForFunction((sel) => document.querySelector(sel)?.innerText, tool.saveSaid);
    assert.equal(await said(page, tool.saveSaid), FULL);
    assert.deepEqual(await storedIds(page, tool.key), [gone, kept]);
    if (tool.close) await page.click(tool.close);

    if (tool.show) await page.click(tool.show);
    await page.click(tool.act('delete', gone));
    await page.click(tool.act('confirm', gone));
    // Through once the row is gone, or the page said the deletion failed (and
    // kept the row). Where the save's failure still stands there, it says so
    // until the deletion is through: only a deletion's own failure counts.
    await page.waitForFunction(([row, sel]) => !document.querySelector(row) || /删除失败/.test(document.querySelector(sel)?.innerText ?? ''),
      [tool.act('confirm', gone), tool.said]);
    assert.equal(await said(page, tool.said), tool.deleted);
    assert.equal(await page.locator(`${tool.act('delete', gone)}, ${tool.act('confirm', gone)}`).count(), 0);
    assert.deepEqual(await storedIds(page, tool.key), [kept]);
    // Noted, so that the sync sends the deletion.
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), `sync.gone.v1.${tool.key}/${gone}`), '1');

    await page.reload();
    await page.waitForSelector(tool.ready, { state: 'attached' });
    if (tool.show) await page.click(tool.show);
    await page.waitForSelector(tool.act('delete', kept));
    assert.equal(await page.locator(tool.act('delete', gone)).count(), 0);
    assert.deepEqual(await storedIds(page, tool.key), [kept]);
    assert.deepEqual(errors, []);
  });
}
