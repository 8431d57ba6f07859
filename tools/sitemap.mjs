// Writes web/sitemap.xml from the HTML pages under web/: every page twice, its
// ordinary address and the same path under /hans/, each with its date of last
// change (the last commit that touched it, or today when it has changes not yet
// committed) and the three language alternates. Run `node tools/sitemap.mjs`
// after adding, removing or changing pages.
import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const ORIGIN = 'https://vesmire.app';
const WEB = fileURLToPath(new URL('../web/', import.meta.url));

// The root pages in the order of the tool directory, then the topic families.
const ROOT = ['index.html', 'meihua.html', 'liuyao.html', 'bazi.html', 'ziwei.html', 'xuankong.html', 'qimen.html',
  'liuren.html', 'ganzhili.html', 'zhouyi.html', 'zhiyingbi.html', 'shuoming.html', 'xiazai.html'];
const FAMILIES = ['zhouyi/gua/', 'ziwei/xing/', 'ziwei/gong/', 'ziwei/sihua/', 'bazi/shishen/', 'bazi/changsheng/',
  'bazi/shensha/', 'bazi/rizhu/', 'ganzhili/nian/', 'ganzhili/jieqi/', 'zhouyi/yao/'];

export function htmlPages(dir = WEB, prefix = '') {
  const out = [];
  for (const entry of readdirSync(dir + prefix, { withFileTypes: true })) {
    if (entry.isDirectory()) out.push(...htmlPages(dir, `${prefix}${entry.name}/`));
    else if (entry.name.endsWith('.html')) out.push(prefix + entry.name);
  }
  return out;
}

const byteOrder = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

// Root pages first in their order, then each family in file-name order, then
// any other page in path order.
export function sitemapOrder(pages) {
  const rank = (p) => {
    const root = ROOT.indexOf(p);
    if (root >= 0) return root;
    const family = FAMILIES.findIndex((f) => p.startsWith(f) && !p.slice(f.length).includes('/'));
    return family >= 0 ? ROOT.length + family : ROOT.length + FAMILIES.length;
  };
  return [...pages].sort((a, b) => rank(a) - rank(b) || byteOrder(a, b));
}

export const pageUrl = (page, hans = false) => `${ORIGIN}/${hans ? 'hans/' : ''}${page === 'index.html' ? '' : page}`;

export function sitemapXml(pages, lastmod) {
  const entry = (page, hans) => [
    '  <url>',
    `    <loc>${pageUrl(page, hans)}</loc>`,
    `    <lastmod>${lastmod(page)}</lastmod>`,
    `    <xhtml:link rel="alternate" hreflang="zh-Hant" href="${pageUrl(page)}"/>`,
    `    <xhtml:link rel="alternate" hreflang="zh-Hans" href="${pageUrl(page, true)}"/>`,
    `    <xhtml:link rel="alternate" hreflang="x-default" href="${pageUrl(page)}"/>`,
    '  </url>',
  ].join('\n');
  return ['<?xml version="1.0" encoding="UTF-8"?>',
    '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9" xmlns:xhtml="http://www.w3.org/1999/xhtml">',
    ...sitemapOrder(pages).flatMap((p) => [entry(p, false), entry(p, true)]),
    '</urlset>', ''].join('\n');
}

// Dates of last change from one walk of the history.
function lastChanges() {
  const git = (...args) => execFileSync('git', args, { cwd: WEB, encoding: 'utf8', maxBuffer: 64 << 20 });
  const dates = new Map();
  let date = null;
  for (const line of git('log', '--format=@%cs', '--name-only', '--relative', '--', '.').split('\n')) {
    if (line.startsWith('@')) date = line.slice(1);
    else if (line && !dates.has(line)) dates.set(line, date);
  }
  const changed = new Set([...git('diff', '--name-only', '--relative', 'HEAD', '--', '.').split('\n'),
    ...git('ls-files', '--others', '--exclude-standard', '--', '.').split('\n')].filter(Boolean));
  const today = new Date().toISOString().slice(0, 10);
  return (page) => (changed.has(page) || !dates.has(page) ? today : dates.get(page));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const pages = htmlPages();
  writeFileSync(`${WEB}sitemap.xml`, sitemapXml(pages, lastChanges()));
  console.log(`sitemap.xml: ${pages.length} pages, ${pages.length * 2} entries`);
}
