import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, dayData } from '../../web/ganzhili/mcp.js';
import { dayNo } from '../../web/ganzhili/almanac.js';
import { ToolInputError, fillNow } from '../../web/shared/chart-link.js';

const tool = TOOLS[0];
const run = (args, opts) => tool.run(args, opts);
const refused = (args, message) =>
  assert.throws(() => run(args), (e) => e instanceof ToolInputError && e.message === message, JSON.stringify(args));

test('the declaration', () => {
  assert.equal(TOOLS.length, 1);
  assert.equal(tool.name, 'ganzhili_ri');
  assert.equal(tool.title, '干支历法查日');
  assert.deepEqual(tool.now, { key: 'date', kind: 'date' });
  assert.deepEqual(Object.keys(tool.inputSchema.properties), ['date', 'tz', 'days', 'lang']);
  assert.deepEqual(tool.inputSchema.required, []);
  assert.equal(tool.inputSchema.additionalProperties, false);
  assert.deepEqual(tool.inputSchema.properties.tz.type, ['integer', 'string']);
  assert.deepEqual([tool.inputSchema.properties.days.minimum, tool.inputSchema.properties.days.maximum], [1, 62]);
  assert.deepEqual(tool.inputSchema.properties.lang.enum, ['hans', 'hant']);
  assert.ok(tool.description.startsWith('干支历法与农历查日（万年历、老黄历、节气表、Chinese lunar calendar / Ganzhi calendar）。用于「今天农历几号」'));
  assert.ok(tool.description.endsWith('。日期按中国历法之钟（北京时间）论。不给 date 即按 tz 取用户所在地今日；tz 未给时按北京时间。'));
  // The host fills an empty date with today at the place.
  const filled = fillNow(tool.now, { tz: 60 }, Date.UTC(2026, 9, 28, 23, 30));
  assert.equal(run(filled.args).data.date, '2026-10-29');
});

test('one day: facts in order, a line, the next term and the two kinds of year', () => {
  const r = run({ date: '2024-02-10' });
  assert.deepEqual(Object.keys(r.data), [
    'date', 'week', 'lunar', 'lunarYear', 'lunarMonthDays', 'ganzhi', 'nextJieqi', 'festivals', 'jianchu', 'chongSha', 'moon',
  ]);
  assert.deepEqual(r.data.nextJieqi, { name: '雨水', date: '2024-02-19', at: '2024-02-19 12:13 北京时间', daysLater: 9 });
  assert.equal(r.data.lunar, '甲辰年正月初一');
  assert.equal(r.data.moon, '朔，2024-02-10 06:59 北京时间');
  assert.equal(r.summary, [
    '2024-02-10 星期六｜农历甲辰年正月初一｜甲辰年 丙寅月 甲辰日｜满日｜冲狗（戌），煞南｜春节｜朔，2024-02-10 06:59 北京时间',
    '下一节气：雨水，2024-02-19 12:13 北京时间（9 日后）',
    '农历年（生肖）以正月初一换，干支年以立春换。',
  ].join('\n'));
  assert.deepEqual(r.link, { art: 'ganzhili', query: 'date=2024-02-10' });

  const term = run({ date: '2024-02-04' }).data;
  assert.deepEqual(term.jieqi, { name: '立春', at: '2024-02-04 16:27 北京时间' });
  assert.equal('nextJieqi' in term, false);
  assert.equal(term.ganzhi.year, '甲辰');
  assert.deepEqual(term.lunarYear, { ganzhi: '癸卯', shengxiao: '兔', note: '农历年与生肖以正月初一换' });
  assert.match(run({ date: '2024-02-04' }).summary.split('\n')[0], /｜立春 2024-02-04 16:27交$/);
});

