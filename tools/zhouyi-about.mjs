// Writes the list of the 64 hexagram topic pages into the reader's folded
// explanation (web/zhouyi.html), in received order, from the hexagram table.
// Run after the table or the page paths change: node tools/zhouyi-about.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { HEXES } from '../web/shared/zhouyi.js';

// The hexagram slug: the reading folded to plain lower-case letters, ü as v.
export const guaSlug = (h) => h.py.normalize('NFD')
  .replace(/u\u0308/g, 'v').replace(/[\u0300-\u036f\s]/g, '').toLowerCase();

export const aboutList = () => HEXES.map((h) =>
  `      <li><a href="zhouyi/gua/${String(h.n).padStart(2, '0')}-${guaSlug(h)}.html">${h.name}卦 · ${h.sym}</a></li>`).join('\n');

const LIST = /(<ol class="about__gua">\n)[\s\S]*?(\n?\s*<\/ol>)/;

if (import.meta.url === `file://${process.argv[1]}`) {
  const file = new URL('../web/zhouyi.html', import.meta.url);
  const html = readFileSync(file, 'utf8');
  if (!LIST.test(html)) throw new Error('no about__gua list in zhouyi.html');
  writeFileSync(file, html.replace(LIST, (m, open) => `${open}${aboutList()}\n    </ol>`));
}
