// The saved-charts panel on a small fixture page with a store of its own,
// served with the real shared modules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { fillStorageFor, launchBrowser, serveFixture } from './harness.js';

const FIXTURE = fileURLToPath(new URL('../fixtures/saved-charts/', import.meta.url));
const KEY = 'fixture.charts.v1';
const WRITE_FAILED = '保存失败，浏览器无法写入本地数据。原记录未改动，请允许站点存储后重试。';
const DELETE_FAILED = '删除失败，浏览器无法写入本地数据。原记录未改动，请允许站点存储后重试。';

let server;
let browser;

before(async () => {
  server = await serveFixture(FIXTURE, 'saved-charts-web-');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const A = { id: 'a', name: '张三', year: 1990 };
const B = { id: 'b', name: '', year: 1985 };
const C = { id: 'c', name: '<b>李四</b>', year: 2001 };

// A fresh context whose store holds `stored` (a list, or raw text) when the page loads.
async function open(stored = []) {
  const context = await browser.newContext({ locale: 'zh-CN', timezoneId: 'Asia/Shanghai' });
  const text = typeof stored === 'string' ? stored : JSON.stringify(stored);
  await context.addInitScript(([key, value]) => {
    if (!localStorage.getItem('fixture.seeded')) {
      localStorage.setItem('fixture.seeded', '1');
      localStorage.setItem(key, value);
    }
  }, [KEY, text]);
  const page = await openIn(context);
  return { context, page, close: () => context.close() };
}

async function openIn(context) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(server.url + 'page.html');
  await page.waitForFunction(() => window.ready);
  return page;
}

const stored = (page) => page.evaluate((key) => localStorage.getItem(key), KEY);
const ids = (page) => page.$$eval('#savedList .saved-item', (els) => els.map((e) => e.querySelector('button').dataset.id));
const message = (page) =>
  page.$eval('#savedMessage', (e) => (e.hidden ? null : { text: e.textContent, bad: e.classList.contains('is-bad') }));
const title = (page) => page.$eval('#chartFormTitle', (e) => e.textContent);
const focused = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    return a.id || `${a.dataset.action}:${a.dataset.id}`;
  });
const act = (page, action, id) => page.click(`#savedList button[data-action="${action}"][data-id="${id}"]`);
// Fills the form and saves it; resolves once the save is through.
const typeForm = async (page, name, year) => {
  await page.fill('#savedName', name);
  await page.fill('#savedYear', String(year));
  await page.click('#saveChart');
  await page.evaluate(() => window.committed);
};
// Confirms the deletion of `id`; resolves once the panel says `said`.
const confirmDeletion = async (page, id, said) => {
  await act(page, 'confirm', id);
  await page.waitForFunction((text) => {
    const m = document.getElementById('savedMessage');
    return !m.hidden && m.textContent === text;
  }, said);
};

test('cards: names as text, the placeholder, the actions and their labels', async () => {
  const { page, close } = await open([A, B, C]);
  const cards = await page.$$eval('#savedList .saved-item', (els) => els.map((li) => ({
    cls: li.className,
    strong: li.querySelector('.saved-info strong').textContent,
    markup: li.querySelector('.saved-info strong').children.length,
    translate: li.querySelector('.saved-info strong').getAttribute('translate'),
    detail: li.querySelector('.saved-info span').textContent,
    note: li.querySelector('.saved-info small').textContent,
    buttons: [...li.querySelectorAll('.saved-actions button')].map((b) =>
      [b.className, b.dataset.action, b.dataset.id, b.textContent, b.getAttribute('aria-label')]),
  })));
  assert.deepEqual(cards[0], {
    cls: 'saved-item', strong: '张三', markup: 0, translate: 'no', detail: '1990 年', note: '第 a 号',
    buttons: [
      ['ghost saved-cast', 'cast', 'a', '排盘', '排盘 张三 第 a 号'],
      ['ghost', 'edit', 'a', '修改', '修改 张三 第 a 号'],
      ['ghost', 'delete', 'a', '删除', '删除 张三 第 a 号'],
    ],
  });
  assert.deepEqual([cards[1].strong, cards[1].translate, cards[1].buttons[0][4]], ['无名氏', null, '排盘 无名氏 第 b 号']);
  assert.deepEqual([cards[2].strong, cards[2].markup], ['<b>李四</b>', 0]);
  const chrome = await page.evaluate(() => ({
    count: document.getElementById('savedCount').textContent,
    empty: document.getElementById('savedEmpty').hidden,
    add: document.getElementById('newSavedChart').textContent,
    save: document.getElementById('saveChart').textContent,
  }));
  assert.deepEqual(chrome, { count: '3 张', empty: true, add: '＋ 新增命盘', save: '确认保存' });
  assert.equal(await title(page), '新增命盘');
  assert.equal(await message(page), null);
  assert.deepEqual(page.errors, []);
  await close();

  const { page: bare, close: closeBare } = await open([]);
  assert.equal(await bare.$eval('#savedEmpty', (e) => e.hidden), false);
  assert.equal(await bare.$eval('#savedCount', (e) => e.textContent), '0 张');
  assert.equal(await bare.$eval('#savedList', (e) => getComputedStyle(e).display), 'none');
  await closeBare();
});

