// The tool liuyao_paigua: declaration, the worked chart, the server toss.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, chartOf } from '../../web/liuyao/mcp.js';
import { readLink } from '../../web/liuyao/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const [tool] = TOOLS;

test('one declaration with its schema and hints', () => {
  assert.equal(TOOLS.length, 1);
  assert.deepEqual([tool.name, tool.title], ['liuyao_paigua', '六爻纳甲装卦']);
  assert.deepEqual(tool.now, { key: 'time', kind: 'clock' });
  assert.deepEqual(tool.annotations, { idempotentHint: false });
  const s = tool.inputSchema;
  assert.deepEqual([s.type, s.additionalProperties, s.required], ['object', false, []]);
  assert.deepEqual(Object.keys(s.properties), ['lines', 'time', 'tz', 'lang']);
  assert.deepEqual(s.properties.tz.type, ['integer', 'string']);
  assert.ok(tool.description.startsWith('六爻（纳甲筮法、文王卦'));
  assert.ok(tool.description.endsWith('tz 未给时按北京时间。'));
});

test('the worked chart: summary, data, link and board', () => {
  const r = tool.run({ lines: '789667', time: '2026-10-29T15:20', tz: 480 });
  assert.deepEqual(r.summary.split('\n'), [
    '2026-10-29T15:20（UTC+08:00）：戊戌月 丙子日 丙申时，旬空申酉',
    '本卦：山火贲，艮宫（土）一世，六合；之卦：天雷无妄',
    '上爻 青龙 官鬼丙寅木（囚）',
    '五爻 玄武 妻财丙子水 动（死，临日） → 子孙壬申金（回头生、化空）',
    '四爻 白虎 兄弟丙戌土 应 动（旺，临月） → 父母壬午火（回头生）',
    '三爻 螣蛇 妻财己亥水 动（死） → 兄弟庚辰土（回头克、化破） 伏子孙丙申金',
    '二爻 勾陈 兄弟己丑土（旺，日合） 伏父母丙午火',
    '初爻 朱雀 官鬼己卯木 世（囚）',
  ]);
  assert.deepEqual(r.link, { art: 'liuyao', query: 'lines=789667&time=2026-10-29T15%3A20&tz=480' });
  const d = r.data;
  assert.equal(d.method, undefined);
  assert.deepEqual([d.lines, d.time, d.tz, d.tzName, d.xunKong], ['789667', '2026-10-29T15:20', 480, 'UTC+08:00', '申酉']);
  assert.deepEqual(d.siZhu, { year: '丙午', month: '戊戌', day: '丙子', hour: '丙申' });
  assert.deepEqual(d.ben, { name: '山火贲', palace: '艮宫（土）一世', pattern: '六合' });
  assert.deepEqual(d.bian, { name: '天雷无妄', palace: '巽宫四世', pattern: '六冲' });
  assert.deepEqual(d.moving, ['三爻', '四爻', '五爻']);
  assert.deepEqual(d.rows[0], { yao: '初爻', value: '7 少阳', role: '世', spirit: '朱雀', kin: '官鬼', najia: '己卯木', season: '囚', marks: [] });
  assert.deepEqual(d.rows[2].bian, { kin: '兄弟', najia: '庚辰土', marks: ['回头克', '化破'] });
  assert.deepEqual(d.rows[2].fushen, { kin: '子孙', najia: '丙申金' });
  assert.ok(r.html.startsWith('<div class="plate"><section class="board"'));
  assert.equal(r.html.split('<button').length - 1, 6);
  assert.ok(!r.html.includes('is-selected') && r.html.includes('board-legend'));
  // The page opened from the link sets out the same chart.
  const input = readLink(`?${r.link.query}`);
  assert.deepEqual(chartOf(input).rows, chartOf({ values: [7, 8, 9, 6, 6, 7], clock: input.clock, tz: 480 }).rows);
});

test('the argument lines are echoed as given; a still cast has no bian', () => {
  const r = tool.run({ lines: '7,7,7,7,7,7', time: '2026-10-29T15:20' });
  assert.equal(r.data.lines, '7,7,7,7,7,7');
  assert.equal(r.data.bian, undefined);
  assert.ok(r.summary.split('\n')[1].endsWith('，六冲；静卦'));
});

test('without lines the server tosses one byte a line, and says so', () => {
  const bytes = [0, 7, 5, 255, 2, 4];
  let k = 0;
  const r = tool.run({ time: '2026-10-29T15:20' }, { random: () => bytes[k++] });
  assert.equal(k, 6);
  assert.equal(r.data.lines, '698977');
  assert.equal(r.data.method, '服务端代掷（三枚铜钱六回，密码学随机源）');
  assert.equal(r.summary.split('\n')[0], '服务端代掷（三枚铜钱六回，密码学随机源）；自初爻至上爻：698977。');
  assert.ok(r.link.query.startsWith('lines=698977&'));
  const seen = new Set();
  for (let i = 0; i < 8; i++) seen.add(tool.run({ lines: '', time: '2026-10-29T15:20' }).data.lines);
  assert.ok(seen.size > 1, 'a new toss on each call');
});

test('bad arguments: ToolInputError; a year outside 1900–2100 a plain error', () => {
  assert.throws(() => tool.run({ lines: '789667' }), ToolInputError);
  assert.throws(() => tool.run({ lines: '78966', time: '2026-10-29T15:20' }), ToolInputError);
  assert.throws(() => tool.run({ lines: '789667', time: '1800-01-01T10:00' }),
    (e) => !(e instanceof ToolInputError) && e.message === '起卦日期超出可排范围。');
});
