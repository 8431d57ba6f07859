// Renders the paper the pages are printed on into web/shared/paper.png in
// Chromium: the paper colour (--paper of web/shared/tokens.css) with the
// texture tile of art/paper/grain.svg (fractal noise) multiplied into it,
// opaque. The pages draw this picture, not the SVG with a blend: a webview
// that paints in software would run the noise filter and the blend again at
// every paint of the ground, each hover and each step.
// Run with `node tools/paper-art.mjs` after changing the drawing or the colour.
import { readFile, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const at = (path) => fileURLToPath(new URL(`../${path}`, import.meta.url));
const SIZE = 260;

const svg = await readFile(at('art/paper/grain.svg'), 'utf8');
const paper = /--paper:\s*(#[0-9A-Fa-f]{6});/.exec(await readFile(at('web/shared/tokens.css'), 'utf8'))[1];
const tile = `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
try {
  const page = await browser.newPage({ deviceScaleFactor: 1, viewport: { width: SIZE, height: SIZE } });
  await page.setContent(`<!doctype html><style>html,body{margin:0}
    div{width:${SIZE}px;height:${SIZE}px;background:${tile},${paper};background-blend-mode:multiply}</style><div></div>`);
  const png = await page.screenshot({ type: 'png', clip: { x: 0, y: 0, width: SIZE, height: SIZE } });
  await writeFile(at('web/shared/paper.png'), png);
} finally {
  await browser.close();
}
