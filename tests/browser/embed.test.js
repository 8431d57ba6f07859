// The chart view an AI host embeds, in Chromium: a parent page plays the host
// and holds the view in a sandboxed frame, composed as the service composes it
// (the bridge, the palette and frame sheets, the tool's sheet, embed.css).
// A sibling frame plays another window whose messages must change nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, twoFrames, WEB_ROOT } from './harness.js';
import { TOOLS } from '../../web/bazi/mcp.js';
import { ORNAMENTS } from '../../web/shared/ornaments.js';

const SHOTS = fileURLToPath(new URL('../../test-output/', import.meta.url));
const HOST = 'http://host.test/';
const SITE = 'https://vesmire.test/hans/bazi.html';
const META_KEY = 'vesmire.test/html';

let browser;
let viewPage;

const read = (path) => readFile(new URL(path, `file://${WEB_ROOT}`), 'utf8');

before(async () => {
  browser = await launchBrowser();
  await mkdir(SHOTS, { recursive: true });
  const sheets = await Promise.all(['shared/tokens.css', 'shared/chrome.css', 'bazi/styles.css', 'shared/embed.css'].map(read));
  const script = await read('shared/embed-bridge.js');
  viewPage = '<!doctype html><html lang="zh-CN"><head><meta charset="utf-8">'
    + '<meta name="viewport" content="width=device-width, initial-scale=1">'
    + sheets.map((s) => `<style>${s}</style>`).join('')
    + `</head><body><div id="app"></div><script>${script.replace(/<\/script/gi, '<\\/script')}</script></body></html>`;
});

after(async () => {
  await browser?.close();
});

// The host: records what the view sends, sizes the frame as the view asks,
// answers the handshake unless told to refuse it, and can refuse open-link.
const PARENT = `<!doctype html><html><head><meta charset="utf-8"><style>
  body { margin: 0; padding: 16px; background: #e8e4dc; font: 14px sans-serif; }
  .bubble { max-width: 860px; margin: 0 auto; background: #fff; border-radius: 12px; padding: 8px; }
  iframe { display: block; width: 100%; border: 0; height: 60px; }
  #other { display: none; }
</style></head><body><div class="bubble"><iframe id="view" sandbox="allow-scripts allow-popups" src="/view.html"></iframe></div>
<iframe id="other" src="/other.html"></iframe>
<script>
  window.got = [];
  window.refuse = { init: false, open: false };
  const view = document.getElementById('view');
  window.send = (msg) => view.contentWindow.postMessage(msg, '*');
  window.addEventListener('message', (e) => {
    if (e.source !== view.contentWindow) return;
    const m = e.data;
    window.got.push(m);
    if (m.method === 'ui/notifications/size-changed') view.style.height = m.params.height + 'px';
    if (m.method === 'ui/initialize') {
      send(refuse.init ? { jsonrpc: '2.0', id: m.id, error: { code: -32601, message: 'no' } }
        : { jsonrpc: '2.0', id: m.id, result: { protocolVersion: '2026-01-26', hostInfo: { name: 'test' } } });
    }
    if (m.method === 'ui/open-link') {
      send(refuse.open ? { jsonrpc: '2.0', id: m.id, error: { code: -1, message: 'refused' } } : { jsonrpc: '2.0', id: m.id, result: {} });
    }
  });
</script></body></html>`;

// A sibling window that posts to the view when asked.
const OTHER = `<!doctype html><script>
  window.addEventListener('message', (e) => {
    if (e.data && e.data.relay) window.parent.frames[0].postMessage(e.data.relay, '*');
  });
</script>`;

async function open({ width = 900 } = {}) {
  const context = await browser.newContext({ viewport: { width, height: 900 }, locale: 'zh-CN' });
  await context.route('http://host.test/**', (route) => {
    const path = new URL(route.request().url()).pathname;
    const body = path === '/view.html' ? viewPage : path === '/other.html' ? OTHER : PARENT;
    return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body });
  });
  await context.route('https://vesmire.test/**', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<p>site</p>' }));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`${HOST}parent.html`);
  const frame = page.frameLocator('#view');
  return { page, context, frame, errors };
}

