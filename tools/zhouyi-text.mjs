// Assembles the I Ching text modules of the reader from two sources:
//   - the classical text (a JSON array of 64 records: n, name, sym, py, gua,
//     tuan, xiang, yao as [line text, Small Image] pairs, yong on 1 and 2), and
//   - our vernacular renderings (JSON arrays of {n, bh, yi, yao: six strings,
//     yong (1 and 2 only), tb, xb}), in as many files as they were written in.
// It writes web/shared/zhouyi-shangjing.js (1–30), zhouyi-xiajing.js (31–64)
// and zhouyi-chuan.js ({n: [tb, xb]}). The modules are the program's data and
// are kept in the repository; this script records how they were made.
//
// Usage:
//   node tools/zhouyi-text.mjs --classic zhouyi-classic.json [--out DIR] [--fill-missing] RENDER.json...
// Without --fill-missing every rendering must be present. With it, missing
// renderings are written as empty strings, so that a trial build can run
// while the renderings are still being written; the data checks of the test
// suite reject such output.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');

function parseArgs(argv) {
  const opts = { classic: null, out: join(root, 'web', 'shared'), fill: false, renders: [] };
  for (let k = 0; k < argv.length; k++) {
    const a = argv[k];
    if (a === '--classic') opts.classic = argv[++k];
    else if (a === '--out') opts.out = resolve(argv[++k]);
    else if (a === '--fill-missing') opts.fill = true;
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else opts.renders.push(a);
  }
  if (!opts.classic) throw new Error('--classic FILE is required');
  return opts;
}

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

// Excerpts and search positions count UTF-16 code units as characters, so
// every text must stay inside the Basic Multilingual Plane.
function checkText(text, where) {
  if (typeof text !== 'string') throw new Error(`${where}: not a text`);
  if (/[\r\n]/.test(text)) throw new Error(`${where}: line break inside the text`);
  if (/[\uD800-\uDFFF]/.test(text)) throw new Error(`${where}: character outside the BMP`);
  if (text !== text.trim()) throw new Error(`${where}: blank at either end`);
  return text;
}

function checkClassic(list) {
  if (!Array.isArray(list) || list.length !== 64) throw new Error('classic: expected 64 records');
  list.forEach((h, k) => {
    const where = `classic ${k + 1}`;
    if (h.n !== k + 1) throw new Error(`${where}: out of order (n = ${h.n})`);
    for (const f of ['name', 'sym', 'py', 'gua', 'tuan', 'xiang']) {
      if (!checkText(h[f], `${where} ${f}`)) throw new Error(`${where}: empty ${f}`);
    }
    if (!Array.isArray(h.yao) || h.yao.length !== 6) throw new Error(`${where}: six lines expected`);
    const pairs = h.n <= 2 ? [...h.yao, h.yong] : h.yao;
    if (h.n > 2 && h.yong !== undefined) throw new Error(`${where}: only 1 and 2 have an extra line`);
    pairs.forEach((p, i) => {
      if (!Array.isArray(p) || p.length !== 2 || !p[0] || !p[1]) {
        throw new Error(`${where}: line ${i + 1} is not a [text, Small Image] pair`);
      }
      p.forEach((t, j) => checkText(t, `${where} line ${i + 1}.${j}`));
    });
  });
  return list;
}

// Merges the rendering files into one map n → rendering; a number given
// twice is an error, since one of the two would silently be lost.
function collectRenderings(paths) {
  const byN = new Map();
  for (const path of paths) {
    const list = readJson(path);
    if (!Array.isArray(list)) throw new Error(`${path}: expected an array`);
    for (const r of list) {
      if (!Number.isInteger(r?.n) || r.n < 1 || r.n > 64) throw new Error(`${path}: bad n ${r?.n}`);
      if (byN.has(r.n)) throw new Error(`${path}: hexagram ${r.n} rendered twice`);
      byN.set(r.n, r);
    }
  }
  return byN;
}

function renderingOf(h, r, fill) {
  const where = `rendering ${h.n}`;
  const want = (value, what) => {
    if (typeof value === 'string' && value !== '') return checkText(value, `${where} ${what}`);
    if (fill) return '';
    throw new Error(`${where}: ${what} missing`);
  };
  const yao = r?.yao;
  if (yao !== undefined && (!Array.isArray(yao) || yao.length !== 6)) {
    throw new Error(`${where}: six line renderings expected`);
  }
  if (h.n > 2 && r?.yong !== undefined) throw new Error(`${where}: only 1 and 2 have an extra line`);
  return {
    bh: want(r?.bh, 'bh'),
    yi: want(r?.yi, 'yi'),
    yao: Array.from({ length: 6 }, (_, i) => want(yao?.[i], `line ${i + 1}`)),
    yong: h.n <= 2 ? want(r?.yong, 'yong') : undefined,
    tb: want(r?.tb, 'tb'),
    xb: want(r?.xb, 'xb'),
  };
}

const str = (s) => JSON.stringify(s);
const triple = (t) => `[${t.map(str).join(', ')}]`;

function recordSource(h, v) {
  const lines = [
    `    n: ${h.n},`,
    `    name: ${str(h.name)},`,
    `    sym: ${str(h.sym)},`,
    `    py: ${str(h.py)},`,
    `    gua: ${str(h.gua)},`,
    `    bh: ${str(v.bh)},`,
    `    yi: ${str(v.yi)},`,
    `    tuan: ${str(h.tuan)},`,
    `    xiang: ${str(h.xiang)},`,
    '    yao: [',
    ...h.yao.map((p, i) => `      ${triple([p[0], p[1], v.yao[i]])},`),
    '    ],',
  ];
  if (h.yong) lines.push(`    yong: ${triple([h.yong[0], h.yong[1], v.yong])},`);
  return `  {\n${lines.join('\n')}\n  },`;
}

const HEADER = '// Assembled by tools/zhouyi-text.mjs from the received classical text and our\n'
  + '// vernacular renderings.\n';

function textModule(part, records) {
  return `${HEADER}// ${part}\nexport default [\n${records.join('\n')}\n];\n`;
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  const classic = checkClassic(readJson(opts.classic));
  const renderings = collectRenderings(opts.renders);
  const missing = classic.filter((h) => !renderings.has(h.n)).map((h) => h.n);
  if (missing.length && !opts.fill) throw new Error(`no rendering for ${missing.join(', ')}`);

  const merged = classic.map((h) => ({ h, v: renderingOf(h, renderings.get(h.n), opts.fill) }));
  const shang = merged.filter(({ h }) => h.n <= 30).map(({ h, v }) => recordSource(h, v));
  const xia = merged.filter(({ h }) => h.n > 30).map(({ h, v }) => recordSource(h, v));
  const chuan = merged.map(({ h, v }) => `  ${h.n}: ${triple([v.tb, v.xb])},`);

  mkdirSync(opts.out, { recursive: true });
  writeFileSync(join(opts.out, 'zhouyi-shangjing.js'), textModule('上经：乾至离', shang));
  writeFileSync(join(opts.out, 'zhouyi-xiajing.js'), textModule('下经：咸至未济', xia));
  writeFileSync(join(opts.out, 'zhouyi-chuan.js'),
    `${HEADER}// 彖传与大象传的白话，按卦号：[彖传白话, 大象白话]\nexport default {\n${chuan.join('\n')}\n};\n`);
  if (missing.length) console.warn(`trial output: renderings of ${missing.length} hexagrams left empty`);
  console.log(`wrote the text modules to ${opts.out}`);
}

try {
  main();
} catch (error) {
  console.error(`zhouyi-text: ${error.message}`);
  process.exit(1);
}
