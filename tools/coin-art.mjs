// Draws the ten coin pictures (five types, face and back) as SVG and renders
// each to a 256 × 256 WebP with transparency in Chromium. The drawings are
// ours; run with `node tools/coin-art.mjs` after changing them.
import { mkdir, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const OUT = fileURLToPath(new URL('../web/shared/coins/', import.meta.url));
const SRC = fileURLToPath(new URL('../web/shared/coins/art/', import.meta.url));

// [id, characters with their places (t top, b bottom, r right, l left), metal tone, inner rim, back mark]
const TYPES = [
  ['banliang', [['半', 'r'], ['兩', 'l']], ['#b59a63', '#7d6434', '#4d3b1c'], false, 'none'],
  ['wuzhu', [['五', 'r'], ['銖', 'l']], ['#b39356', '#7a5d2c', '#47361a'], true, 'rims'],
  ['kaiyuan', [['開', 't'], ['元', 'b'], ['通', 'r'], ['寶', 'l']], ['#c2a15e', '#86662f', '#503b19'], false, 'crescent'],
  ['songyuan', [['宋', 't'], ['元', 'b'], ['通', 'r'], ['寶', 'l']], ['#b8a068', '#7b6538', '#4a3b1e'], false, 'plain'],
  ['yongle', [['永', 't'], ['樂', 'b'], ['通', 'r'], ['寶', 'l']], ['#c7a869', '#8a6c35', '#54411d'], true, 'plain'],
];

const PLACE = { t: [128, 66], b: [128, 206], r: [192, 136], l: [64, 136] };

function svg([id, chars, [light, mid, dark], innerRim, mark], side) {
  const seed = id.length * 7 + (side === 'back' ? 3 : 0);
  const rim = id === 'banliang' ? 0 : 1;
  const parts = [];
  parts.push(`<defs>
  <radialGradient id="metal" cx="42%" cy="36%" r="70%"><stop offset="0" stop-color="${light}"/><stop offset=".6" stop-color="${mid}"/><stop offset="1" stop-color="${dark}"/></radialGradient>
  <filter id="wear" x="0" y="0" width="100%" height="100%"><feTurbulence type="fractalNoise" baseFrequency=".9" numOctaves="2" seed="${seed}"/><feColorMatrix values="0 0 0 0 .2  0 0 0 0 .3  0 0 0 0 .22  0 0 0 .55 -.18"/><feComposite in2="SourceGraphic" operator="in"/></filter>
  <filter id="emboss"><feDropShadow dx="-1" dy="-1" stdDeviation=".6" flood-color="#fff3c8" flood-opacity=".55"/><feDropShadow dx="1.4" dy="1.6" stdDeviation="1" flood-color="#2d2110" flood-opacity=".7"/></filter>
  <filter id="feather"><feGaussianBlur stdDeviation=".7"/></filter>
  <mask id="hole"><circle cx="128" cy="128" r="124" fill="#fff" filter="url(#feather)"/><rect x="108" y="108" width="40" height="40" fill="#000"/></mask>
</defs>`);
  parts.push('<g mask="url(#hole)">');
  parts.push('<circle cx="128" cy="128" r="124" fill="url(#metal)"/>');
  parts.push('<circle cx="128" cy="128" r="124" fill="#000" filter="url(#wear)"/>');
  const ring = (r, w) => `<circle cx="128" cy="128" r="${r}" fill="none" stroke="${mid}" stroke-width="${w}" filter="url(#emboss)"/>`;
  const square = (s, w) => `<rect x="${128 - s}" y="${128 - s}" width="${2 * s}" height="${2 * s}" fill="none" stroke="${mid}" stroke-width="${w}" filter="url(#emboss)"/>`;
  if (rim) parts.push(ring(114, 9));
  if (side === 'face') {
    if (innerRim) parts.push(square(25, 5));
    for (const [ch, at] of chars) {
      const [x, y] = PLACE[at];
      parts.push(`<text x="${x}" y="${y}" font-size="${chars.length === 2 ? 58 : 50}" text-anchor="middle" dominant-baseline="central" font-family="Noto Serif CJK TC, Noto Serif CJK SC, serif" font-weight="700" fill="${mid}" filter="url(#emboss)">${ch}</text>`);
    }
  } else {
    if (mark === 'rims' || mark === 'crescent' || innerRim) parts.push(square(25, 6));
    if (mark === 'crescent') parts.push(`<path d="M98 178 Q128 200 158 178 Q128 190 98 178Z" fill="${mid}" filter="url(#emboss)"/>`);
  }
  parts.push('</g>');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n${parts.join('\n')}\n</svg>\n`;
}

await mkdir(SRC, { recursive: true });
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
try {
  const page = await browser.newPage();
  await page.setContent('<body style="margin:0;background:transparent"></body>');
  for (const t of TYPES) {
    for (const side of ['face', 'back']) {
      const text = svg(t, side);
      await writeFile(`${SRC}${t[0]}-${side}.svg`, text);
      const b64 = await page.evaluate(async (s) => {
        const img = new Image();
        img.src = `data:image/svg+xml;base64,${btoa(unescape(encodeURIComponent(s)))}`;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = 256;
        c.height = 256;
        c.getContext('2d').drawImage(img, 0, 0);
        return c.toDataURL('image/webp', 0.9).split(',')[1];
      }, text);
      await writeFile(`${OUT}${t[0]}-${side}.webp`, Buffer.from(b64, 'base64'));
    }
  }
} finally {
  await browser.close();
}
console.log('coin pictures written');