test('several days, and the limits of days and of the range', () => {
  const r = run({ date: '2024-02-01', days: 62 });
  assert.equal(r.data.days.length, 62);
  assert.deepEqual([r.data.from, r.data.to], ['2024-02-01', '2024-04-02']);
  assert.equal(r.summary.split('\n').length, 62);
  assert.ok(r.data.days.every((d) => d.jieqi ? !d.nextJieqi : d.nextJieqi.daysLater >= 1));
  refused({ date: '2024-02-01', days: 63 }, 'days 须是 1–62 的整数');
  refused({ date: '2024-02-01', days: 1.5 }, 'days 须是 1–62 的整数');
  refused({ date: '2024-02-01', days: 0 }, 'days 须是 1–62 的整数');
  assert.equal(run({ date: '3000-12-31', days: 1 }).data.date, '3000-12-31');
  refused({ date: '3000-12-31', days: 2 }, '连查不能越过 3000 年末');
  refused({ date: '2026-02-30' }, '没有 2026 年 2 月 30 日这一天');
  refused({}, '日期须写作 YYYY-MM-DD，如 2026-10-29');
  refused(null, '日期须写作 YYYY-MM-DD，如 2026-10-29');
  refused(undefined, '日期须写作 YYYY-MM-DD，如 2026-10-29');
});

test('far days: Julian dates and notes, term times on the clock of their day', () => {
  const old = run({ date: '1582-10-04' }).data;
  assert.ok(old.note.startsWith('1582 年 10 月 15 日以前按儒略历记日；'));
  // Julian dates also in the term times: 清明 1500 on the Julian 26 March (Gregorian 5 April).
  const spring = dayData(dayNo(1500, 3, 26));
  assert.equal(spring.jieqi?.name, '清明');
  assert.ok(spring.jieqi.at.startsWith('1500-03-26 '));
  assert.ok(!run({ date: '1582-10-15' }).data.note.includes('儒略历'));
  assert.equal(run({ date: '2026-10-29' }).data.note, undefined);
  // Before 1929, a term late in the day is printed on that day, named as Beijing local mean time.
  assert.deepEqual(dayData(dayNo(1927, 9, 8)).jieqi, { name: '白露', at: '1927-09-08 23:51 北京地方平时' });
  assert.deepEqual(dayData(dayNo(1927, 9, 7)).nextJieqi, { name: '白露', date: '1927-09-08', at: '1927-09-08 23:51 北京地方平时', daysLater: 1 });
  assert.match(run({ date: '1927-09-08' }).summary, /｜白露 1927-09-08 23:51 北京地方平时交/);
  for (const d of run({ date: '1928-06-01', days: 62 }).data.days) {
    if (d.jieqi) assert.ok(d.jieqi.at.startsWith(d.date) && d.jieqi.at.endsWith(' 北京地方平时'), d.date);
    if (d.moon) assert.ok(d.moon.slice(2).startsWith(d.date) && d.moon.endsWith(' 北京地方平时'), d.date);
  }
  // From 1929 on, Beijing time, as before.
  const after = run({ date: '1929-01-01', days: 40 }).data.days;
  assert.ok(after.some((d) => d.jieqi) && after.some((d) => d.moon));
  for (const d of after) {
    for (const at of [d.jieqi?.at, d.nextJieqi?.at, d.moon]) if (at) assert.ok(at.endsWith(' 北京时间'), `${d.date} ${at}`);
  }
  assert.ok(!run({ date: '1929-01-06' }).summary.includes('北京'));
});

test('the month view marks today on the China clock and chooses the first day', () => {
  // 17:00 UTC on 28 October is already the 29th in Beijing.
  const html = run({ date: '2026-10-29', days: 3 }, { now: Date.UTC(2026, 9, 28, 17) }).html;
  const n = dayNo(2026, 10, 29);
  assert.match(html, new RegExp(`class="dd is-today" data-n="${n}" aria-pressed="true" tabindex="0"`));
  assert.equal((html.match(/aria-pressed="true"/g) ?? []).length, 1);
  assert.doesNotMatch(html, /day__row/);
});