const got = (page, method) => page.evaluate((m) => window.got.filter((x) => x.method === m), method);
const waitGot = (page, method, n = 1) => page.waitForFunction(([m, k]) => window.got.filter((x) => x.method === m).length >= k, [method, n]);
const send = (page, msg) => page.evaluate((m) => window.send({ jsonrpc: '2.0', ...m }), msg);
const result = (params) => ({ method: 'ui/notifications/tool-result', params });
// Two frames painted in the view and in the host, so a screenshot shows the resized frame drawn.
async function settle(page, frame) {
  await twoFrames(frame.locator('html'));
  await twoFrames(page);
}
const appHtml = (frame) => frame.locator('#app').innerHTML();

function chartResult(args, extra = {}) {
  const r = TOOLS.find((t) => t.name === 'bazi_paipan').run(args, Date.parse('2026-03-15T10:20:00+08:00'));
  return {
    content: [{ type: 'text', text: r.summary }],
    structuredContent: { ...r.data, lang: 'hans', url: `${SITE}?${r.link.query}`, ...extra },
    _meta: { [META_KEY]: r.html },
  };
}

test('handshake, a chart from the host, the link to the site and the size the host gives the frame', async () => {
  const { page, context, frame, errors } = await open();
  await waitGot(page, 'ui/notifications/initialized');
  const [init] = await got(page, 'ui/initialize');
  assert.deepEqual(init, {
    jsonrpc: '2.0', id: 1, method: 'ui/initialize',
    params: { protocolVersion: '2026-01-26', appInfo: { name: 'vesmire', version: '1.0.0' }, appCapabilities: { availableDisplayModes: ['inline'] } },
  });
  assert.deepEqual((await got(page, 'ui/notifications/initialized'))[0], { jsonrpc: '2.0', method: 'ui/notifications/initialized', params: {} });

  await send(page, { method: 'ui/notifications/tool-input', params: { time: '1990-05-12T08:30' } });
  assert.equal(await frame.locator('#app').innerText(), '正在排盘……');
  assert.equal(await frame.locator('#app > p.em-note').count(), 1);

  const sizesBefore = (await got(page, 'ui/notifications/size-changed')).length;
  await send(page, result(chartResult({ time: '1990-05-12T08:30', sex: 'm', year: 2026 })));
  await frame.locator('.grid .zi').first().waitFor();
  assert.equal(await frame.locator('.grid .grid__head').count(), 6);
  assert.equal(await frame.locator('#app > .rule h2').innerText(), '本命');
  const open1 = frame.locator('.em-foot a.em-open');
  assert.equal((await open1.innerText()).replace(/\s+/g, ''), '在Vesmire中打开完整盘面');
  assert.equal(await open1.locator('kbd').innerText(), '完整盘面');
  assert.equal(await open1.getAttribute('target'), '_blank');
  assert.match(await open1.getAttribute('rel'), /noopener/);
  assert.equal(await frame.locator('.em-foot .em-orn').count(), 2);
  assert.equal(await frame.locator('.em-foot .em-orn--end').count(), 1);
  // Size: the host was told, and the frame now holds the whole chart without a scroll bar.
  await page.waitForFunction((n) => window.got.filter((x) => x.method === 'ui/notifications/size-changed').length > n, sizesBefore);
  const sizes = await got(page, 'ui/notifications/size-changed');
  const last = sizes.at(-1).params;
  assert.ok(Number.isInteger(last.width) && Number.isInteger(last.height) && last.height > 300, JSON.stringify(last));
  const fit = await frame.locator('html').evaluate((el) => [el.scrollHeight, window.innerHeight]);
  assert.ok(fit[0] <= fit[1] + 1, JSON.stringify(fit));
  assert.equal(await frame.locator('body').evaluate((el) => getComputedStyle(el).minHeight), '0px');
  await settle(page, frame);
  await page.screenshot({ path: `${SHOTS}embed-desktop.png`, fullPage: true });

  // A host request gets an empty answer at once.
  await send(page, { id: 'q7', method: 'ui/resource-teardown', params: {} });
  await page.waitForFunction(() => window.got.some((x) => x.id === 'q7'));
  assert.deepEqual((await page.evaluate(() => window.got.filter((x) => x.id === 'q7')))[0], { jsonrpc: '2.0', id: 'q7', result: {} });

  // The link goes to the host; a refused request opens a window directly.
  await open1.click();
  await waitGot(page, 'ui/open-link');
  const [openReq] = await got(page, 'ui/open-link');
  assert.equal(openReq.params.url, `${SITE}?time=1990-05-12T08%3A30&tz=480&sex=m&year=2026`);
  assert.equal(openReq.id, 2);
  assert.equal(context.pages().length, 1);
  await page.evaluate(() => { window.refuse.open = true; });
  const popup = context.waitForEvent('page');
  await open1.click();
  const opened = await popup;
  assert.equal(opened.url(), openReq.params.url);
  assert.deepEqual(errors, []);
  await context.close();
});

