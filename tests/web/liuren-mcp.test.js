import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, chartOf } from '../../web/liuren/mcp.js';
import { normalizeInput } from '../../web/liuren/link.js';
import { ToolInputError, fillNow } from '../../web/shared/chart-link.js';

const [tool] = TOOLS;

test('the declaration', () => {
  assert.equal(TOOLS.length, 1);
  assert.equal(tool.name, 'liuren_paike');
  assert.equal(tool.title, '大六壬起课');
  assert.deepEqual(tool.now, { key: 'time', kind: 'clock' });
  assert.ok(tool.description.startsWith('大六壬（六壬神课、六壬起课、Da Liu Ren divination）。用于「起一课六壬」'));
  assert.ok(tool.description.includes('排四课，依九宗门（贼克、比用、涉害、遥克、昴星、别责、八专、伏吟、反吟）取三传，布十二天将。返回日辰'));
  assert.ok(tool.description.endsWith('月将交换要用它。不给 time 即按 tz 取用户所在地此刻；tz 未给时按北京时间。'));
  const s = tool.inputSchema;
  assert.deepEqual([s.type, s.required, s.additionalProperties], ['object', [], false]);
  assert.deepEqual(Object.keys(s.properties), ['time', 'tz', 'gui', 'shehai', 'lang']);
  assert.deepEqual(s.properties.tz.type, ['integer', 'string']);
  assert.deepEqual(s.properties.gui.enum, ['auto', 'day', 'night']);
  assert.deepEqual(s.properties.shehai.enum, ['depth', 'meng']);
  assert.deepEqual(s.properties.lang.enum, ['hans', 'hant']);
  assert.equal(s.properties.gui.description, '贵人取昼取夜：auto 依占时（卯至申为昼），默认 auto');
});

test('the worked example: summary, data, embedded board and link', () => {
  const r = tool.run({ time: '2026-10-29T15:20' });
  assert.deepEqual(r.summary.split('\n'), [
    '2026-10-29T15:20（UTC+08:00）：丙子日，卯将太冲（霜降换将），加申时',
    '课体：涉害 · 见机',
    '四课：子/丙（上克下，螣蛇）　未/子（上克下，太常）　未/子（上克下，太常）　寅/未（上克下，六合）',
    '三传：初传丙子水官鬼螣蛇　中传癸未土子孙太常　末传戊寅木父母六合',
    '旬空申酉，日马寅，昼贵亥，临辰，顺布',
    '天地盘：子上未 丑上申 寅上酉 卯上戌 辰上亥 巳上子 午上丑 未上寅 申上卯 酉上辰 戌上巳 亥上午',
    '卯将加申时，天盘顺布十二支。',
    '四课无下贼上，取上克下子、未、寅候选。',
    '子临巳，涉害4重；寅临未，涉害4重。',
    '先取涉害最深，同深再取孟仲；仍同者刚日取干上、柔日取支上。取子。',
    '三传为子、未、寅。',
  ]);
  const d = r.data;
  assert.deepEqual([d.time, d.tz, d.day, d.yueJiang, d.zhanShi, d.keTi, d.xunKong, d.riMa, d.guiRen],
    ['2026-10-29T15:20', 'UTC+08:00', '丙子', '卯将太冲（霜降换将）', '申时', '涉害 · 见机', '申酉', '寅', '昼贵亥，临辰，顺布']);
  assert.deepEqual(d.siKe[0], { ke: '第一课', lower: '丙', upper: '子', relation: '上克下', general: '螣蛇' });
  assert.deepEqual(d.sanChuan[0], { chuan: '初传', zhi: '子水', kin: '官鬼', general: '螣蛇', dun: '丙' });
  assert.equal(d.steps.length, 5);
  assert.deepEqual(r.link, { art: 'liuren', query: 'time=2026-10-29T15%3A20&tz=480&gui=auto&shehai=depth' });
  // The embedded board: upper row only, the initial transmission's palace (巳) selected.
  assert.ok(r.html.startsWith('<div class="stage--lr"><section class="earth"><div class="earth__grid"><button'));
  assert.match(r.html, /class="palace is-selected" data-base="5"/);
  assert.match(r.html, /<p class="center__date">2026-10-29 15:20<\/p>/);
  assert.match(r.html, /<div class="rule"><h2>四课<\/h2><span>干阳 · 干阴 · 支阳 · 支阴<\/span><\/div><div class="lessons">/);
  assert.match(r.html, /<div class="rule"><h2>三传<\/h2><span>涉害<\/span><\/div><div class="transmissions">/);
  assert.match(r.html, /<dl class="facts">.*<\/dl><\/aside><\/div>$/);
  assert.ok(!r.html.includes('reading') && !r.html.includes('<li>'));
});

test('a void transmission: kong set, dun left out, and (空) in the summary', () => {
  const found = [];
  for (let d = 1; d <= 12 && !found.length; d++) {
    const r = tool.run({ time: `2026-01-${String(d).padStart(2, '0')}T08:00`, gui: 'night', shehai: 'meng', tz: -300 });
    const c = r.data.sanChuan.find((x) => x.kong);
    if (c) found.push([r, c]);
  }
  assert.ok(found.length);
  const [r, c] = found[0];
  assert.ok(!('dun' in c));
  assert.match(r.summary, /（空）/);
  assert.match(r.data.guiRen, /^夜贵/);
  assert.equal(r.data.tz, 'UTC-05:00');
  assert.match(r.link.query, /&tz=-300&gui=night&shehai=meng$/);
});

test('month general and hour are automatic; the zone moves the general at a term', () => {
  // 霜降 2026 falls on 10-23 near 12:3x at UTC+08:00.
  const before = chartOf(normalizeInput({ time: '2026-10-23T10:00' }));
  const west = chartOf(normalizeInput({ time: '2026-10-23T10:00', tz: -600 }));
  assert.equal(before.manualMonth, false);
  assert.equal(before.manualHour, false);
  assert.notEqual(before.month, west.month);
});

test('bad arguments fail with their message; a missing time is filled at the zone', () => {
  assert.throws(() => tool.run({ time: '2026-10-29T15:20', gui: 'noon' }), ToolInputError);
  assert.throws(() => tool.run({}), /须给起课时刻 time/);
  const { args } = fillNow(tool.now, { tz: 0 }, Date.UTC(2026, 9, 29, 7, 20));
  assert.equal(tool.run(args).data.time, '2026-10-29T07:20');
});

test('the first two days of year 1 are refused with a true sentence; the range around them casts', () => {
  const refused = '1 年 1 月 1 日、2 日折成格里历尚在公元前 1 年，排不出课；最早可起 1 年 1 月 3 日 00:00';
  for (const time of ['0001-01-01T00:00', '0001-01-02T23:59']) {
    assert.throws(() => tool.run({ time }), (e) => e instanceof ToolInputError && e.message === refused, time);
  }
  const cases = [
    ['0001-01-03T00:00', 480, '0001-01-03T00:00（UTC+08:00）：己卯日，丑将大吉（冬至换将），加子时'],
    ['0001-01-03T00:00', 840, '0001-01-03T00:00（UTC+14:00）：己卯日，丑将大吉（冬至换将），加子时'],
    ['3000-12-31T23:59', 480, '3000-12-31T23:59（UTC+08:00）：丙戌日，丑将大吉（冬至换将），加子时'],
    ['3000-12-31T23:59', -720, '3000-12-31T23:59（UTC-12:00）：丙戌日，丑将大吉（冬至换将），加子时'],
  ];
  for (const [time, tz, head] of cases) assert.equal(tool.run({ time, tz }).summary.split('\n')[0], head, `${time} ${tz}`);
});