test('adding: a new record goes on top; the same chart is not stored twice', async () => {
  const { page, close } = await open([A]);
  await page.click('#newSavedChart');
  assert.deepEqual(await page.evaluate(() => window.log), [['new']]);
  await typeForm(page, '王五', 2010);
  assert.deepEqual(await message(page), { text: '命盘已保存。', bad: false });
  const list = JSON.parse(await stored(page));
  assert.deepEqual(list.map((r) => r.name), ['王五', '张三']);
  assert.match(list[0].id, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
  assert.deepEqual(await ids(page), [list[0].id, 'a']);
  assert.equal(await page.evaluate(() => window.savedEvents), 1);

  await typeForm(page, '张三', 1990);
  assert.deepEqual(await message(page), { text: '这条命盘已经保存。', bad: false });
  assert.equal(await page.evaluate(() => window.lastCommit.id), 'a');
  assert.equal(JSON.parse(await stored(page)).length, 2);
  assert.equal(await page.evaluate(() => window.savedEvents), 1);

  await typeForm(page, '赵六', 0.5);
  assert.deepEqual(await message(page), { text: '请填写有效的命盘资料。', bad: true });
  assert.equal(await page.evaluate(() => window.lastCommit), false);
  // An id among the fields is kept.
  const kept = await page.evaluate(async () => (await window.panel.commit({ id: 'given', name: '钱七', year: 1970 })).id);
  assert.equal(kept, 'given');
  await close();
});

test('editing: the form title, the lit card, and the record kept in place with its id', async () => {
  const { page, close } = await open([A, B, C]);
  await act(page, 'edit', 'b');
  assert.deepEqual(await page.evaluate(() => window.log), [['edit', 'b']]);
  assert.equal(await title(page), '修改：无名氏');
  assert.equal(await focused(page), 'savedName');
  assert.deepEqual(await page.$$eval('.saved-item.is-editing button', (bs) => bs[0].dataset.id), 'b');
  assert.equal(await page.evaluate(() => window.panel.editing().id), 'b');
  await act(page, 'edit', 'c');
  assert.equal(await page.$eval('#chartFormTitle span', (s) => [s.textContent, s.getAttribute('translate')].join('|')), '<b>李四</b>|no');

  // The same fields as another record, while editing, replace the edited one.
  await typeForm(page, '张三', 1990);
  assert.deepEqual(await message(page), { text: '命盘修改已保存。', bad: false });
  assert.deepEqual(JSON.parse(await stored(page)), [A, B, { id: 'c', name: '张三', year: 1990 }]);
  assert.equal(await title(page), '新增命盘');
  assert.equal(await page.evaluate(() => window.panel.editing()), null);

  // Cancelling an edit says so; cancelling a new form says nothing.
  await act(page, 'edit', 'a');
  await page.click('#cancelSavedEdit');
  assert.deepEqual(await message(page), { text: '已取消修改，原命盘未改动。', bad: false });
  await page.click('#newSavedChart');
  await page.click('#cancelSavedEdit');
  assert.equal(await message(page), null);
  assert.deepEqual((await page.evaluate(() => window.log)).slice(-3), [['close'], ['new'], ['close']]);

  // Casting ends the edit.
  await act(page, 'edit', 'a');
  await act(page, 'cast', 'b');
  assert.deepEqual((await page.evaluate(() => window.log)).at(-1), ['apply', 'b']);
  assert.equal(await title(page), '新增命盘');
  await close();
});

test('deleting asks once more and moves the focus sensibly', async () => {
  const { page, close } = await open([A, B]);
  await act(page, 'delete', 'a');
  const buttons = await page.$$eval('#savedList .saved-item:first-child button', (bs) => bs.map((b) => [b.dataset.action, b.textContent]));
  assert.deepEqual(buttons, [['confirm', '确认删除'], ['cancel', '取消']]);
  assert.equal(await focused(page), 'confirm:a');
  // One mark at a time.
  await act(page, 'delete', 'b');
  assert.equal(await page.$$eval('#savedList button[data-action="confirm"]', (bs) => bs.map((b) => b.dataset.id).join()), 'b');
  await act(page, 'cancel', 'b');
  assert.equal(await focused(page), 'cast:b');
  assert.equal(await page.$$eval('#savedList button[data-action="confirm"]', (bs) => bs.length), 0);

  // Deleting the record open in the form ends the edit; the form stays.
  await act(page, 'edit', 'a');
  await act(page, 'delete', 'a');
  await confirmDeletion(page, 'a', '命盘已删除。');
  assert.deepEqual(await message(page), { text: '命盘已删除。', bad: false });
  assert.deepEqual(await ids(page), ['b']);
  assert.deepEqual(JSON.parse(await stored(page)), [B]);
  assert.equal(await focused(page), 'newSavedChart');
  assert.equal(await title(page), '新增命盘');
  assert.equal(await page.$eval('#chartForm', (f) => f.hidden), false);
  await page.click('#cancelSavedEdit');
  assert.equal(await message(page), null);
  assert.equal(await page.evaluate(() => window.savedEvents), 1);
  await close();
});

test('a write the browser refuses changes nothing and sends nothing', async () => {
  const { page, close } = await open([A, B]);
  const before = await stored(page);
  await page.evaluate(() => { window.refuseWrites = true; });
  await page.click('#newSavedChart');
  await typeForm(page, '王五', 2010);
  assert.deepEqual(await message(page), { text: WRITE_FAILED, bad: true });
  await act(page, 'delete', 'a');
  // A failed deletion says so, not that a save failed.
  await confirmDeletion(page, 'a', DELETE_FAILED);
  // The mark stays, so the user may try again.
  assert.equal(await page.$$eval('#savedList button[data-action="confirm"]', (bs) => bs.length), 1);
  assert.equal(await page.evaluate(() => window.panel.replace({ id: 'b', name: '改', year: 1985 })), false);
  assert.equal(await page.evaluate(() => window.panel.persistAll('好了')), false);
  assert.deepEqual(await ids(page), ['a', 'b']);
  assert.equal(await stored(page), before);
  assert.equal(await page.evaluate(() => window.savedEvents), 0);
  await close();
});

test('a write refused because the storage is full says so, and changes nothing', async () => {
  const { page, close } = await open([A, B]);
  const before = await stored(page);
  await fillStorageFor(page, KEY);
  await page.click('#newSavedChart');
  await typeForm(page, '王五', 2010);
  assert.deepEqual(await message(page), { text: '保存失败：本机存储已满，未写入。请删去一些不用的存档后重试。', bad: true });
  // A store that takes no write at all refuses a deletion too, which says it is one.
  await act(page, 'delete', 'a');
  await confirmDeletion(page, 'a', '删除失败：本机存储已满，未写入。请删去一些不用的存档后重试。');
  assert.deepEqual(await ids(page), ['a', 'b']);
  assert.equal(await stored(page), before);
  assert.equal(await page.evaluate(() => window.savedEvents), 0);
  await close();
});

test('a store that cannot be read is never written over', async () => {
  const corrupt = '[{"id":"a","name":"张三","year":1990},';
  const { context, page, close } = await open(corrupt);
  assert.deepEqual(await message(page), { text: '无法读取已存命盘；仍可排盘。', bad: true });
  await page.click('#newSavedChart');
  await typeForm(page, '王五', 2010);
  const refused = await message(page);
  assert.equal(refused.bad, true);
  assert.notEqual(refused.text, '命盘已保存。');
  assert.equal(await page.evaluate(() => window.lastCommit), false);
  assert.equal(await page.evaluate(() => window.panel.persistAll('已存。')), false);
  assert.equal(await stored(page), corrupt);
  assert.equal(await page.evaluate(() => window.savedEvents), 0);

  // Once another tab has put a readable list there, writing works again.
  const other = await openIn(context);
  await other.evaluate(([key, list]) => localStorage.setItem(key, list), [KEY, JSON.stringify([A])]);
  await page.waitForFunction(() => document.querySelectorAll('#savedList .saved-item').length === 1);
  await typeForm(page, '王五', 2010);
  assert.deepEqual(await message(page), { text: '命盘已保存。', bad: false });
  assert.deepEqual(JSON.parse(await stored(page)).map((r) => r.name), ['王五', '张三']);
  await close();
});

test('a storage the browser refuses asks for storage to be allowed, not for a refresh', async () => {
  const context = await browser.newContext({ locale: 'zh-CN', timezoneId: 'Asia/Shanghai' });
  // As in a private window with site data blocked: touching the storage throws.
  await context.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('denied', 'SecurityError');
      },
    });
  });
  const page = await openIn(context);
  assert.deepEqual(await message(page), { text: '无法读取已存命盘；仍可排盘。', bad: true });
  await page.click('#newSavedChart');
  await typeForm(page, '王五', 2010);
  assert.deepEqual(await message(page), { text: WRITE_FAILED, bad: true });
  assert.equal(await page.evaluate(() => window.lastCommit), false);
  assert.equal(await page.evaluate(() => window.panel.replace({ id: 'a', name: '改', year: 1990 })), false);
  assert.deepEqual(await message(page), { text: '无法读取原命盘，请允许站点存储后重试。', bad: true });
  await page.evaluate((key) => window.pull([key]), KEY);
  assert.deepEqual(await message(page), { text: '无法同步已存命盘，请允许站点存储后重试。', bad: true });
  assert.equal(await page.evaluate(() => window.savedEvents), 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a reload that fails keeps the list and refuses writes until a read succeeds', async () => {
  const { page, close } = await open([A, B]);
  const corrupt = '{"broken"';
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [KEY, corrupt]);
  await page.evaluate((key) => window.pull([key]), KEY);
  assert.deepEqual(await message(page), { text: '无法同步已存命盘，请刷新后重试。', bad: true });
  assert.deepEqual(await ids(page), ['a', 'b']);
  await act(page, 'delete', 'a');
  await confirmDeletion(page, 'a', '已存命盘的资料已损坏（不是一份命盘列表），读不出来；为免覆盖，原资料不动，暂不写入。'
    + '请刷新页面后重试；仍不行时，清除本站的网站数据即可再存（本站存在这台设备上的其他记录也会一并清除）。');
  await page.click('#newSavedChart');
  await typeForm(page, '王五', 2010);
  assert.equal(await stored(page), corrupt);
  assert.equal(await page.evaluate(() => window.savedEvents), 0);
  // replace reads first: it still cannot, and says so.
  assert.equal(await page.evaluate(() => window.panel.replace({ id: 'a', name: '改', year: 1990 })), false);
  assert.deepEqual(await message(page), { text: '无法读取原命盘，请刷新后重试。', bad: true });
  assert.equal(await stored(page), corrupt);
  await close();
});

