// The help page in Chromium, in both scripts, and the seal glyph that the
// shared seal paints.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, openPage, pageSuite, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);
const PHONE = { width: 390, height: 844 };
const HANT = { 'shared.language.v1': 'zh-Hant' };

function open(path, { viewport, seed } = {}) {
  return openPage(suite, path, { contextOptions: viewport ? { viewport } : {}, seed });
}

test('the help page: crown, sections in order, the long-text column, both scripts', async () => {
  let { page, errors, context } = await open('shuoming.html');
  assert.deepEqual(await page.locator('.crown .seal i').allInnerTexts(), ['说', '明']);
  assert.deepEqual(await page.locator('main.note > section').evaluateAll((s) => s.map((e) => [e.id, e.querySelector('h2').textContent])), [
    ['dingwei', '本站是什么'], ['yinsi', '资料存在哪里'], ['ai', '在 AI 助手里用Vesmire'], ['tiaokuan', '使用条款'], ['lianxi', '联系我们'],
  ]);
  assert.match(await page.locator('.note__date').innerText(), /^最后更新：\d{4} 年 \d{1,2} 月 \d{1,2} 日$/);
  assert.deepEqual(await page.locator('#yinsi h3').allInnerTexts(), ['不登录时', '登录账号后', '经 AI 助手排盘时']);
  assert.ok((await page.locator('#dingwei strong').allInnerTexts()).includes('不构成任何决策建议'));
  assert.match(await page.locator('#ai').innerText(), /https:\/\/vesmire\.app\/mcp[\s\S]*Streamable HTTP/);
  const look = await page.evaluate(() => {
    const css = (sel) => getComputedStyle(document.querySelector(sel));
    const accent = getComputedStyle(document.documentElement).getPropertyValue('--zhu').trim();
    const probe = document.createElement('i');
    probe.style.color = accent;
    document.body.append(probe);
    const zhu = getComputedStyle(probe).color;
    probe.remove();
    return {
      width: document.querySelector('.note').getBoundingClientRect().width,
      strongWeight: css('#dingwei strong').fontWeight,
      bodyWeight: css('#dingwei p').fontWeight,
      strongColour: css('#dingwei strong').color,
      h3Colour: css('#yinsi h3').color,
      zhu,
      lineHeight: parseFloat(css('.note').lineHeight) / parseFloat(css('.note').fontSize),
    };
  });
  assert.equal(look.width, 38 * 16);
  assert.equal(look.strongWeight, look.bodyWeight, 'emphasis is colour, not bold');
  assert.equal(look.strongColour, look.zhu);
  assert.equal(look.h3Colour, look.zhu);
  assert.ok(Math.abs(look.lineHeight - 1.85) < 0.01);
  await page.screenshot({ path: `${SHOTS}shuoming.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();

  ({ page, errors, context } = await open('shuoming.html', { viewport: PHONE, seed: HANT }));
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant'
    && document.querySelector('h1').textContent === '使用說明與隱私');
  assert.equal(await page.locator('#yinsi h2').innerText(), '資料存在哪裡');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the phone page scrolls sideways by ${overflow}px`);
  await page.screenshot({ path: `${SHOTS}shuoming-phone-hant.png`, fullPage: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the seal glyph is our own picture and the seals draw it', async () => {
  const { page, errors, context } = await open('');
  await page.waitForSelector('.gate .seal--vesmire');
  const seen = await page.evaluate(async () => {
    const seal = document.querySelector('.gate .seal--vesmire');
    const mask = getComputedStyle(seal, '::before').webkitMaskImage || getComputedStyle(seal, '::before').maskImage;
    const url = /url\("?([^")]+)"?\)/.exec(mask)?.[1];
    const img = new Image();
    img.src = url;
    await img.decode();
    // The glyph covers part of its box, not all of it and not none.
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(img, 0, 0);
    const { data } = g.getImageData(0, 0, canvas.width, canvas.height);
    let opaque = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 128) opaque++;
    return { url, w: img.naturalWidth, h: img.naturalHeight, share: opaque / (data.length / 4) };
  });
  assert.match(seen.url, /\/shared\/icon\/seal-glyph\.png$/);
  assert.deepEqual([seen.w, seen.h], [146, 360]);
  assert.ok(seen.share > 0.15 && seen.share < 0.6, `glyph covers ${seen.share}`);
  await page.locator('.gate').screenshot({ path: `${SHOTS}seal-glyph-portal.png` });
  assert.deepEqual(errors, []);
  await context.close();
});
