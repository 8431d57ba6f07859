// The download page in Chromium, in both scripts: the Android entry against
// every kind of release reply, and the update dialog, inert outside the
// Android app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, pageSuite, serveShellRules } from './harness.js';
import { REQUEST_MS } from '../../web/shared/time-limit.js';

const suite = pageSuite(serveShellRules);
const PHONE = { width: 390, height: 844 };
const HANT = { 'shared.language.v1': 'zh-Hant' };

const RELEASE = {
  format: 1,
  packageName: 'app.vesmire',
  version: '1.2.3',
  versionCode: 1002003,
  minSdk: 26,
  size: 31457280,
  sha256: '0f'.repeat(32),
  certificateSha256: 'ab'.repeat(32),
  abis: ['arm64-v8a', 'x86_64'],
  notes: '修正节气换月的边界。',
  url: 'https://vesmire.app/download/android/1002003/vesmire.apk',
};

// Answers the release lookup: a status with a JSON body, 'abort' for a network failure.
function releaseInit(reply) {
  return async (context) => {
    await context.route('**/api/releases/android', (route) => {
      if (reply === 'abort') return route.abort();
      const [status, body] = reply;
      return route.fulfill({ status, contentType: 'application/json', body: body === undefined ? '' : JSON.stringify(body) });
    });
  };
}

