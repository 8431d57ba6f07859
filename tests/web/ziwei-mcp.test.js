import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, chartOf } from '../../web/ziwei/mcp.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const tool = TOOLS[0];
const run = (args) => tool.run(args);
const refused = (args, message) =>
  assert.throws(() => run(args), (e) => e instanceof ToolInputError && e.message === message, JSON.stringify(args));

test('the declaration', () => {
  assert.equal(TOOLS.length, 1);
  assert.equal(tool.name, 'ziwei_paipan');
  assert.equal(tool.title, '紫微斗数排盘');
  assert.equal(tool.now, undefined);
  assert.deepEqual(Object.keys(tool.inputSchema.properties), ['time', 'pillars', 'sex', 'leap', 'zi', 'year', 'lang']);
  assert.deepEqual(tool.inputSchema.required, []);
  assert.equal(tool.inputSchema.additionalProperties, false);
  assert.ok(tool.description.startsWith('紫微斗数（紫微命盘、紫薇斗数、斗数排盘、Zi Wei Dou Shu / Purple Star Astrology）。用于'));
  assert.ok(tool.description.endsWith('时间填出生地钟表上的时间，不需时区；农历按中国历法换算，闰月与子时的取法可选。'));
});

test('missing time or sex gives a pending result, not a chart', () => {
  const p = run({ pillars: ' 甲申丙子戊寅己未 ' });
  assert.deepEqual(p.data.missingFields, ['time', 'sex']);
  assert.deepEqual(p.data.provided, { pillars: '甲申丙子戊寅己未' });
  assert.equal(p.data.status, 'needs_input');
  assert.equal(p.summary, '所要排的是紫微斗数盘。已收到四柱资料「甲申丙子戊寅己未」。四柱可能对应不同年份与日期，不能据此唯一确定紫微斗数的出生年月日时。待补资料：公历出生年月日时（YYYY-MM-DDTHH:mm）、性别（男／女）。资料补齐后可排紫微斗数盘；本次尚未生成命盘。');
  assert.equal(p.html, undefined);
  assert.deepEqual(p.link, { art: 'ziwei', query: '' });
  const t = run({ time: '1990-05-12 08:30', sex: null });
  assert.equal(t.data.message, '所要排的是紫微斗数盘。已收到出生时间 1990-05-12T08:30。待补资料：性别（男／女）。资料补齐后可排紫微斗数盘；本次尚未生成命盘。');
  assert.equal(run({ sex: 'f' }).data.message, '所要排的是紫微斗数盘。尚未提供出生年月日时。待补资料：公历出生年月日时（YYYY-MM-DDTHH:mm）。资料补齐后可排紫微斗数盘；本次尚未生成命盘。');
  refused({ time: '1990/05/12' }, '时间须写作 YYYY-MM-DDTHH:mm，如 1990-05-12T08:30（出生地钟表上的时间）');
  refused({ pillars: 42 }, '四柱资料 pillars 须是文字');
});

test('a chart with a flowing year: data, summary, board and link', () => {
  const r = run({ time: '1990-05-12T08:30', sex: 'm', year: 2026 });
  assert.deepEqual(Object.keys(r.data), ['art', 'time', 'sex', 'lunar', 'yinYang', 'bureau', 'ming', 'shen', 'mingZhu', 'shenZhu', 'laiYin', 'siHua', 'palaces', 'daXian', 'liuNian']);
  assert.equal(r.data.lunar, '农历庚午年四月十八 辰时');
  assert.equal(r.data.shen, '财帛（酉）');
  assert.equal(r.data.palaces[0].name, '命宫');
  assert.equal(r.data.palaces[4].name, '财帛（身宫）');
  assert.deepEqual(r.data.palaces[0].major, ['太阳·不·化禄', '太阴·庙·化科']);
  assert.equal(r.data.daXian[0], '6–15岁 命宫（1995–2004）');
  assert.deepEqual(r.data.liuNian.age, '虚岁 37');
  assert.equal(r.data.liuNian.ming, '流年命宫在本命交友（午）');
  const lines = r.summary.split('\n');
  assert.equal(lines[0], '1990-05-12T08:30 男命 · 农历庚午年四月十八 辰时');
  assert.equal(lines[1], '阳男，火六局；命宫己丑，身宫在财帛（酉）；命主巨门，身主火星；来因宫田宅');
  assert.match(lines.at(-1), /^2026 丙午流年（虚岁 37）：流年命宫在本命交友（午）；流年四化 天同化禄在夫妻、/);
  assert.match(r.html, /^<section class="chart-section"><div class="chart-scroll"><div class="chart"><div class="chart-center"><div class="center-content"><p class="center-kicker">2026年 · 流年对照/);
  assert.doesNotMatch(r.html, /centerName|is-selected/);
  assert.equal((r.html.match(/<button/g) ?? []).length, 12);
  assert.deepEqual(r.link, { art: 'ziwei', query: 'time=1990-05-12T08%3A30&sex=m&leap=split&zi=next' });
  assert.equal(chartOf({ clock: { year: 1990, month: 5, day: 12, hour: 8, minute: 30 }, sex: 1, leap: 'split', zi: 'next' }).bureau.name, '火六局');
});

test('far years carry notes; bad years are refused with the sentences', () => {
  const far = run({ time: '1500-05-12T08:30', sex: 'f' });
  assert.match(far.data.note, /儒略历/);
  assert.match(far.summary, /\n远年：/);
  refused({ time: '1990-05-12T08:30', sex: 'm', year: '2026' }, 'year 须是整数公历年');
  refused({ time: '1990-05-12T08:30', sex: 'm', year: 1994 }, '1994 年不在大限之内（大限自 1995 年起）');
  refused({ time: '1990-05-12T08:30', sex: 'x' }, '性别只认 m（男）或 f（女）');
  refused({ time: '1990-05-12T08:30', sex: 'm', leap: 'no' }, 'leap 只认 split（闰月十五分界）或 same（闰月全作本月）');
  assert.equal(run({ time: '1990-05-12T08:30', sex: 'm' }).data.liuNian, undefined);
});
