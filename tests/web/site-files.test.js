// The files the site serves at its root and the pictures under shared/icon:
// the sitemap against the pages actually in the tree, robots.txt, the web app
// manifest, the search-engine key file, and the size of every icon.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { htmlPages, sitemapOrder, sitemapXml } from '../../tools/sitemap.mjs';

const WEB = new URL('../../web/', import.meta.url);
const read = (path, base = WEB) => readFileSync(new URL(path, base));
const ORIGIN = 'https://vesmire.app/';
const ROOT_ORDER = ['index.html', 'meihua.html', 'liuyao.html', 'bazi.html', 'ziwei.html', 'xuankong.html', 'qimen.html',
  'liuren.html', 'ganzhili.html', 'zhouyi.html', 'zhiyingbi.html', 'shuoming.html', 'xiazai.html'];

function entries(xml) {
  return [...xml.matchAll(/<url>([\s\S]*?)<\/url>/g)].map(([, body]) => ({
    loc: /<loc>([^<]*)<\/loc>/.exec(body)?.[1],
    lastmod: /<lastmod>([^<]*)<\/lastmod>/.exec(body)?.[1],
    links: [...body.matchAll(/<xhtml:link rel="alternate" hreflang="([^"]+)" href="([^"]+)"\/>/g)].map((m) => [m[1], m[2]]),
  }));
}

const pathOf = (loc) => {
  const path = loc.slice(ORIGIN.length);
  return path === '' ? 'index.html' : path;
};

test('the sitemap lists every page of the tree twice, plain then /hans/, with its alternates', () => {
  const xml = read('sitemap.xml').toString();
  assert.match(xml, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<urlset xmlns="http:\/\/www\.sitemaps\.org\/schemas\/sitemap\/0\.9" xmlns:xhtml="http:\/\/www\.w3\.org\/1999\/xhtml">/);
  const list = entries(xml);
  assert.equal(list.length % 2, 0);
  const listed = [];
  for (let i = 0; i < list.length; i += 2) {
    const [plain, hans] = [list[i], list[i + 1]];
    assert.ok(plain.loc.startsWith(ORIGIN) && !plain.loc.startsWith(`${ORIGIN}hans/`), plain.loc);
    const page = pathOf(plain.loc);
    assert.equal(hans.loc, `${ORIGIN}hans/${page === 'index.html' ? '' : page}`);
    for (const e of [plain, hans]) {
      assert.match(e.lastmod, /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/);
      assert.deepEqual(e.links, [['zh-Hant', plain.loc], ['zh-Hans', hans.loc], ['x-default', plain.loc]]);
    }
    assert.equal(plain.lastmod, hans.lastmod);
    listed.push(page);
  }
  // Exactly the HTML files that the file table takes from web/, each once.
  const present = htmlPages(fileURLToPath(WEB));
  assert.deepEqual([...listed].sort(), [...present].sort(), 'run node tools/sitemap.mjs');
  assert.equal(new Set(listed).size, listed.length);
  const roots = listed.filter((p) => !p.includes('/'));
  assert.deepEqual(roots.slice(0, ROOT_ORDER.length), ROOT_ORDER.filter((p) => present.includes(p)));
  assert.deepEqual(listed.slice(0, roots.length), roots, 'root pages come before the topic pages');
  // A folder's pages stand together.
  const folders = listed.map((p) => p.replace(/[^/]*$/, ''));
  const seen = new Set();
  folders.forEach((f, i) => {
    if (f !== folders[i - 1]) {
      assert.ok(!seen.has(f), `${f} split`);
      seen.add(f);
    }
  });
});

test('sitemap order: the portal, the tools, help and download, then the topic families', () => {
  const pages = ['zhouyi/yao/01-qian-chujiu.html', 'ganzhili/jieqi/lichun.html', 'ganzhili/nian/2060.html',
    'ganzhili/nian/1920.html', 'bazi/rizhu/jiazi.html', 'bazi/shensha/tianyi.html', 'bazi/changsheng/jia.html',
    'bazi/shishen/shishen.html', 'ziwei/sihua/hualu.html', 'ziwei/gong/ming.html', 'ziwei/xing/ziwei.html',
    'zhouyi/gua/02-kun.html', 'zhouyi/gua/01-qian.html', 'xiazai.html', 'shuoming.html', 'zhiyingbi.html',
    'zhouyi.html', 'ganzhili.html', 'liuren.html', 'qimen.html', 'xuankong.html', 'ziwei.html', 'bazi.html',
    'liuyao.html', 'meihua.html', 'index.html'];
  assert.deepEqual(sitemapOrder(pages), [...ROOT_ORDER, 'zhouyi/gua/01-qian.html', 'zhouyi/gua/02-kun.html',
    'ziwei/xing/ziwei.html', 'ziwei/gong/ming.html', 'ziwei/sihua/hualu.html', 'bazi/shishen/shishen.html',
    'bazi/changsheng/jia.html', 'bazi/shensha/tianyi.html', 'bazi/rizhu/jiazi.html', 'ganzhili/nian/1920.html',
    'ganzhili/nian/2060.html', 'ganzhili/jieqi/lichun.html', 'zhouyi/yao/01-qian-chujiu.html']);
  const xml = sitemapXml(['ziwei/xing/ziwei.html', 'index.html'], (p) => (p === 'index.html' ? '2026-01-02' : '2026-03-04'));
  assert.deepEqual(entries(xml).map((e) => [e.loc, e.lastmod]), [
    [ORIGIN, '2026-01-02'], [`${ORIGIN}hans/`, '2026-01-02'],
    [`${ORIGIN}ziwei/xing/ziwei.html`, '2026-03-04'], [`${ORIGIN}hans/ziwei/xing/ziwei.html`, '2026-03-04']]);
});

