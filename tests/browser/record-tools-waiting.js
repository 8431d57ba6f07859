// The five tools that keep records, as page tests of saves that wait meet
// them: another tab of the context holds the pages' write turn, so that a
// save waits for as long as the test needs.
import { openPage, pageSuite, serveShellRules } from './harness.js';

export const suite = pageSuite(serveShellRules);

// The form of saved charts of the four pillars and of Zi Wei opened on a new chart.
const panelForm = (page) => page.evaluate(() => document.getElementById('newSavedChart').click());
// Casts with `cast` in the page, then opens the save form once its `button` shows.
const castThenOpen = (cast, button) => async (page) => {
  await page.evaluate(cast);
  await page.waitForFunction((b) => !document.querySelector(b).hidden, button);
  await page.evaluate((b) => document.querySelector(b).click(), button);
};

// Each tool: its page, the store and the field that names a record, how its
// form is opened on something to save, the form's name field and save
// button, and what tells that a save was made (a message, or the saved case
// shown on the plate).
export const TOOLS = [
  {
    tool: 'the four pillars', path: 'bazi.html', ready: '#grid .zi', key: 'bazi.charts.v1', field: 'name',
    open: panelForm, name: '#savedName', save: '#saveChart', told: { at: '#savedMessage', say: '命盘已保存。' },
  },
  {
    tool: 'Zi Wei', path: 'ziwei.html', ready: '#chart .palace', key: 'ziwei.charts.v1', field: 'name',
    open: async (page) => {
      await page.click('#modeMing');
      await panelForm(page);
    },
    name: '#savedName', save: '#saveChart', told: { at: '#savedMessage', say: '命盘已保存。' },
  },
  {
    tool: 'six lines', path: 'liuyao.html', ready: '#manualLines .manual-row', key: 'liuyao.records.v1', field: 'question',
    open: castThenOpen(() => [7, 8, 9, 6, 6, 7].forEach((v, i) => document.getElementById(`choice${i}-${v}`).click()), '#saveOpen'),
    name: '#saveQuestion', save: '#save', told: { at: '#chartMessage', say: '卦例已保存。' },
  },
  {
    tool: 'Da Liu Ren', path: 'liuren.html', ready: '#earth .palace', key: 'liuren.records.v1', field: 'question',
    open: async () => {},
    name: '#question', save: '#save', told: { at: '#saveMessage', say: '课式已保存。' },
  },
  {
    tool: 'plum blossom', path: 'meihua.html', ready: '#tilesUpper .tile', key: 'meihua.cases.v1', field: 'name',
    open: castThenOpen(() => {
      document.getElementById('tabXiang').click();
      document.querySelector('#tilesUpper .tile[data-id="qian"]').click();
      document.querySelector('#tilesLower .tile[data-id="kun"]').click();
    }, '#caseSave'),
    name: '#caseName', save: '#caseDialog .case-form__ok',
    // The journal says nothing: a save shows its case on the plate, marked in the list.
    told: { at: '#cases', shown: '#cases .is-current .case__name' },
  },
];

/** Types `name` into the open form of the tool `t` and presses its save button. */
export const pressSave = (page, t, name) => page.evaluate(([field, button, n]) => {
  document.querySelector(field).value = n;
  document.querySelector(button).click();
}, [t.name, t.save, name]);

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
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(suite.url + t.path);
  await page.waitForSelector(t.ready, { state: 'attached' });
  // The page's turns go through the database before it is held: a turn whose
  // open had not answered yet would run at once. One that did counts a write.
  await page.evaluate(async () => {
    const { inTurn, WRITES_KEY } = await import('./shared/write-turns.js');
    const count = () => Number(localStorage.getItem(WRITES_KEY) ?? 0);
    for (;;) {
      const before = count();
      await inTurn(window, localStorage, () => null);
      if (count() > before) return;
      await new Promise((ok) => { setTimeout(ok, 25); });
    }
  });
  await holdTurns(holder);
  return { holder, page, context };
}

