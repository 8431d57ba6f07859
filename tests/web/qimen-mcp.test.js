import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, chartOf, viewOf, gongData } from '../../web/qimen/mcp.js';
import { normalizeInput, readLink } from '../../web/qimen/link.js';
import { ToolInputError, fillNow } from '../../web/shared/chart-link.js';
import { SHI } from '../../web/qimen/duan.js';
import { LEGEND } from '../../web/qimen/view.js';

const [tool] = TOOLS;
const EXAMPLE = { time: '2024-12-26T04:00', shi: '谋事' };

test('the declaration', () => {
  assert.equal(TOOLS.length, 1);
  assert.equal(tool.name, 'qimen_paipan');
  assert.equal(tool.title, '奇门遁甲排盘');
  assert.deepEqual(tool.now, { key: 'time', kind: 'clock' });
  assert.ok(tool.description.startsWith('奇门遁甲（奇门排盘、时家奇门、Qi Men Dun Jia）。用于「排一个奇门盘」'));
  assert.ok(tool.description.endsWith('不给 time 即按 tz 取用户所在地此刻；tz 未给时按北京时间。'));
  const s = tool.inputSchema;
  assert.equal(s.type, 'object');
  assert.deepEqual(s.required, []);
  assert.equal(s.additionalProperties, false);
  assert.deepEqual(Object.keys(s.properties), ['time', 'tz', 'jia', 'ding', 'pan', 'shi', 'lang']);
  assert.deepEqual(s.properties.tz.type, ['integer', 'string']);
  assert.deepEqual(s.properties.shi.enum, SHI.map((x) => x.key));
  assert.deepEqual(s.properties.lang.enum, ['hans', 'hant']);
  for (const p of Object.values(s.properties)) assert.ok(p.description);
});

test('run on the worked example: data, summary, embedded board and link', () => {
  const r = tool.run(EXAMPLE);
  const d = r.data;
  assert.deepEqual(
    [d.time, d.tz, d.style, d.ju, d.jieqi, d.yuan, d.day, d.hour, d.xunShou, d.zhiFu, d.zhiShi, d.ma],
    ['2024-12-26T04:00', 'UTC+08:00', '时家·拆补·转盘', '阳遁1局', '冬至', '上元', '甲子', '丙寅', '甲子（遁戊）', '天蓬', '休门', '申（坤宫）'],
  );
  assert.deepEqual(d.kong, ['戌（乾宫）', '亥（乾宫）']);
  assert.ok(!('pillar' in d) && !('zhirun' in d));
  assert.deepEqual(d.whole, []);
  assert.deepEqual(d.gongs.map((g) => g.gong), [4, 9, 2, 3, 5, 7, 8, 1, 6]);
  assert.deepEqual(d.gongs[4], { gong: 5, name: '中5宫', dir: '中', wx: '土', diPan: '壬' });
  assert.deepEqual(d.gongs[5], {
    gong: 7, name: '兑7宫', dir: '西', wx: '金', diPan: '丁', tianPan: '己壬', star: '天芮（禽寄）', starState: '休',
    men: '景门', menState: '死', menGong: '门迫', shen: '玄武', ge: ['门迫（凶）'],
    keying: ['己加丁：朱雀入墓（凶）', '壬加丁：干合蛇刑（平）'],
  });
  assert.equal(d.gongs[8].kong, true);
  assert.equal(d.gongs[2].ma, true);
  assert.equal(d.wen.verdict, '平');
  assert.deepEqual(d.wen.yong[1], {
    name: '值符天蓬', why: '值符为贵人、主事者', gong: '艮8宫', verdict: '吉',
    factors: ['开门吉', '宫生开门', '天蓬凶', '值符吉', '戊加丙青龙返首', '与日干同宫，事在身边'],
  });
  const lines = r.summary.split('\n');
  assert.equal(lines[0], '2024-12-26T04:00（UTC+08:00），时家·拆补·转盘：阳遁1局，冬至上元；甲子日 丙寅时');
  assert.equal(lines[1], '旬首甲子（遁戊），值符天蓬，值使休门；空亡戌（乾宫）、亥（乾宫），驿马申（坤宫）');
  assert.equal(lines[4], '坤2宫（西南）：白虎　天英囚　杜门相·门迫　天乙/地己　马　门迫（凶）、入墓（凶）');
  assert.equal(lines[6], '中5宫：地壬');
  assert.equal(lines[10], '乾6宫（西北）：九地　天柱旺　死门囚·泄气　天丁/地癸　空');
  assert.equal(lines[11], '问谋事：总断平');
  assert.equal(lines[13], '用神值符天蓬（值符为贵人、主事者）落艮8宫，吉：开门吉；宫生开门；天蓬凶；值符吉；戊加丙青龙返首；与日干同宫，事在身边');
  assert.equal(lines.length, 15);
  assert.deepEqual(r.link, { art: 'qimen', query: 'time=2024-12-26T04%3A00&tz=480&jia=%E6%97%B6&ding=%E6%8B%86%E8%A1%A5&pan=%E8%BD%AC&shi=%E8%B0%8B%E4%BA%8B' });
  assert.deepEqual(readLink(`?${r.link.query}`), normalizeInput(EXAMPLE));
  assert.ok(r.html.startsWith('<section class="pan"><div class="pan__grid"><div class="gong'));
  assert.ok(r.html.endsWith(`<p class="pan__legend">${LEGEND}</p></section>`));
  // The first god's palace is framed as on the page.
  assert.match(r.html, /class="gong is-sel is-yong" data-g="3"/);
});

