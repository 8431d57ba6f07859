// The script switcher and painter on a small fixture page, served together with
// the real shared modules and dictionaries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveFixture } from './harness.js';

const FIXTURE = fileURLToPath(new URL('../fixtures/language-web/', import.meta.url));
const FULL = '**/vendor/opencc/cn2tw.js*';
const KEY = 'shared.language.v1';

let server;
let browser;

before(async () => {
  server = await serveFixture(FIXTURE, 'language-web-');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh context whose pages record every `shared:language` event together with
// the root element's `lang` at that moment; `stored` seeds the saved choice once.
async function newContext({ stored } = {}) {
  const context = await browser.newContext({ locale: 'zh-CN', timezoneId: 'Asia/Shanghai' });
  await context.addInitScript(([key, value]) => {
    if (value && !localStorage.getItem('fixture.seeded')) {
      localStorage.setItem('fixture.seeded', '1');
      localStorage.setItem(key, value);
    }
    window.languageEvents = [];
    document.addEventListener('shared:language', (e) => {
      window.languageEvents.push({ language: e.detail.language, lang: document.documentElement.lang, bubbles: e.bubbles });
    });
  }, [KEY, stored ?? null]);
  return context;
}

async function openIn(context, path = 'page.html') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(server.url + path);
  return { page, errors };
}

const events = (page) => page.evaluate(() => window.languageEvents);
const languages = async (page) => (await events(page)).map((e) => e.language);
const waitEvents = (page, n) => page.waitForFunction((count) => window.languageEvents.length >= count, n);
// Lets the painter's observer and any pending load handlers run.
const settle = (page) => page.evaluate(() => new Promise((ok) => setTimeout(ok, 30)));
const dictionaryLoaded = (page) => page.evaluate(async () => {
  const m = await import('/shared/language.js');
  await m.loadTraditional();
  await new Promise((ok) => setTimeout(ok, 0));
});

function snapshot(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const picker = document.querySelector('.language-picker');
    return {
      lang: document.documentElement.lang,
      title: document.title,
      heading: $('heading').textContent,
      headingTitle: $('heading').title,
      old: $('old').textContent,
      classical: $('classical').textContent,
      plain: $('plain').textContent,
      alt: $('picture').alt,
      label: $('field').parentElement.firstChild.data,
      fieldValue: $('field').value,
      fieldPlaceholder: $('field').placeholder,
      fieldLabel: $('field').getAttribute('aria-label'),
      valuetext: $('meter').getAttribute('aria-valuetext'),
      description: $('meter').getAttribute('aria-description'),
      notes: $('notes').value,
      notesText: $('notes').textContent,
      notesPlaceholder: $('notes').placeholder,
      code: $('code').textContent,
      pre: $('pre').textContent,
      name: $('name').textContent,
      nameTitle: $('name').title,
      editable: $('editable').textContent,
      notEditable: $('not-editable').textContent,
      data: $('data').textContent,
      style: document.querySelector('style').textContent,
      picker: picker && {
        text: picker.textContent, lang: picker.lang, label: picker.getAttribute('aria-label'),
        type: picker.type, translate: picker.getAttribute('translate'), inBody: picker.parentElement === document.body,
      },
      pickers: document.querySelectorAll('.language-picker').length,
    };
  });
}

const SIMPLIFIED = {
  lang: 'zh-Hans',
  title: '象征与账号',
  heading: '象征 账号 登录',
  headingTitle: '地支相冲',
  old: '开元通宝',
  classical: '鸿渐于干，无咎。不克讼。',
  plain: '鸿渐于干，无咎。',
  alt: '默认头像',
  label: '链接',
  fieldValue: '象征',
  fieldPlaceholder: '输入链接',
  fieldLabel: '链接地址',
  valuetext: '账号已满',
  description: '默认值',
  notes: '账号留言',
  notesText: '账号留言',
  notesPlaceholder: '留言账号',
  code: '账号',
  pre: '账号',
  name: '账号账号',
  nameTitle: '账号',
  editable: '账号',
  notEditable: '账号',
  data: '"账号"',
  style: '/* 账号 */',
  picker: {
    text: '简体', lang: 'zh-Hans', label: '当前为简体，点击切换为繁体', type: 'button', translate: 'no', inBody: true,
  },
  pickers: 1,
};

