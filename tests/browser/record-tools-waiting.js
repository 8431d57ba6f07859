// The five tools that keep records, as page tests of saves that wait meet
// them: another tab of the context holds the pages' write turn, so that a
// save waits for as long as the test needs.
import { openPage, pageSuite, serveShellRules } from './harness.js';

export const suite = pageSuite(serveShellRules);

// The panel of saved charts of the four pillars and of Zi Wei.
const panelSave = (name) => {
  document.getElementById('savedName').value = name;
  document.getElementById('saveChart').click();
};
// The form of saved charts opened on a new chart.
const panelForm = (page) => page.evaluate(() => document.getElementById('newSavedChart').click());

// Each tool: its page, the store and the field that names a record, how its
// form is opened on something to save, how a save is pressed, and what tells
// that a save was made (a message, or the saved case shown on the plate).
export const TOOLS = [
  {
    tool: 'the four pillars', path: 'bazi.html', ready: '#grid .zi', key: 'bazi.charts.v1', field: 'name',
    open: panelForm, press: panelSave, told: { at: '#savedMessage', say: '命盘已保存。' },
  },
  {
    tool: 'Zi Wei', path: 'ziwei.html', ready: '#chart .palace', key: 'ziwei.charts.v1', field: 'name',
    open: async (page) => {
      await page.click('#modeMing');
      await panelForm(page);
    },
    press: panelSave, told: { at: '#savedMessage', say: '命盘已保存。' },
  },
  {
    tool: 'six lines', path: 'liuyao.html', ready: '#manualLines .manual-row', key: 'liuyao.records.v1', field: 'question',
    open: async (page) => {
      await page.evaluate(() => [7, 8, 9, 6, 6, 7].forEach((v, i) => document.getElementById(`choice${i}-${v}`).click()));
      await page.waitForFunction(() => !document.getElementById('saveOpen').hidden);
      await page.evaluate(() => document.getElementById('saveOpen').click());
    },
    press: (name) => {
      document.getElementById('saveQuestion').value = name;
      document.getElementById('save').click();
    },
    told: { at: '#chartMessage', say: '卦例已保存。' },
  },
  {
    tool: 'Da Liu Ren', path: 'liuren.html', ready: '#earth .palace', key: 'liuren.records.v1', field: 'question',
    open: async () => {},
    press: (name) => {
      document.getElementById('question').value = name;
      document.getElementById('save').click();
    },
    told: { at: '#saveMessage', say: '课式已保存。' },
  },
  {
    tool: 'plum blossom', path: 'meihua.html', ready: '#tilesUpper .tile', key: 'meihua.cases.v1', field: 'name',
    open: async (page) => {
      await page.evaluate(() => {
        document.getElementById('tabXiang').click();
        document.querySelector('#tilesUpper .tile[data-id="qian"]').click();
        document.querySelector('#tilesLower .tile[data-id="kun"]').click();
      });
      await page.waitForFunction(() => !document.getElementById('caseSave').hidden);
      await page.evaluate(() => document.getElementById('caseSave').click());
    },
    press: (name) => {
      document.getElementById('caseName').value = name;
      document.querySelector('#caseDialog .case-form__ok').click();
    },
    // The journal says nothing: a save shows its case on the plate, marked in the list.
    told: { at: '#cases', shown: '#cases .is-current .case__name' },
  },
];

// Holds the pages' write turn from `page` until its `window.testLetGo()`: a
// read-write transaction over the turns' count, kept open by one look after another.
const holdTurns = (page) => page.evaluate(() => new Promise((held, failed) => {
  const req = indexedDB.open('vesmire-writes', 1);
  req.onupgradeneeded = () => req.result.createObjectStore('count');
  req.onerror = () => failed(String(req.error));
  req.onsuccess = () => {
    const counts = req.result.transaction('count', 'readwrite').objectStore('count');
    let holding = true;
    window.testLetGo = () => { holding = false; };
    const look = () => {
      counts.get('writes').onsuccess = () => {
        held();
        if (holding) look();
      };
    };
    look();
  };
}));

// How many records of the store `key` in this tab's copy are named `name`.
export const named = (page, { key, field }, name) => page.evaluate(([k, f, n]) => {
  const list = JSON.parse(localStorage.getItem(k) ?? '[]');
  return list.filter((r) => r?.[f] === n).length;
}, [key, field, name]);

// A tool's page in a fresh context, and a tab beside it that holds the write turn.
export async function holdingContext(t) {
  const { page: holder, context } = await openPage(suite, t.path, { ready: t.ready, attached: true });
  await holdTurns(holder);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(suite.url + t.path);
  await page.waitForSelector(t.ready, { state: 'attached' });
  return { holder, page, context };
}