test('messages from another window or without jsonrpc 2.0 change nothing', async () => {
  const { page, context, frame } = await open();
  await waitGot(page, 'ui/notifications/initialized');
  await send(page, { method: 'ui/notifications/tool-input', params: {} });
  const before = await appHtml(frame);
  const evil = result({ structuredContent: { lang: 'hans' }, _meta: { [META_KEY]: '<p id="stolen">不该出现</p>' } });
  await page.evaluate((m) => document.getElementById('other').contentWindow.postMessage({ relay: { jsonrpc: '2.0', ...m } }, '*'), evil);
  await page.evaluate((m) => window.send(m), { jsonrpc: '1.0', ...evil });
  await page.evaluate((m) => window.send(m), { ...evil });
  await page.evaluate(() => window.send('{"jsonrpc":"2.0"}'));
  // A real message after them is seen, so the ones before had their turn.
  await send(page, { id: 'ping', method: 'ping' });
  await page.waitForFunction(() => window.got.some((x) => x.id === 'ping'));
  assert.equal(await appHtml(frame), before);
  assert.equal(await frame.locator('#stolen').count(), 0);
  await context.close();
});

test('texts follow the result script; fallbacks for a dropped chart, missing input and a failed call', async () => {
  const { page, context, frame } = await open({ width: 390 });
  await waitGot(page, 'ui/notifications/initialized');
  const note = () => frame.locator('#app > .em-note').innerText();
  const hasFoot = () => frame.locator('.em-foot').count();

  // The chart dropped by the host, in Traditional.
  await send(page, result({ structuredContent: { lang: 'hant', url: SITE }, content: [{ type: 'text', text: '摘要' }] }));
  assert.equal(await note(), '這一盤在此處顯示不出，請在Vesmire中打開。');
  assert.equal((await frame.locator('.em-open').innerText()).replace(/\s+/g, ''), '在Vesmire中打開完整盤面');

  // Without a lang, Simplified.
  await send(page, result({ structuredContent: { url: SITE } }));
  assert.equal(await note(), '这一盘在此处显示不出，请在Vesmire中打开。');
  assert.equal((await frame.locator('.em-open kbd').innerText()), '完整盘面');

  await send(page, result({ structuredContent: { lang: 'hans', status: 'needs_input', message: '须给出生时间 <time>', url: SITE } }));
  assert.equal(await note(), '须给出生时间 <time>');
  assert.equal(await hasFoot(), 0);

  await send(page, result({ isError: true, content: [{ type: 'text', text: '性别只认 m（男）或 f（女）' }] }));
  assert.equal(await note(), '性别只认 m（男）或 f（女）');
  assert.equal(await hasFoot(), 0);

  await send(page, result({ isError: true }));
  assert.equal(await note(), '没有排出盘来。');

  // A chart at phone width.
  await send(page, result(chartResult({ time: '1990-05-12T08:30', sex: 'f' })));
  await frame.locator('.grid .zi').first().waitFor();
  await page.waitForFunction(() => {
    const f = document.getElementById('view');
    return f.contentDocument === null && parseInt(f.style.height, 10) > 300;
  });
  await settle(page, frame);
  await page.screenshot({ path: `${SHOTS}embed-phone.png`, fullPage: true });
  await context.close();
});