test('robots.txt, the manifest and the search-engine key file', () => {
  assert.equal(read('robots.txt').toString(), 'User-agent: *\nAllow: /\nDisallow: /api/\n\nSitemap: https://vesmire.app/sitemap.xml\n');
  const manifest = JSON.parse(read('manifest.webmanifest'));
  assert.deepEqual(manifest, {
    name: 'Vesmire',
    short_name: 'Vesmire',
    description: '梅花易数、六爻、四柱八字、干支历法、玄空飞星、奇门遁甲、大六壬、紫微斗数、周易速查',
    lang: 'zh-Hans',
    start_url: '/',
    scope: '/',
    display: 'browser',
    background_color: '#FFF5E4',
    theme_color: '#FFF5E4',
    icons: [
      { src: 'shared/icon/icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
      { src: 'shared/icon/icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
      { src: 'shared/icon/maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
    ],
  });
  const keys = readdirSync(WEB).filter((f) => f.endsWith('.txt') && f !== 'robots.txt');
  assert.equal(keys.length, 1);
  assert.match(keys[0], /^[0-9a-f]{32}\.txt$/);
  assert.equal(read(keys[0]).toString(), keys[0].slice(0, 32));
});

// Width, height and colour type of a PNG.
function png(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'not a PNG');
  assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20), bytes[25]];
}

test('every icon has its size and keeps transparency', () => {
  const RGBA = 6;
  for (const [file, w, h, base] of [
    ['shared/icon/icon-192.png', 192, 192], ['shared/icon/icon-512.png', 512, 512],
    ['shared/icon/maskable-512.png', 512, 512], ['shared/icon/apple-touch-icon.png', 180, 180],
    ['shared/icon/mail-seal.png', 168, 168], ['shared/icon/seal-glyph.png', 146, 360],
    ['32x32.png', 32, 32, '../../icons/'], ['48x48.png', 48, 48, '../../icons/'],
    ['128x128.png', 128, 128, '../../icons/'],
    ['128x128@2x.png', 256, 256, '../../icons/'],
  ]) {
    const [pw, ph, type] = png(read(file, base ? new URL(base, import.meta.url) : WEB));
    assert.deepEqual([pw, ph], [w, h], file);
    if (file.includes('seal-glyph')) assert.equal(type, RGBA, 'the seal mask needs an alpha channel');
  }
  const ico = read('favicon.ico');
  assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2), ico.readUInt16LE(4)], [0, 1, 3]);
  const sizes = [0, 1, 2].map((i) => {
    const e = 6 + 16 * i;
    const [size, offset] = [ico.readUInt32LE(e + 8), ico.readUInt32LE(e + 12)];
    const [w, h] = png(ico.subarray(offset, offset + size));
    assert.deepEqual([ico[e], ico[e + 1]], [w, h]);
    return w;
  });
  assert.deepEqual(sizes, [16, 32, 48]);

  const svg = read('shared/icon/favicon.svg').toString();
  assert.match(svg, /viewBox="0 0 128 128"/);
  assert.match(svg, /#262019/);
  assert.match(svg, /@media \(prefers-color-scheme: dark\)\{path\{fill:#FFF5E4\}\}/);
  assert.doesNotMatch(svg.replace(/xmlns="[^"]*"/, ''), /href|url\(|https?:/, 'the tab icon refers to nothing outside');
  assert.deepEqual(readdirSync(new URL('shared/icon/', WEB)).sort(), ['README.md', 'apple-touch-icon.png', 'favicon.svg',
    'icon-192.png', 'icon-512.png', 'mail-seal.png', 'maskable-512.png', 'seal-glyph.png']);
});