const TRADITIONAL = {
  ...SIMPLIFIED,
  lang: 'zh-Hant',
  title: '象徵與帳號',
  heading: '象徵 帳號 登入',
  headingTitle: '地支相沖',
  old: '開元通寶',
  classical: '鴻漸于干，无咎。不克訟。',
  plain: '鴻漸於干，無咎。',
  alt: '預設頭像',
  label: '連結',
  fieldPlaceholder: '輸入連結',
  fieldLabel: '連結地址',
  valuetext: '帳號已滿',
  description: '預設值',
  notesPlaceholder: '留言帳號',
  notEditable: '帳號',
  picker: { ...SIMPLIFIED.picker, text: '繁體', lang: 'zh-Hant', label: '目前為繁體，點擊切換為簡體' },
};

test('a Simplified start paints at once and announces zh-Hans', async () => {
  const context = await newContext();
  const { page, errors } = await openIn(context);
  await waitEvents(page, 1);
  assert.deepEqual(await snapshot(page), SIMPLIFIED);
  await settle(page);
  assert.deepEqual(await events(page), [{ language: 'zh-Hans', lang: 'zh-Hans', bubbles: false }]);
  // painted and announced before the page's later modules run
  assert.deepEqual(await page.evaluate(() => window.atLaterModule), { events: 1, old: '开元通宝' });
  assert.deepEqual(errors, []);
  await context.close();
});

test('Traditional, Simplified, Traditional: the same text each time, lang set before each event', async () => {
  const context = await newContext();
  const { page, errors } = await openIn(context);
  await waitEvents(page, 1);
  const picker = page.locator('.language-picker');

  await picker.click();
  await waitEvents(page, 2);
  assert.deepEqual(await snapshot(page), TRADITIONAL);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), 'zh-Hant');

  await picker.click();
  await waitEvents(page, 3);
  assert.deepEqual(await snapshot(page), SIMPLIFIED);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), 'zh-Hans');

  await picker.click();
  await waitEvents(page, 4);
  assert.deepEqual(await snapshot(page), TRADITIONAL);

  assert.deepEqual(await events(page), ['zh-Hans', 'zh-Hant', 'zh-Hans', 'zh-Hant']
    .map((language) => ({ language, lang: language, bubbles: false })));
  assert.deepEqual(errors, []);
  await context.close();
});

test('nodes added or rewritten after a switch are painted from their new source', async () => {
  const context = await newContext({ stored: 'zh-Hant' });
  const { page, errors } = await openIn(context);
  await waitEvents(page, 1);
  assert.equal((await snapshot(page)).heading, '象徵 帳號 登入');

  await page.evaluate(() => {
    const chart = document.createElement('section');
    chart.id = 'chart';
    chart.title = '默认命盘';
    chart.innerHTML = '<p>象征</p><p data-classical>无咎</p><span translate="no">账号</span>'
      + '<textarea>账号</textarea><input placeholder="账号" value="账号">';
    document.body.append(chart);
    document.getElementById('plain').append('账号');
    document.getElementById('heading').firstChild.data = '相克账号';
    document.getElementById('picture').alt = '天冲';
    document.getElementById('field').value = '账号';
  });
  await settle(page);
  const after = await page.evaluate(() => {
    const chart = document.getElementById('chart');
    return {
      title: chart.title,
      texts: [...chart.querySelectorAll('p, span, textarea')].map((e) => e.textContent),
      inputPlaceholder: chart.querySelector('input').placeholder,
      inputValue: chart.querySelector('input').value,
      plain: document.getElementById('plain').textContent,
      heading: document.getElementById('heading').textContent,
      alt: document.getElementById('picture').alt,
      field: document.getElementById('field').value,
    };
  });
  assert.deepEqual(after, {
    title: '預設命盤',
    texts: ['象徵', '无咎', '账号', '账号'],
    inputPlaceholder: '帳號',
    inputValue: '账号',
    plain: '鴻漸於干，無咎。帳號',
    heading: '相剋帳號',
    alt: '天衝',
    field: '账号',
  });

  await page.locator('.language-picker').click();
  await waitEvents(page, 2);
  const back = await page.evaluate(() => ({
    chart: document.getElementById('chart').textContent,
    heading: document.getElementById('heading').textContent,
    alt: document.getElementById('picture').alt,
  }));
  assert.deepEqual(back, { chart: '象征无咎账号账号', heading: '相克账号', alt: '天冲' });
  assert.deepEqual(errors, []);
  await context.close();
});

