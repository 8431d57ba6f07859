// Writes the topic pages into web/ from the engines' tables and our texts.
// A page whose text is unchanged is not rewritten, so a second run on the same
// sources touches nothing and the file table is not rebuilt.
// Run: node tools/topic-pages.mjs [--check]   (--check: report, write nothing)
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { renderPage } from './topics/template.mjs';
import { baziPages } from './topics/bazi.mjs';
import { ziweiPages } from './topics/ziwei.mjs';
import { zhouyiPages } from './topics/zhouyi.mjs';
import { ganzhiliPages } from './topics/ganzhili.mjs';

/** Every topic page as {path, html}, path relative to web/. */
export function topicPages() {
  return [...baziPages(), ...ziweiPages(), ...zhouyiPages(), ...ganzhiliPages()]
    .map((pg) => ({ path: pg.path, html: renderPage(pg), page: pg }));
}

/** Writes the pages under `webDir`; returns the paths that changed. */
export function writePages(pages, webDir, { check = false } = {}) {
  const changed = [];
  for (const { path, html } of pages) {
    const file = fileURLToPath(new URL(path, webDir));
    let old = null;
    try {
      old = readFileSync(file, 'utf8');
    } catch {
      // a new page
    }
    if (old === html) continue;
    changed.push(path);
    if (!check) {
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, html);
    }
  }
  return changed;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const check = process.argv.includes('--check');
  const t0 = performance.now();
  const pages = topicPages();
  const t1 = performance.now();
  const changed = writePages(pages, new URL('../web/', import.meta.url), { check });
  const t2 = performance.now();
  console.log(`topic pages: ${pages.length} made in ${(t1 - t0).toFixed(0)} ms, ${changed.length} ${check ? 'would change' : 'written'} in ${(t2 - t1).toFixed(0)} ms`);
  if (check && changed.length) {
    for (const p of changed.slice(0, 20)) console.log(`  ${p}`);
    process.exitCode = 1;
  }
}
