// Draws the product glyph (a V above an M, cut as two engraved capitals) and
// every picture made of it: the program's icon, the page icons, the seal mask,
// the favicons and the mail seal. Writes the SVG sources to art/icons/ (and the
// tab icon to web/shared/icon/favicon.svg) and renders the PNG sizes and
// favicon.ico in Chromium. The drawings are ours; run with
// `node tools/icon-art.mjs` after changing them.
import { mkdir, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const at = (path) => fileURLToPath(new URL(`../${path}`, import.meta.url));

const ACCENT = '#CD3338';
const PAPER = '#FDF7E4';
const INK = '#262019';
const PAGE = '#FFF5E4';

// The glyph in its own 146 × 360 box: the first letter 180 high, a gap of 36,
// the second 144 high (80% of the first, the gap 20% of it).
const FIRST = 'M4 8C16 5 34 4 47 6C45 10 43 14 43 19Q64 86 84 150L74 179L71 179Q40 100 14 26C11 18 8 12 4 8Z'
  + 'M103 8C116 6 130 6 143 7C140 10 137 13 134 18Q104 100 76 179L72 179L70 168Q92 92 112 20C110 15 107 11 103 8Z';
const SECOND = 'M6 221C14 219 24 219 32 221C29 226 27 232 27 240L27 336C28 344 31 350 37 355C27 357 13 357 3 355C9 350 13 344 14 336L14 240C14 232 11 226 6 221Z'
  + 'M20 219C30 218 40 218 50 219Q66 262 86 306L79 340L76 340Q54 280 20 219Z'
  + 'M73 332Q96 276 121 219L131 221Q106 282 82 340L77 340Z'
  + 'M112 220C122 218 134 218 143 220C139 226 137 232 137 240L137 336C138 344 140 350 145 355C134 357 117 357 104 355C110 350 113 344 114 336L114 240C114 232 114 226 112 220Z';
const GLYPH_W = 146;
const GLYPH_H = 360;
// The second letter alone, as the tab icons show it.
const SECOND_BOX = { x: 3, y: 218, w: 142, h: 139 };

const svg = (w, h, body, extra = '') => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}"${extra}>\n${body}\n</svg>\n`;

// The whole glyph centred in a square of side `size`, `share` of its height.
function glyphIn(size, share, fill) {
  const scale = (size * share) / GLYPH_H;
  const x = (size - GLYPH_W * scale) / 2;
  const y = (size - GLYPH_H * scale) / 2;
  return `<g transform="translate(${+x.toFixed(3)} ${+y.toFixed(3)}) scale(${+scale.toFixed(5)})" fill="${fill}"><path d="${FIRST}"/><path d="${SECOND}"/></g>`;
}

function secondIn(size, share, attrs) {
  const scale = (size * share) / SECOND_BOX.w;
  const x = (size - SECOND_BOX.w * scale) / 2 - SECOND_BOX.x * scale;
  const y = (size - SECOND_BOX.h * scale) / 2 - SECOND_BOX.y * scale;
  return `<g transform="translate(${+x.toFixed(3)} ${+y.toFixed(3)}) scale(${+scale.toFixed(5)})" ${attrs}><path d="${SECOND}"/></g>`;
}

// A seal: the accent ground with rounded corners, a faint inner ring, the glyph.
function seal(size, radius) {
  const ring = size / 64;
  return svg(size, size, [
    `<rect width="${size}" height="${size}" rx="${radius}" fill="${ACCENT}"/>`,
    `<rect x="${ring * 2}" y="${ring * 2}" width="${size - ring * 4}" height="${size - ring * 4}" rx="${Math.max(0, radius - ring * 2)}" fill="none" stroke="${PAPER}" stroke-opacity=".34" stroke-width="${ring}"/>`,
    glyphIn(size, 0.76, PAPER),
  ].join('\n'));
}

