// A sample of each topic family opens under the program's content policy with
// no error, lays out its side list beside or below the text, and switches to
// Traditional.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, openPage, SHOTS } from './harness.js';

const suite = pageSuite();

const SAMPLES = [
  ['bazi/rizhu/gengchen.html', '庚辰日柱'],
  ['bazi/shishen/shishen.html', '食神 · 八字十神'],
  ['bazi/changsheng/yi.html', '乙木 · 十二长生'],
  ['bazi/shensha/yuanchen.html', '元辰 · 八字神煞'],
  ['ziwei/gong/minggong.html', '命宫 · 紫微斗数十二宫'],
  ['ziwei/xing/taiyin.html', '太阴星 · 中天主星'],
  ['ziwei/sihua/huake.html', '化科 · 紫微斗数四化'],
  ['zhouyi/gua/01-qian.html', '乾卦 · 乾为天'],
  ['zhouyi/yao/01-qian-jiuwu.html', '乾卦九五 · 飞龙在天，利见大人'],
  ['ganzhili/nian/2023.html', '2023年 · 癸卯兔年'],
  ['ganzhili/jieqi/dongzhi.html', '冬至 · 二十四节气第22'],
];

const shot = (path, suffix) => `${SHOTS}topic-${path.replace(/\.html$/, '').replace(/\//g, '-')}${suffix}.png`;

// One context for a whole walk: every page is a fresh load all the same, and
// the errors are counted page by page.
async function walk(paths, contextOptions, look) {
  let opened = null;
  for (const path of paths) {
    if (!opened) opened = await openPage(suite, path, { consoleErrors: true, ready: '.language-picker', contextOptions });
    else {
      await opened.page.goto(suite.url + path);
      await opened.page.waitForSelector('.language-picker');
    }
    await look(opened.page, path);
    assert.deepEqual(opened.errors, [], path);
  }
  await opened.context.close();
}

test('a sample of every family opens with no error and its side list beside the text', async () => {
  await walk(SAMPLES.map(([path]) => path), {}, async (page, path) => {
    const h1 = new Map(SAMPLES).get(path);
    assert.equal(await page.locator('h1').innerText(), h1, path);
    const side = await page.locator('.tp-side, .grel').boundingBox();
    const text = await page.locator('main article').boundingBox();
    assert.ok(side.x >= text.x + text.width, `${path}: the side list lies right of the text`);
    // The closing link of the side list leads back to the tool page.
    const app = page.locator('.tp-side__app a, .grel__app a');
    assert.match(await app.getAttribute('href'), /^\.\.\/\.\.\/[a-z]+\.html(#\d+)?$/);
    await page.screenshot({ path: shot(path, ''), fullPage: true });
  });
});

test('on a phone the side list follows the text; wide tables scroll inside their frame', async () => {
  const paths = ['bazi/shishen/shishen.html', 'zhouyi/gua/01-qian.html', 'ganzhili/nian/2023.html', 'ziwei/gong/minggong.html'];
  await walk(paths, { viewport: { width: 390, height: 844 } }, async (page, path) => {
    const side = await page.locator('.tp-side, .grel').boundingBox();
    const text = await page.locator('main article').boundingBox();
    assert.ok(side.y >= text.y + text.height - 1, `${path}: the side list lies below the text`);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(overflow <= 0, `${path}: the page scrolls sideways by ${overflow}px`);
    await page.screenshot({ path: shot(path, '-phone'), fullPage: true });
  });
});

test('Traditional: the page text and the classic are converted', async () => {
  const { page, errors, context } = await openPage(suite, 'zhouyi/yao/01-qian-jiuwu.html', { consoleErrors: true, ready: '.language-picker' });
  await page.click('.language-picker');
  await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
  await page.waitForFunction(() => document.querySelector('.tp-side__app a').textContent.includes('檢索'));
  assert.equal(await page.locator('.tp-lead').innerText(), '九五：飛龍在天，利見大人。');
  assert.match(await page.locator('h2').first().innerText(), /白話/);
  assert.deepEqual(errors, []);
  await context.close();

  // The choice carries over to the next topic page.
  const next = await openPage(suite, 'ziwei/gong/minggong.html', {
    consoleErrors: true, ready: '.language-picker', seed: { 'shared.language.v1': 'zh-Hant' },
  });
  await next.page.waitForFunction(() => document.querySelector('h1').textContent.includes('命宮'));
  await next.page.screenshot({ path: shot('ziwei/gong/minggong.html', '-hant'), fullPage: false });
  assert.deepEqual(next.errors, []);
  await next.context.close();
});
