// The tool zhouyi_cha: its declaration, the look-up and the cast.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS } from '../../web/zhouyi/mcp.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const [tool] = TOOLS;
const CAST_MSG = 'lines 须是六位，自下而上：6 老阴、7 少阳、8 少阴、9 老阳（或 0 阴 1 阳）';
const fails = (args, message) => assert.throws(() => tool.run(args), (e) => e instanceof ToolInputError && e.message === message);

test('one declaration: name, schema without required arguments, lang for the service', () => {
  assert.equal(TOOLS.length, 1);
  assert.equal(tool.name, 'zhouyi_cha');
  assert.equal(tool.title, '周易查卦');
  assert.equal(tool.now, undefined);
  assert.ok(tool.description.startsWith('《周易》（易经、I Ching / Yijing / Book of Changes）六十四卦查询。'));
  assert.ok(tool.description.endsWith('经文据通行本（《周易正义》《周易本义》所同者）。'));
  const s = tool.inputSchema;
  assert.deepEqual([s.type, s.additionalProperties, s.required], ['object', false, []]);
  assert.deepEqual(Object.keys(s.properties), ['gua', 'yao', 'lines', 'lang']);
  assert.deepEqual(s.properties.yao.type, ['string', 'integer']);
  assert.deepEqual(s.properties.lang.enum, ['hans', 'hant']);
  assert.doesNotThrow(() => JSON.stringify({ ...tool, run: undefined }));
});

test('look-up of a hexagram at a line: data, focus, summary, leaf and link', () => {
  const r = tool.run({ gua: '天风姤', yao: 3 });
  assert.equal(r.data.n, 44);
  assert.deepEqual([r.data.upper, r.data.lower, r.data.jing, r.data.pinyin], ['乾（天）', '巽（风）', '下经', 'gòu']);
  assert.deepEqual(r.data.focus, { index: 3, title: '九三', ci: '臀无肤，其行次且，厉，无大咎。', xiaoXiang: '其行次且，行未牵也。', baihua: r.data.focus.baihua });
  assert.deepEqual([r.data.cuo, r.data.zong, r.data.hu], [{ n: 24, name: '复', sym: '地雷复' }, { n: 43, name: '夬', sym: '泽天夬' }, { n: 1, name: '乾', sym: '乾为天' }]);
  const lines = r.summary.split('\n');
  assert.equal(lines[0], '天风姤（第44卦，下经；上乾（天）下巽（风））');
  assert.deepEqual(lines.slice(1, 6).map((l) => l.slice(0, 3)), ['卦辞：', '白话：', '卦义：', '彖曰：', '象曰：']);
  assert.deepEqual(lines.slice(6), ['九三：臀无肤，其行次且，厉，无大咎。', '小象：其行次且，行未牵也。', `白话：${r.data.focus.baihua}`, '错卦复、综卦夬、互卦乾']);
  assert.deepEqual(r.link, { art: 'zhouyi', query: 'yao=2', hash: '44' });
  assert.match(r.html, /^<article class="leaf zm">/);
  assert.equal((r.html.match(/line--sel/g) ?? []).length, 1);
});

test('look-up of 乾 without a line lists all seven lines; 用九 is place 6', () => {
  const r = tool.run({ gua: '1' });
  assert.equal(r.data.yao.length, 7);
  assert.deepEqual(r.data.yao.map((y) => y.index), [1, 2, 3, 4, 5, 6, 7]);
  assert.equal(r.data.yao[6].title, '用九');
  assert.equal(r.data.focus, undefined);
  const lines = r.summary.split('\n');
  assert.deepEqual(lines.slice(6, 13).map((l) => l.split('：')[0]), ['初九', '九二', '九三', '九四', '九五', '上九', '用九']);
  assert.equal(lines.at(-1), '错卦坤、综卦乾、互卦乾');
  assert.deepEqual(tool.run({ gua: '乾', yao: '用九' }).link, { art: 'zhouyi', query: 'yao=6', hash: '1' });
});

test('a cast: main hexagram, moving lines, changed hexagram, link with a single moving place', () => {
  for (const lines of ['789667', '7,8,9,6,6,7', '7 8 9 6 6 7', '7，8，9，6，6，7']) {
    const r = tool.run({ lines, gua: 'nonsense', yao: 'x' });
    assert.equal(r.data.ben.n, 22, lines);
    assert.deepEqual(r.data.moving.map((y) => y.index - 1), [2, 3, 4]);
    assert.equal(r.data.bian.n, 25);
    assert.deepEqual(r.link, { art: 'zhouyi', query: '', hash: '22' });
  }
  const r = tool.run({ lines: '789667' });
  const s = r.summary.split('\n');
  assert.equal(s[0], '本卦：山火贲（第22卦）');
  assert.equal(s[2], '动爻：九三、六四、六五');
  assert.equal(s[6], '变卦：天雷无妄（第25卦）');
  assert.ok(s[7].startsWith('变卦卦辞：元亨，利贞。'));
  assert.equal(s.at(-1), '大象：山下有火，贲。君子以明庶政，无敢折狱。');
  assert.equal((r.html.match(/line--sel/g) ?? []).length, 3);

  const still = tool.run({ lines: '777777' });
  assert.equal(still.data.ben.n, 1);
  assert.equal('bian' in still.data, false);
  assert.deepEqual(still.data.moving, []);
  assert.ok(still.summary.includes('\n六爻皆静，无变卦。\n'));
  assert.equal(still.link.query, '');

  const one = tool.run({ lines: '877777' });
  assert.deepEqual([one.data.ben.n, one.data.bian?.n], [44, undefined]);
  const moved = tool.run({ lines: '677777' });
  assert.deepEqual([moved.data.ben.n, moved.data.bian.n, moved.link.query], [44, 1, 'yao=0']);
  assert.equal(tool.run({ lines: '011111' }).data.ben.n, 44);
});

test('bad casts and an empty cast that falls back to the look-up', () => {
  for (const lines of ['78966', '7896671', '789601', '78966x']) fails({ lines }, CAST_MSG);
  fails({ lines: '' }, '须给卦：卦名（姤）、全称（天风姤）、卦号（44）、上下卦（乾巽）或拼音（gou）');
  assert.equal(tool.run({ lines: '', gua: '姤' }).data.n, 44);
  fails({ gua: '姤', yao: '用九' }, '只有乾坤二卦有用九、用六');
});