test('replace overwrites only a record that still exists', async () => {
  const { context, page, close } = await open([A, B]);
  const changed = await page.evaluate(() => window.panel.replace({ id: 'b', name: '新名', year: 1985 }));
  assert.deepEqual(changed, { id: 'b', name: '新名', year: 1985 });
  assert.deepEqual(await message(page), { text: '命盘修改已保存。', bad: false });
  assert.deepEqual(JSON.parse(await stored(page)), [A, changed]);
  assert.equal(await page.$$eval('#savedList strong', (s) => s[1].textContent), '新名');

  // Another tab deletes it; this one has not reloaded (no event reaches it here).
  const other = await openIn(context);
  await other.click('#savedList button[data-action="delete"][data-id="b"]');
  await other.click('#savedList button[data-action="confirm"][data-id="b"]');
  // Each page's view of the storage learns of the other's write a moment later.
  await page.waitForFunction((key) => !localStorage.getItem(key).includes('"id":"b"'), KEY);
  const after = await stored(page);
  assert.equal(await page.evaluate(() => window.panel.replace({ id: 'b', name: '又改', year: 1985 })), false);
  assert.deepEqual(await message(page), { text: '原命盘已不存在，请从「已存命盘」重新选择。', bad: true });
  assert.equal(await stored(page), after);
  assert.equal(await page.evaluate(() => window.panel.replace({ id: 'a', name: '', year: 'x' })), false);
  assert.deepEqual(await message(page), { text: '请填写有效的命盘资料。', bad: true });
  await close();
});

