// The Four Pillars AI tools: bazi_paipan of a birth with a flow year (and of
// typed pillars, which also search their births over 1900–2100), and
// bazi_dingzi over its default range (from a start day to the end of 2100).
// Run: node bench/bazi-mcp.bench.js
import { performance } from 'node:perf_hooks';
import { TOOLS } from '../web/bazi/mcp.js';

const [paipan, dingzi] = TOOLS;

function bench(label, runs, make) {
  const times = [];
  let out;
  for (let i = 0; i < runs; i++) {
    const args = make(i);
    const t0 = performance.now();
    out = args.tool.run(args.args);
    times.push(performance.now() - t0);
  }
  const first = times[0];
  const rest = times.slice(1).sort((a, b) => a - b);
  const mean = rest.reduce((a, b) => a + b, 0) / rest.length;
  console.log(`${label}: first ${first.toFixed(1)} ms; then mean ${mean.toFixed(1)} ms, median ${rest[rest.length >> 1].toFixed(1)} ms, max ${rest.at(-1).toFixed(1)} ms (${rest.length} runs)`);
  return out;
}

const year = (i) => 1950 + ((i * 7) % 70);
const pad = (n) => String(n).padStart(2, '0');

bench('bazi_paipan, birth with sex and flow year', 200, (i) => ({
  tool: paipan,
  args: { time: `${year(i)}-${pad(1 + (i % 12))}-${pad(1 + (i % 28))}T${pad(i % 24)}:30`, sex: i % 2 ? 'm' : 'f', year: 2026 },
}));
bench('bazi_paipan, birth without sex, flow year', 200, (i) => ({
  tool: paipan,
  args: { time: `${year(i)}-${pad(1 + (i % 12))}-${pad(1 + (i % 28))}T${pad(i % 24)}:30`, year: 2026 },
}));
const typed = ['庚午辛巳庚辰庚辰', '甲子丙寅甲子甲子', '己卯丙子戊午癸丑', '甲子丙寅癸丑丁巳'];
bench('bazi_paipan, typed pillars with flow year (births searched)', 12, (i) => ({
  tool: paipan,
  args: { pillars: typed[i % typed.length], sex: 'm', year: 2026 },
}));
const pins = [{ ri: '甲子' }, { shi: '午', ri: '丁' }, { yue: '丙寅', ri: '子' }, { nian: '甲', ri: '甲子', shi: '甲子' }];
for (const p of pins) {
  const r = bench(`bazi_dingzi ${JSON.stringify(p)}, 2026-01-01 to 2100-12-31, limit 30`, 11, () => ({
    tool: dingzi, args: { ...p, from: '2026-01-01' },
  }));
  console.log(`  ${r.data.days} days, more ${r.data.more}`);
}
bench('bazi_dingzi 日柱甲子 limit 200', 6, () => ({ tool: dingzi, args: { ri: '甲子', from: '2026-01-01', limit: 200 } }));