test('only our own markup and https links get in; quotes in a url stay inside the href', async () => {
  const { page, context, frame } = await open();
  await waitGot(page, 'ui/notifications/initialized');
  const evil = '<div class="grid" style="--cols:4" onclick="window.top.pwned=1">盘'
    + '<script>window.parent.pwned = 1</script>'
    + '<img src="x" onerror="window.parent.pwned = 1">'
    + '<a href="javascript:window.parent.pwned=1">链</a>'
    + '<span style="background:url(https://tracker.test/p.png)" data-k="2g" title="日">字</span>'
    + '<iframe src="https://tracker.test/"></iframe>'
    + '<button type="button" class="zi" onclick="window.parent.pwned=1">钉</button>'
    + '<svg viewBox="0 0 10 10"><path d="M0 0h10"/><use href="https://tracker.test/s.svg#x"/></svg></div>';
  const url = `${SITE}?q="x" onmouseover="alert(1)"&n='y'`;
  await send(page, result({ structuredContent: { lang: 'hans', url }, _meta: { [META_KEY]: evil } }));
  await frame.locator('.grid').waitFor();
  const html = await appHtml(frame);
  assert.doesNotMatch(html, /script|onerror|onclick|<img|<a href="javascript|<iframe|url\(|<use/i);
  assert.match(html, /<span data-k="2g" title="日">字<\/span>/);
  assert.match(html, /<div class="grid" style="--cols:4">/);
  assert.match(html, /<path d="M0 0h10"><\/path>/);
  const link = frame.locator('a.em-open');
  assert.equal(await link.getAttribute('href'), url);
  assert.equal(await link.evaluate((a) => a.attributes.length), 4);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  // Press targets do nothing in a conversation.
  assert.equal(await frame.locator('#app button').evaluate((b) => getComputedStyle(b).pointerEvents), 'none');

  // A url that is not https gets no link.
  for (const bad of ['http://vesmire.test/bazi.html', 'javascript:alert(1)', ' data:text/html,x']) {
    await send(page, result({ structuredContent: { lang: 'hans', url: bad }, _meta: { [META_KEY]: '<p>盘</p>' } }));
    await frame.locator('#app > p:not(.em-foot)').waitFor();
    assert.equal(await frame.locator('.em-foot').count(), 0, bad);
  }
  await context.close();
});

test('a refused handshake still announces the view; a resize that keeps the height says nothing', async () => {
  const { page, context, frame } = await open();
  // Refuse before the view is ready: reload the frame with refusal on.
  await page.evaluate(() => { window.refuse.init = true; window.got = []; document.getElementById('view').src = '/view.html?again'; });
  await waitGot(page, 'ui/notifications/initialized');
  const init = (await page.evaluate(() => window.got.filter((x) => x.method === 'ui/initialize')));
  assert.equal(init.length, 1);

  await send(page, result({ isError: true, content: [{ type: 'text', text: '短句' }] }));
  await frame.locator('.em-note').waitFor();
  await page.waitForTimeout(100);
  const count = (await got(page, 'ui/notifications/size-changed')).length;
  await page.evaluate(() => { document.getElementById('view').style.width = '97%'; });
  await page.waitForTimeout(200);
  assert.equal((await got(page, 'ui/notifications/size-changed')).length, count);
  await context.close();
});

// One call of every tool that draws a chart, in both scripts.
const NOW = Date.parse('2026-03-15T10:20:00+08:00');
const EVERY_TOOL = [
  ['bazi', 'bazi_paipan', { time: '1990-05-12T08:30', sex: 'm', year: 2026 }],
  ['bazi', 'bazi_dingzi', { ri: '甲子', from: '2026-01-01' }],
  ['ganzhili', 'ganzhili_ri', { date: '2026-10-29' }],
  ['liuren', 'liuren_paike', { time: '2026-10-29T15:20' }],
  ['liuyao', 'liuyao_paigua', { lines: '789667', time: '2026-10-29T15:20', tz: 480 }],
  ['meihua', 'meihua_qigua', { time: '2026-10-29T15:20' }],
  ['qimen', 'qimen_paipan', { time: '2026-10-29T15:20' }],
  ['xuankong', 'xuankong_feixing', { zuo: '坐北朝南', build: 2010, year: 2026 }],
  ['zhouyi', 'zhouyi_cha', { gua: '天风姤', yao: 3 }],
  ['ziwei', 'ziwei_paipan', { time: '1990-05-12T08:30', sex: 'm' }],
];

test('every tool\'s chart arrives whole: each element and every character', async () => {
  const { page, context, frame, errors } = await open();
  await waitGot(page, 'ui/notifications/initialized');
  // What the plain parser makes of the markup: tags in order and the text.
  const shape = (root) => ({
    tags: [...root.querySelectorAll('*')].map((e) => e.localName).join(' '),
    text: root.textContent,
  });
  for (const [dir, name, args] of EVERY_TOOL) {
    const { TOOLS: tools } = await import(`../../web/${dir}/mcp.js`);
    for (const lang of ['hans', 'hant']) {
      const r = tools.find((t) => t.name === name).run({ ...args, lang }, NOW);
      await send(page, result({ structuredContent: { lang }, _meta: { [META_KEY]: r.html } }));
      const want = await frame.locator('html').evaluate((_, [html, fn]) => {
        const t = document.createElement('template');
        t.innerHTML = html;
        return new Function(`return (${fn})`)()(t.content);
      }, [r.html, shape.toString()]);
      await frame.locator('#app > :not(.em-note)').first().waitFor();
      const got = await frame.locator('#app').evaluate((app, fn) => new Function(`return (${fn})`)()(app), shape.toString());
      assert.ok(want.text.length > 20, `${name} ${lang}`);
      assert.equal(got.text, want.text, `${name} ${lang}`);
      assert.equal(got.tags, want.tags, `${name} ${lang}`);
      if (name === 'liuren_paike' || name === 'zhouyi_cha') {
        await settle(page, frame);
        await page.screenshot({ path: `${SHOTS}embed-${name}-${lang}.png`, fullPage: true });
      }
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('unknown elements give up their text, and no style or attribute may load anything', async () => {
  const { page, context, frame } = await open();
  await waitGot(page, 'ui/notifications/initialized');
  const loads = [
    'background:url(https://t.test/a.png)',
    'background:image-set("https://t.test/a.png" 1x)',
    'background:-webkit-image-set(url(https://t.test/a.png) 1x)',
    'background:\\75 rl(https://t.test/a.png)',
    'background:u\\rl(https://t.test/a.png)',
    'background:\\000075\\000072\\00006c(https://t.test/a.png)',
    'background:URL(https://t.test/a.png)',
    'content:image(https://t.test/a.png)',
    'border-image:cross-fade(url(a.png), url(b.png), 50%)',
    'list-style:src(https://t.test/a.png)',
  ];
  const html = '<div class="grid"><figure><figcaption>图题</figcaption><mark>要紧</mark></figure>'
    + '<script>window.parent.pwned = 1</script>'
    + loads.map((st, i) => `<span class="s${i}" style="${st.replace(/"/g, '&quot;')}">${i}</span>`).join('')
    + '<span class="ok" style="--cols:4;color:var(--zhu)">好</span>'
    + '<svg viewBox="0 0 10 10"><rect class="fill" fill="url(https://t.test/a.svg#p)" width="5" height="5"/></svg></div>';
  await send(page, result({ structuredContent: { lang: 'hans' }, _meta: { [META_KEY]: html } }));
  await frame.locator('#app .grid').waitFor();
  assert.equal(await frame.locator('#app .grid').evaluate((e) => e.textContent.slice(0, 4)), '图题要紧');
  assert.equal(await frame.locator('#app').evaluate((e) => e.textContent.includes('pwned')), false);
  const styled = await frame.locator('#app span[style]').evaluateAll((els) => els.map((e) => e.className));
  assert.deepEqual(styled, ['ok']);
  assert.equal(await frame.locator('#app rect').evaluate((e) => e.hasAttribute('fill')), false);
  await context.close();
});

test('the vine beside the link is the global search\'s own drawing', async () => {
  const { page, context, frame } = await open();
  await waitGot(page, 'ui/notifications/initialized');
  await send(page, result({ structuredContent: { lang: 'hans', url: SITE }, _meta: { [META_KEY]: '<p>盘</p>' } }));
  await frame.locator('.em-foot').waitFor();
  const drawn = await frame.locator('.em-orn svg').evaluateAll((svgs) => svgs.map((s) => [s.getAttribute('viewBox'), s.innerHTML]));
  const want = await frame.locator('html').evaluate((_, paths) => {
    const s = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    s.innerHTML = paths;
    return s.innerHTML;
  }, ORNAMENTS.juancao);
  assert.deepEqual(drawn, [['0 0 42 14', want], ['0 0 42 14', want]]);
  await context.close();
});