test('writes of another tab reload the list; clearing the storage ends the edit', async () => {
  const { context, page, close } = await open([A, B]);
  const other = await openIn(context);
  await act(page, 'edit', 'a');
  await act(page, 'delete', 'b');
  await other.click('#newSavedChart');
  await typeForm(other, '王五', 2010);
  await page.waitForFunction(() => document.querySelectorAll('#savedList .saved-item').length === 3);
  // The deletion mark is cleared by a reload, the edit kept while its record exists.
  assert.equal(await page.$$eval('#savedList button[data-action="confirm"]', (bs) => bs.length), 0);
  assert.equal(await title(page), '修改：张三');
  // A save here now keeps what the other tab wrote.
  await page.click('#newSavedChart');
  await typeForm(page, '赵六', 1999);
  assert.deepEqual(JSON.parse(await stored(page)).map((r) => r.name), ['赵六', '王五', '张三', '']);

  await act(page, 'edit', 'a');
  await other.evaluate(() => localStorage.clear());
  await page.waitForFunction(() => document.querySelectorAll('#savedList .saved-item').length === 0);
  assert.equal(await title(page), '新增命盘');
  assert.equal(await page.evaluate(() => window.panel.editing()), null);
  assert.equal(await page.$eval('#savedEmpty', (e) => e.hidden), false);
  await close();
});