for (const { presses, expected, shown } of [
  { presses: 2, expected: ['zh-Hans', 'zh-Hans'], shown: SIMPLIFIED },
  { presses: 3, expected: ['zh-Hans', 'zh-Hans', 'zh-Hant'], shown: TRADITIONAL },
]) {
  test(`${presses} presses while the dictionary loads: the last one wins, announced once`, async () => {
    const context = await newContext();
    let release;
    const held = new Promise((ok) => { release = ok; });
    await context.route(FULL, async (route) => {
      await held;
      await route.continue();
    });
    const { page, errors } = await openIn(context);
    await waitEvents(page, 1);
    const picker = page.locator('.language-picker');
    for (let i = 0; i < presses; i++) await picker.click();
    release();
    await dictionaryLoaded(page);
    await settle(page);

    assert.deepEqual(await languages(page), expected);
    assert.deepEqual(await snapshot(page), shown);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), shown.lang);

    // the dictionary is there now: a press switches at once
    await picker.click();
    await waitEvents(page, expected.length + 1);
    assert.deepEqual(await snapshot(page), shown === SIMPLIFIED ? TRADITIONAL : SIMPLIFIED);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('an unreachable dictionary leaves a stored Traditional choice in Simplified until a retry', async () => {
  const context = await newContext({ stored: 'zh-Hant' });
  const requests = [];
  let offline = true;
  let failed;
  const aborted = new Promise((ok) => { failed = ok; });
  await context.route(FULL, async (route) => {
    requests.push(new URL(route.request().url()).pathname);
    if (!offline) return route.continue();
    await route.abort('internetdisconnected');
    return failed();
  });
  const { page, errors } = await openIn(context);
  await aborted;
  await settle(page);
  assert.equal(requests.length, 1);
  assert.deepEqual(await events(page), []);
  assert.deepEqual(await snapshot(page), { ...SIMPLIFIED, old: '開元通寶' });
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), 'zh-Hant');

  // The first press asks for Simplified (the script other than the one wanted);
  // the second asks for Traditional again and the load is tried anew.
  offline = false;
  const picker = page.locator('.language-picker');
  await picker.click();
  await waitEvents(page, 1);
  await picker.click();
  await waitEvents(page, 2);
  assert.equal(requests.length, 2);
  assert.deepEqual(await languages(page), ['zh-Hans', 'zh-Hant']);
  assert.deepEqual(await snapshot(page), TRADITIONAL);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a failed switch by the user keeps the page and the label in Simplified', async () => {
  const context = await newContext();
  let failed;
  const aborted = new Promise((ok) => { failed = ok; });
  await context.route(FULL, async (route) => {
    await route.abort('internetdisconnected');
    failed();
  });
  const { page } = await openIn(context);
  await waitEvents(page, 1);
  await page.locator('.language-picker').click();
  await aborted;
  await settle(page);
  assert.deepEqual(await languages(page), ['zh-Hans']);
  assert.deepEqual(await snapshot(page), SIMPLIFIED);
  // the choice stays stored, so the next page tries again
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), 'zh-Hant');
  await context.close();
});

