// The deep link, the tool's arguments, the views and the tool's result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pairOf, normalizeInput, linkQuery, readLink, LINK_KEYS } from '../../web/meihua/link.js';
import { guaMarkup, hexHtml } from '../../web/meihua/view.js';
import { TOOLS, chartOf } from '../../web/meihua/mcp.js';
import { paipan, paipanShi } from '../../web/meihua/meihua.js';
import { ToolInputError, fillNow } from '../../web/shared/chart-link.js';
import { clockDate } from '../../web/shared/calendar.js';
import { hexOf } from '../../web/shared/zhouyi.js';

const tool = TOOLS[0];
const MSG_GUA = 'gua 须两字，先上卦后下卦，卦名或卦象皆可，如「乾巽」「天风」';

test('pairOf reads names, images and the 上X下Y form', () => {
  for (const t of ['乾巽', '乾 巽', '天风', '上天下风', '上乾下巽']) assert.deepEqual(pairOf(t), { upper: 'qian', lower: 'xun' }, t);
  assert.deepEqual(pairOf('離兌'), { upper: 'li', lower: 'dui' });
  for (const t of ['上乾下', '乾巽坎', '天風', '', undefined, '乾']) {
    assert.throws(() => pairOf(t), (e) => e instanceof ToolInputError && e.message === MSG_GUA, String(t));
  }
});

test('normalizeInput picks the method, needs a time and fails with its sentences', () => {
  const clock = { year: 2026, month: 10, day: 29, hour: 15, minute: 20 };
  assert.deepEqual(normalizeInput({ gua: '乾巽', time: '2026-10-29T15:20' }), { method: 'xiang', clock, upper: 'qian', lower: 'xun' });
  assert.deepEqual(normalizeInput({ time: '2026-10-29T15:20' }), { method: 'shi', clock });
  assert.deepEqual(normalizeInput({ method: 'shi', gua: '乾巽', time: '2026-10-29T15:20' }), { method: 'shi', clock });
  const fails = [
    [{ method: 'liuyao', time: '2026-10-29T15:20' }, 'method 只认 shi（年月日时起卦）或 xiang（象意起卦）'],
    [{ gua: '乾巽' }, '须给起卦时刻 time（起卦地钟表上的时间，YYYY-MM-DDTHH:mm）'],
    [{ method: 'xiang', time: '2026-10-29T15:20' }, MSG_GUA],
    [{ time: '2026-10-29 3pm' }, /^时间须写作/],
  ];
  for (const [args, message] of fails) assert.throws(() => normalizeInput(args), (e) => e instanceof ToolInputError && (typeof message === 'string' ? e.message === message : message.test(e.message)));
});

test('the link query round-trips and readLink ignores what is not a link', () => {
  const x = normalizeInput({ gua: '乾巽', time: '2026-10-29T15:20' });
  assert.equal(decodeURIComponent(linkQuery(x)), 'method=xiang&gua=乾巽&time=2026-10-29T15:20');
  assert.equal(decodeURIComponent(linkQuery(normalizeInput({ time: '2026-10-29T15:20' }))), 'method=shi&time=2026-10-29T15:20');
  assert.deepEqual(readLink(`?${linkQuery(x)}&chart=x&lang=hant`), x);
  assert.equal(readLink('?gua=乾巽&time=2026-10-29T15:20'), null);
  assert.equal(readLink('?method=xiang&time=2026-10-29T15:20'), null);
  assert.equal(readLink('?method=shi&time=2026-10-29T15:20&method=bad'), null);
  assert.equal(readLink('?chart=%7B%7D'), null);
  assert.deepEqual(LINK_KEYS, ['method', 'gua', 'time']);
});

test('guaMarkup draws lines from the top down', () => {
  assert.equal(guaMarkup([1, 0, 0]), '<div class="gua gua--sm"><div class="yao"><span></span><span></span></div>'
    + '<div class="yao"><span></span><span></span></div><div class="yao yao--yang"><span></span></div></div>');
  assert.match(guaMarkup([1, 1, 1, 0, 0, 0], 'md'), /^<div class="gua gua--md">(<div class="yao">.*){3}/);
});

