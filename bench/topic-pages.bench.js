// Prints what making the topic pages costs, family by family, and their size.
// Run: node bench/topic-pages.bench.js
import { performance } from 'node:perf_hooks';
import { brotliCompressSync } from 'node:zlib';

const t0 = performance.now();
const { renderPage } = await import('../tools/topics/template.mjs');
const families = {
  bazi: (await import('../tools/topics/bazi.mjs')).baziPages,
  ziwei: (await import('../tools/topics/ziwei.mjs')).ziweiPages,
  zhouyi: (await import('../tools/topics/zhouyi.mjs')).zhouyiPages,
  ganzhili: (await import('../tools/topics/ganzhili.mjs')).ganzhiliPages,
};
console.log(`module load: ${(performance.now() - t0).toFixed(0)} ms`);

let pages = 0, bytes = 0, packed = 0;
for (const [name, make] of Object.entries(families)) {
  const a = performance.now();
  const html = make().map(renderPage);
  const ms = performance.now() - a;
  const size = html.reduce((s, h) => s + Buffer.byteLength(h), 0);
  const br = html.reduce((s, h) => s + brotliCompressSync(h).length, 0);
  pages += html.length; bytes += size; packed += br;
  console.log(`${name}: ${html.length} pages in ${ms.toFixed(0)} ms, ${(size / 1024).toFixed(0)} KiB, ${(br / 1024).toFixed(0)} KiB brotli`);
}
console.log(`all: ${pages} pages, ${(bytes / 1048576).toFixed(1)} MiB, ${(packed / 1048576).toFixed(2)} MiB brotli (page by page)`);