test('a pulled event reloads only the store it names', async () => {
  const { page, close } = await open([A]);
  await page.evaluate(([key, list]) => localStorage.setItem(key, list), [KEY, JSON.stringify([B, A])]);
  await page.evaluate(() => window.pull(['ziwei.charts.v1']));
  assert.deepEqual(await ids(page), ['a']);
  await page.evaluate((key) => window.pull(['bazi.charts.v1', key]), KEY);
  assert.deepEqual(await ids(page), ['b', 'a']);
  assert.equal(await page.$eval('#savedCount', (e) => e.textContent), '2 张');
  await close();
});

test('persistAll writes the list as it is and clearEdit forgets the edit and the mark', async () => {
  const { page, close } = await open([A, B]);
  await page.evaluate((key) => localStorage.removeItem(key), KEY);
  assert.equal(await page.evaluate(() => window.panel.persistAll('已迁入。')), true);
  assert.deepEqual(JSON.parse(await stored(page)), [A, B]);
  assert.deepEqual(await message(page), { text: '已迁入。', bad: false });
  assert.equal(await page.evaluate(() => window.savedEvents), 1);
  await act(page, 'edit', 'a');
  await act(page, 'delete', 'b');
  await page.evaluate(() => window.panel.clearEdit());
  assert.equal(await title(page), '新增命盘');
  assert.equal(await page.$$eval('#savedList button[data-action="confirm"]', (bs) => bs.length), 0);
  await page.evaluate(() => window.panel.say('出错了', true));
  assert.deepEqual(await message(page), { text: '出错了', bad: true });
  await page.evaluate(() => window.panel.say(''));
  assert.equal(await message(page), null);
  await close();
});