const SOURCES = {
  // The program's icon and the page icons that may have their own corners.
  'art/icons/icon.svg': seal(512, 64),
  // Home screens cut their own shape: a full square, the glyph inside the central 60%.
  'art/icons/maskable.svg': svg(512, 512, `<rect width="512" height="512" fill="${ACCENT}"/>\n${glyphIn(512, 0.58, PAPER)}`),
  'art/icons/apple-touch-icon.svg': svg(180, 180, `<rect width="180" height="180" fill="${ACCENT}"/>\n${glyphIn(180, 0.74, PAPER)}`),
  'art/icons/mail-seal.svg': seal(168, 16),
  // The mask of the seal: only its shape counts.
  'art/icons/seal-glyph.svg': svg(GLYPH_W, GLYPH_H, `<g fill="${PAPER}"><path d="${FIRST}"/><path d="${SECOND}"/></g>`),
  // Tab fallback: dark ink with a light outline, readable on light and dark tab bars.
  'art/icons/favicon-ico.svg': svg(48, 48, secondIn(48, 0.86, `fill="${INK}" stroke="${PAGE}" stroke-width="6" paint-order="stroke" stroke-linejoin="round"`)),
  'web/shared/icon/favicon.svg': svg(128, 128, [
    `<style>path{fill:${INK}}@media (prefers-color-scheme: dark){path{fill:${PAGE}}}</style>`,
    secondIn(128, 0.9, ''),
  ].join('\n')),
};

const RENDERS = [
  ['art/icons/icon.svg', 'icons/32x32.png', 32],
  ['art/icons/icon.svg', 'icons/48x48.png', 48],
  ['art/icons/icon.svg', 'icons/128x128.png', 128],
  ['art/icons/icon.svg', 'icons/128x128@2x.png', 256],
  ['art/icons/icon.svg', 'web/shared/icon/icon-192.png', 192],
  ['art/icons/icon.svg', 'web/shared/icon/icon-512.png', 512],
  ['art/icons/maskable.svg', 'web/shared/icon/maskable-512.png', 512],
  ['art/icons/apple-touch-icon.svg', 'web/shared/icon/apple-touch-icon.png', 180],
  ['art/icons/mail-seal.svg', 'web/shared/icon/mail-seal.png', 168],
  ['art/icons/seal-glyph.svg', 'web/shared/icon/seal-glyph.png', [GLYPH_W, GLYPH_H]],
];
const ICO = ['art/icons/favicon-ico.svg', 'web/favicon.ico', [16, 32, 48]];

// An ICO file whose images are PNGs, smallest first.
function ico(pngs) {
  const head = Buffer.alloc(6 + 16 * pngs.length);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(pngs.length, 4);
  let offset = head.length;
  pngs.forEach(([size, png], i) => {
    const e = 6 + 16 * i;
    head.writeUInt8(size % 256, e);
    head.writeUInt8(size % 256, e + 1);
    head.writeUInt16LE(1, e + 4);
    head.writeUInt16LE(32, e + 6);
    head.writeUInt32LE(png.length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += png.length;
  });
  return Buffer.concat([head, ...pngs.map(([, png]) => png)]);
}

await mkdir(at('art/icons'), { recursive: true });
await mkdir(at('icons'), { recursive: true });
await mkdir(at('web/shared/icon'), { recursive: true });
for (const [path, text] of Object.entries(SOURCES)) await writeFile(at(path), text);

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
const page = await browser.newPage({ deviceScaleFactor: 1 });
async function render(source, w, h) {
  await page.setViewportSize({ width: w, height: h });
  const markup = SOURCES[source].replace(/ width="\d+" height="\d+"/, ` width="${w}" height="${h}"`);
  await page.setContent(`<!doctype html><style>html,body{margin:0;background:transparent}svg{display:block}</style>${markup}`);
  return page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: w, height: h } });
}
try {
  for (const [source, out, size] of RENDERS) {
    const [w, h] = Array.isArray(size) ? size : [size, size];
    await writeFile(at(out), await render(source, w, h));
  }
  const [source, out, sizes] = ICO;
  const pngs = [];
  for (const s of sizes) pngs.push([s, await render(source, s, s)]);
  await writeFile(at(out), ico(pngs));
} finally {
  await browser.close();
}