test('without a subject: no reading in data or summary, the board still read for 谋事', () => {
  const r = tool.run({ time: '2024-12-26T04:00' });
  assert.ok(!('wen' in r.data));
  assert.equal(r.summary.split('\n').length, 11);
  assert.equal(r.html, viewOf(normalizeInput(EXAMPLE)));
});

test('the day family on the flying plate at UTC+01:00 carries its pillar; a 置闰 shift names the term in force', () => {
  const r = tool.run({ time: '2026-10-29T15:20', tz: 60, jia: '日', pan: '飞' });
  assert.equal(r.data.style, '日家·飞盘');
  assert.equal(r.data.tz, 'UTC+01:00');
  assert.equal(r.data.pillar, r.data.day);
  assert.equal(r.data.gongs.length, 9);
  assert.ok(r.data.gongs.every((g) => g.star));
  assert.doesNotMatch(r.html, /tag--shi/);
  const z = tool.run({ time: '2020-01-06T07:00', ding: '置闰' });
  assert.equal(z.data.jieqi, '小寒');
  assert.match(z.summary.split('\n')[0], /时家·置闰·转盘：阳遁\d局，小寒.元；/);
  const leap = tool.run({ time: '2021-12-11T23:00', ding: '置闰' });
  assert.equal(leap.data.zhirun, '闰局');
  assert.match(leap.summary.split('\n')[0], /，大雪.元（闰）；/);
});

test('the offset moves the term, never the clock face', () => {
  const a = chartOf(normalizeInput({ time: '2024-12-21T17:00', tz: 480 }));
  const b = chartOf(normalizeInput({ time: '2024-12-21T17:00', tz: 420 }));
  assert.equal(a.hourName, b.hourName);
  assert.equal(a.term.name, '大雪');
  assert.equal(b.term.name, '冬至');
});

test('bad arguments come back as ToolInputError; an empty time filled by the host charts now', () => {
  assert.throws(() => tool.run({ time: '2026-10-29T15:20', jia: '周' }), (e) => e instanceof ToolInputError && e.message === 'jia 只认 时、日、月、年');
  assert.throws(() => tool.run({}), ToolInputError);
  const { args, note } = fillNow(tool.now, { tz: 60 }, Date.UTC(2026, 9, 30, 8, 15));
  assert.equal(note, '未给 time，取用户所在地（UTC+01:00）此刻 2026-10-30 09:15。');
  assert.equal(tool.run(args).data.time, '2026-10-30T09:15');
});

test('gongData of a flying centre lists its door, 中门 included', () => {
  const p = chartOf(normalizeInput({ time: '2024-12-26T04:00', pan: '飞' }));
  assert.deepEqual(gongData(p, 5).men, '伤门');
  assert.deepEqual(gongData(p, 7).men, '中门');
});
