// Prints the cost of the Traditional dictionary and of repainting a large page.
// Run: node bench/language.bench.js
import { performance } from 'node:perf_hooks';
import { mkdtemp, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WEB_ROOT, launchBrowser, serveStatic } from '../tests/browser/harness.js';

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

// Node: module load and converter build.
{
  let t = performance.now();
  const language = await import('../web/shared/language.js');
  console.log(`node: language.js with the small dictionary, load: ${(performance.now() - t).toFixed(1)} ms`);
  t = performance.now();
  language.toSimplified('開元通寶');
  console.log(`node: Simplified converter, first use: ${(performance.now() - t).toFixed(1)} ms`);
  t = performance.now();
  await language.loadTraditional();
  console.log(`node: cn2tw.js load and Traditional converter build: ${(performance.now() - t).toFixed(1)} ms`);
}

// Chromium: a page of about 50,000 Chinese characters.
const SENTENCE = '立春之后日短夜长渐转，节气由太阳黄经决定，月份则依朔望而定；排盘时先定年柱与月柱，再看日柱和时柱，'
  + '天干地支相冲相合各有说法，账号登录后可保存命盘与默认设置。';
const page = `<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>排盘说明</title>
<script type="module" src="/shared/language-ui.js"></script></head><body><main id="main"></main></body></html>`;

const root = await mkdtemp(join(tmpdir(), 'language-bench-'));
await writeFile(join(root, 'index.html'), page);
await symlink(join(WEB_ROOT, 'shared'), join(root, 'shared'), 'dir');
const server = await serveStatic(root);
const browser = await launchBrowser();
try {
  const tab = await (await browser.newContext({ locale: 'zh-CN' })).newPage();
  await tab.goto(server.url);
  const figures = await tab.evaluate(async (sentence) => {
    const main = document.getElementById('main');
    let chars = 0;
    let html = '';
    for (let i = 0; chars < 50000; i++) {
      html += `<section title="第${i}节说明"><h3>节气与干支</h3><p>${sentence}</p><p>${sentence}</p></section>`;
      chars += 2 * sentence.length + 9;
    }
    main.innerHTML = html;
    await new Promise((ok) => setTimeout(ok, 50));

    const language = await import('/shared/language.js');
    const { mountLanguage } = await import('/shared/language-ui.js');
    const controller = mountLanguage(document, localStorage);
    let t = performance.now();
    await language.loadTraditional();
    const load = performance.now() - t;

    const toHant = [];
    const toHans = [];
    for (let i = 0; i < 7; i++) {
      t = performance.now();
      controller.setLanguage('zh-Hant');
      toHant.push(performance.now() - t);
      t = performance.now();
      controller.setLanguage('zh-Hans');
      toHans.push(performance.now() - t);
    }
    return { chars, nodes: main.querySelectorAll('*').length, load, toHant, toHans };
  }, SENTENCE);
  console.log(`chromium: cn2tw.js load and Traditional converter build: ${figures.load.toFixed(1)} ms`);
  console.log(`chromium: page of ${figures.chars} characters, ${figures.nodes} elements`);
  console.log(`chromium: repaint into Traditional: first ${figures.toHant[0].toFixed(1)} ms, median of 7 ${median(figures.toHant).toFixed(1)} ms`);
  console.log(`chromium: repaint back to Simplified: first ${figures.toHans[0].toFixed(1)} ms, median of 7 ${median(figures.toHans).toFixed(1)} ms`);
} finally {
  await browser.close();
  await server.close();
  await rm(root, { recursive: true, force: true });
}