// The three rows of the stack: each its opening tag's attributes and its body.
function dom(html) {
  return html.split(/<(?:a|div) class="hexrow(?=[ "])/).slice(1).map((part) => {
    const end = part.indexOf('>');
    return { attrs: part.slice(0, end), body: part.slice(end + 1) };
  });
}

test('hexHtml marks 体, the roles, the moving line and the study links', () => {
  // 离 over 离 at 巳: moving line 6, 体 the lower 离.
  const chart = paipan('li', 'li', clockDate(2026, 2, 5, 10, 0));
  const calls = [];
  const html = hexHtml(chart, (n, yao) => {
    calls.push([n, yao]);
    return `zhouyi.html?x=1&n=${n}#${n}`;
  });
  assert.deepEqual(calls, [[30, 5], [28, null], [55, null]]);
  assert.match(html, /^<div class="hex__head"><h2 class="hex__name">离为火<\/h2><div class="hex__no"><b>上九<span translate="no">動<\/span><\/b><\/div><\/div>/);
  const rows = dom(html);
  assert.equal(rows.length, 3);
  assert.match(rows[0].attrs, /data-hex="30" data-yao="5" href="zhouyi\.html\?x=1&amp;n=30#30" aria-label="本卦 离为火，上九动，查看周易经文"/);
  assert.doesNotMatch(rows[1].attrs, /data-yao/);
  assert.match(rows[2].attrs, /aria-label="变卦 雷火丰，查看周易经文"/);
  // 本卦: upper 用 比和 with 体 (火 and 火), lower 体卦.
  assert.match(rows[0].body, /<span class="tri__rel"><b class="ti">体<\/b>用比和<\/span>/);
  assert.match(rows[0].body, /<div class="tri tri--ti">[\s\S]*<span class="tri__rel tri__rel--ti"><b class="ti">体<\/b>卦<\/span>/);
  assert.equal((html.match(/line--move/g) ?? []).length, 1);
  assert.match(rows[0].body, /<div class="line line--yang line--move" style="--i:0"><span class="line__no">上九<\/span><span class="line__yao"><span><\/span><\/span><span class="line__mark"><span translate="no">動<\/span><\/span><\/div>/);
  assert.match(rows[1].body, /第 28 卦 · 事之中/);
  assert.match(rows[2].body, /第 55 卦 · 事之终/);
  // 互卦 泽风大过: upper 兑 (金) against 体 火 → 体克用; 变卦 upper 震 (木) → 用生体.
  assert.match(rows[1].body, /tri__gua">兑<\/span><span class="tri__wx">金<\/span><\/span><span class="tri__rel"><b class="ti">体<\/b>克用/);
  assert.match(rows[2].body, /tri__gua">震<\/span>[\s\S]*?用生<b class="ti">体<\/b>/);
  const plain = hexHtml(chart);
  assert.doesNotMatch(plain, /<a |href/);
  assert.equal((plain.match(/<div class="hexrow">/g) ?? []).length, 3);
});

test('the tool casts both ways and says the numbers of the cast', () => {
  const shi = tool.run({ time: '2026-10-28T15:20' });
  assert.equal(shi.data.qishu, '农历丙午年（午数7）九月（9）十九（19）申时（9）：上卦 35÷8 余 3，下卦 44÷8 余 4，动爻 44÷6 余 2');
  assert.deepEqual(Object.keys(shi.data), ['method', 'time', 'qishu', 'ben', 'hu', 'bian', 'moving', 'ti', 'yong', 'readings', 'overall']);
  assert.deepEqual(shi.data.ben, { n: 21, name: '火雷噬嗑', upper: '离火（火）', lower: '震雷（木）', guaci: hexOf(21).gua });
  assert.deepEqual(shi.data.moving, { yao: '六二', index: 2, yaoci: hexOf(21).yao[1][0] });
  assert.equal(shi.data.ti, '上卦离火（火）');
  assert.equal(shi.data.yong, '下卦震雷（木）');
  assert.deepEqual(shi.link, { art: 'meihua', query: 'method=shi&time=2026-10-28T15%3A20' });
  const lines = shi.summary.split('\n');
  assert.equal(lines.length, 10);
  assert.equal(lines[0], '年月日时起卦，2026-10-28T15:20');
  assert.match(lines[6], /^大吉\u3000事之现况：用卦震属木，/);
  assert.match(lines[9], /^总断：/);
  assert.match(shi.html, /^<section class="plate plate--embed"><div class="hex"><div class="hex__head">/);
  assert.doesNotMatch(shi.html, /href/);

  const x = tool.run({ gua: '乾巽', time: '2026-10-29T11:20' });
  assert.equal(x.data.method, '象意起卦');
  assert.equal(x.data.qishu, '上卦乾1 + 下卦巽5 + 时辰7 = 13，÷6 余 1');
  // A remainder of nought reads 6: 乾 1 + 坤 8 + 卯 4 = 13 → 1; 离 3 + 离 3 + 巳 6 = 12 → 6.
  assert.match(tool.run({ gua: '离离', time: '2026-10-29T09:20' }).data.qishu, /= 12，÷6 余 6$/);
  assert.equal(tool.run({ method: 'shi', gua: '乾巽', time: '2026-10-28T15:20' }).data.method, '年月日时起卦');
  assert.throws(() => tool.run({ gua: '乾', time: '2026-10-29T11:20' }), ToolInputError);
});

test('the tool reads an early date as Julian', () => {
  const input = normalizeInput({ method: 'shi', time: '1500-03-01T10:00' });
  const chart = chartOf(input);
  // 1500-03-01 Julian, after the Julian leap day, is 1500-03-11 proleptic Gregorian.
  assert.deepEqual([chart.when.getUTCFullYear(), chart.when.getUTCMonth(), chart.when.getUTCDate()], [1500, 2, 11]);
  assert.deepEqual(chart.qi, paipanShi(clockDate(1500, 2, 11, 10, 0)).qi);
  assert.ok(tool.run({ method: 'shi', time: '1500-03-01T10:00' }).summary);
});

test('the tool casts the first and last hours of its years by the lunar count', () => {
  // From 23:00 of 3000-12-31 the cast counts the lunar day of 3001-01-01.
  const cases = [
    ['0001-01-01T00:00', '农历庚申年（申数9）冬月（11）十八（18）子时（1）：上卦 38÷8 余 6，下卦 39÷8 余 7，动爻 39÷6 余 3'],
    ['3000-12-31T22:59', '农历庚申年（申数9）冬月（11）十四（14）亥时（12）：上卦 34÷8 余 2，下卦 46÷8 余 6，动爻 46÷6 余 4'],
    ['3000-12-31T23:30', '农历庚申年（申数9）冬月（11）十五（15）子时（1）：上卦 35÷8 余 3，下卦 36÷8 余 4，动爻 36÷6 余 6'],
    ['3000-12-31T23:59', '农历庚申年（申数9）冬月（11）十五（15）子时（1）：上卦 35÷8 余 3，下卦 36÷8 余 4，动爻 36÷6 余 6'],
  ];
  for (const [time, qishu] of cases) assert.equal(tool.run({ method: 'shi', time }).data.qishu, qishu, time);
});

test('the declaration fills the present and keeps its schema closed', () => {
  assert.equal(tool.name, 'meihua_qigua');
  assert.deepEqual(tool.now, { key: 'time', kind: 'clock' });
  assert.equal(tool.inputSchema.additionalProperties, false);
  assert.deepEqual(Object.keys(tool.inputSchema.properties), ['method', 'time', 'tz', 'gua', 'lang']);
  const { args } = fillNow(tool.now, { gua: '天风', tz: 60 }, Date.UTC(2026, 9, 29, 14, 20));
  assert.equal(tool.run(args).data.time, '2026-10-29T15:20');
  assert.equal(tool.description.split('。').length, 8);
});