async function openDownload(options = {}) {
  const context = await suite.browser.newContext({ locale: 'zh-CN', viewport: options.viewport ?? { width: 1280, height: 900 } });
  if (options.seed) {
    await context.addInitScript((values) => {
      for (const [k, v] of Object.entries(values)) localStorage.setItem(k, v);
    }, options.seed);
  }
  const requests = [];
  await releaseInit(options.reply ?? [204])(context);
  context.on('request', (r) => {
    if (r.url().includes('/api/releases/android')) requests.push(r);
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`${suite.url}xiazai.html`);
  await page.waitForLoadState('load');
  return { page, context, errors, requests };
}

const status = (page) => page.locator('[data-android-status]').innerText();

test('the download page: the Android entry for each kind of release reply', async () => {
  const unopened = '安卓下载暂未开放，请稍后再来。';
  const cases = [
    ['nothing published', [204], '官网版准备中，暂未开放下载。'],
    ['service unreachable', 'abort', unopened],
    ['server error', [502, { error: 'down' }], unopened],
    ['not JSON', [200], unopened],
    ['another package', [200, { ...RELEASE, packageName: 'app.other' }], unopened],
    ['a download elsewhere', [200, { ...RELEASE, url: 'https://evil.example/download/android/1002003/vesmire.apk' }], unopened],
  ];
  for (const [name, reply, text] of cases) {
    const { page, context, errors, requests } = await openDownload({ reply });
    // Mounting once more and awaiting it leaves the entry as the page's own run does.
    await page.evaluate(async () => (await import('/xiazai/android.js')).mountAndroidDownload(document));
    assert.equal(await status(page), text, name);
    assert.equal(await page.locator('[data-android-download]').isHidden(), true, name);
    assert.equal(await page.locator('[data-android-notes]').isHidden(), true, name);
    if (reply !== 'abort') {
      assert.equal(requests.length, 2, name);
      assert.ok(requests.every((r) => r.method() === 'GET'), name);
    }
    assert.deepEqual(errors, [], name);
    await context.close();
  }
});

test('a release lookup that never answers ends in the quiet status line after the time limit', async () => {
  const context = await suite.browser.newContext({ locale: 'zh-CN' });
  await context.route('**/api/releases/android', () => {});
  const page = await context.newPage();
  await page.clock.install();
  await page.goto(`${suite.url}xiazai.html`);
  await page.waitForLoadState('load');
  await page.clock.fastForward(REQUEST_MS);
  await page.waitForFunction(() => document.querySelector('[data-android-status]').textContent === '安卓下载暂未开放，请稍后再来。');
  await context.close();
});

test('a published release fills the Android entry; outside downloads open in a new window', async () => {
  let { page, context, errors, requests } = await openDownload({ reply: [200, RELEASE] });
  await page.waitForSelector('[data-android-download]:not([hidden])');
  assert.equal(await status(page), '1.2.3 · 30.0 MB · Android 8.0 或更新 · 64 位 ARM、64 位 Intel');
  const button = page.locator('[data-android-download]');
  assert.equal(await button.getAttribute('href'), RELEASE.url);
  assert.equal(await button.getAttribute('target'), '_blank');
  assert.equal(await button.innerText(), '下载安卓 APK');
  assert.equal(await page.locator('[data-android-notes]').innerText(), RELEASE.notes);
  // Cookies and cache stay out of the lookup.
  assert.equal(requests[0].headers().cookie, undefined);
  // The installers are the service's files at its own path: a copy of the site
  // hands out its own, and the desktop program passes these links to the
  // system browser on the service.
  assert.deepEqual(await page.locator('#mac a[href], #windows a[href]').evaluateAll((as) => as.map((a) => [a.textContent, a.getAttribute('href'), a.target])), [
    ['下载 Mac 版（.dmg）', '/download/vesmire-mac.dmg', '_blank'],
    ['SHA-256 校验值', '/download/vesmire-mac.dmg.sha256', '_blank'],
    ['下载 Windows 版（.exe）', '/download/vesmire-windows-setup.exe', '_blank'],
    ['SHA-256 校验值', '/download/vesmire-windows-setup.exe.sha256', '_blank'],
  ]);
  // The unsigned builds can be started by following the page, after the checksum.
  const mac = await page.locator('#mac').innerText();
  assert.match(mac, /shasum -a 256[\s\S]*仍要打开[\s\S]*xattr -dr com\.apple\.quarantine \/Applications\/Vesmire\.app/);
  assert.match(await page.locator('#windows').innerText(), /certutil -hashfile[\s\S]*“更多信息”，再点“仍要运行”/);
  assert.equal(await page.locator('.dl__ver [data-version]').innerText(), '0.1.13');
  const btn = await page.locator('#mac .dl__btn').evaluate((a) => {
    const s = getComputedStyle(a);
    return [s.display, s.borderTopWidth, s.borderTopLeftRadius];
  });
  assert.deepEqual(btn, ['inline-block', '1px', '2px']);
  await page.screenshot({ path: `${SHOTS}xiazai.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();

  ({ page, context, errors } = await openDownload({ reply: [200, { ...RELEASE, notes: '' }], viewport: PHONE, seed: HANT }));
  await page.waitForSelector('[data-android-download]:not([hidden])');
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant'
    && document.querySelector('h1').textContent === '下載 App');
  assert.equal(await page.locator('[data-android-notes]').isHidden(), true);
  assert.equal(await page.locator('#shuoming h2').innerText(), '須知');
  // File names and commands stay as written.
  assert.equal(await page.locator('#windows code').first().innerText(), 'Vesmire安装程序.exe');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the phone page scrolls sideways by ${overflow}px`);
  await page.screenshot({ path: `${SHOTS}xiazai-phone-hant.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the update dialog does nothing outside the Android app and checks inside it', async () => {
  let { page, context, errors } = await openDownload({ reply: [200, RELEASE] });
  const call = () => page.evaluate(async () => {
    const m = await import('/mobile/update-ui.js');
    const done = m.showAndroidUpdate(document);
    return done === null ? null : (await done, document.querySelector('dialog.sheet [data-up="status"]').textContent);
  });
  assert.equal(await call(), null);
  assert.equal(await page.locator('[data-up]').count(), 0);
  await context.close();

  const bridge = ([version, arch]) => {
    window.__VESMIRE_MOBILE__ = { source: 'website', platform: 'android', version, arch };
  };
  for (const [version, arch, reply, expected] of [
    ['1.2.0', 'aarch64', [200, RELEASE], '发现新版 1.2.3 · 30.0 MB · 需要 Android 8.0 或更新。'],
    ['1.2.3', 'aarch64', [200, RELEASE], '当前已是最新版本。'],
    ['1.2.0', 'arm', [200, RELEASE], '新版暂不适用于这台设备，请保留当前版本。'],
    ['1.2.0', 'aarch64', [204], '正式版本尚未开放下载。'],
    ['1.2.0', 'aarch64', [500, {}], '暂时无法检查更新，请联网后重试。'],
  ]) {
    context = await suite.browser.newContext({ locale: 'zh-CN' });
    await context.addInitScript(bridge, [version, arch]);
    await releaseInit(reply)(context);
    page = await context.newPage();
    errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.goto(`${suite.url}xiazai.html`);
    assert.equal(await call(), expected);
    assert.equal(await page.locator('dialog.sheet[open]:has([data-up]) h2').innerText(), 'App 更新');
    assert.equal(await page.locator('[data-up="installed"]').innerText(), `当前版本 ${version}`);
    const available = expected.startsWith('发现新版');
    assert.equal(await page.locator('[data-up="download"]').isVisible(), available);
    assert.equal(await page.locator('[data-up="help"]').isVisible(), available);
    assert.equal(await page.locator('[data-up="check"]').isDisabled(), false);
    if (available) assert.equal(await page.locator('[data-up="download"]').getAttribute('href'), RELEASE.url);
    // A second call reopens the same dialog; a click on the backdrop closes it.
    await page.mouse.click(5, 5);
    await page.waitForFunction(() => !document.querySelector('[data-up="status"]').closest('dialog').open);
    assert.equal(await call(), expected);
    assert.equal(await page.locator('dialog.sheet:has([data-up])').count(), 1);
    assert.deepEqual(errors, [], `${version} ${arch}`);
    await context.close();
  }
});