test('a stored Traditional choice starts the page in Traditional with one event', async () => {
  const context = await newContext({ stored: 'zh-Hant' });
  const { page, errors } = await openIn(context);
  await waitEvents(page, 1);
  await settle(page);
  assert.deepEqual(await events(page), [{ language: 'zh-Hant', lang: 'zh-Hant', bubbles: false }]);
  assert.deepEqual(await snapshot(page), TRADITIONAL);
  assert.deepEqual(errors, []);
  await context.close();
});

test('another page of the origin changing the choice is followed', async () => {
  const context = await newContext();
  const { page: one } = await openIn(context);
  const { page: two, errors } = await openIn(context);
  await waitEvents(one, 1);
  await waitEvents(two, 1);

  await one.locator('.language-picker').click();
  await waitEvents(two, 2);
  assert.deepEqual(await snapshot(two), TRADITIONAL);
  assert.deepEqual((await events(two))[1], { language: 'zh-Hant', lang: 'zh-Hant', bubbles: false });

  // other keys are not our business
  await one.evaluate(() => localStorage.setItem('other.key', '1'));
  await two.evaluate(() => new Promise((ok) => setTimeout(ok, 100)));
  assert.equal((await events(two)).length, 2);

  // a cleared storage falls back to the browser's languages (zh-CN here)
  await one.evaluate(() => localStorage.clear());
  await waitEvents(two, 3);
  assert.deepEqual(await snapshot(two), SIMPLIFIED);
  assert.deepEqual(errors, []);
  await context.close();
});

test('one controller per document; destroy stops painting; a throwing storage still switches', async () => {
  const context = await newContext();
  const { page, errors } = await openIn(context);
  await waitEvents(page, 1);
  const result = await page.evaluate(async () => {
    const { mountLanguage } = await import('/shared/language-ui.js');
    const first = mountLanguage(document, localStorage);
    const same = mountLanguage(document, null) === first;
    first.destroy();
    const pickersAfterDestroy = document.querySelectorAll('.language-picker').length;
    const late = document.createElement('p');
    late.textContent = '账号';
    document.body.append(late);

    const refusing = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
    const second = mountLanguage(document, refusing);
    await new Promise((ok) => setTimeout(ok, 30));
    const lateBeforeSwitch = late.textContent;
    second.setLanguage('zh-Hant');
    const m = await import('/shared/language.js');
    await m.loadTraditional();
    await new Promise((ok) => setTimeout(ok, 0));
    return {
      same,
      fresh: second !== first,
      pickersAfterDestroy,
      pickers: document.querySelectorAll('.language-picker').length,
      lateBeforeSwitch,
      late: late.textContent,
      lang: document.documentElement.lang,
    };
  });
  assert.deepEqual(result, {
    same: true, fresh: true, pickersAfterDestroy: 0, pickers: 1, lateBeforeSwitch: '账号', late: '帳號', lang: 'zh-Hant',
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('under a language route links are moved into its address space and switching navigates', async () => {
  const context = await newContext();
  const { page, errors } = await openIn(context, 'hans/route.html');
  await waitEvents(page, 1);
  const hrefs = () => page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('a')].map((a) => [a.id, a.getAttribute('href')])));
  assert.deepEqual(await hrefs(), {
    tool: '/hans/bazi.html', home: '/hans/', style: '/shared/chrome.css', away: 'https://other.test/bazi.html', late: '/hans/route.html#top',
  });
  await page.evaluate(() => {
    document.getElementById('late').setAttribute('href', 'liuyao.html');
  });
  await settle(page);
  assert.equal((await hrefs()).late, '/hans/liuyao.html');

  await Promise.all([page.waitForURL(`${server.url}route.html`), page.locator('.language-picker').click()]);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), 'zh-Hant');
  assert.deepEqual(errors, []);
  await context.close();
});
