import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ToolInputError, formatClock, parseClock, parseDate, formatDate, clockDate, clockOf,
  parseTz, tzLabel, parseSex, sexKey, LANGS, parseLang, fillNow, chartHref,
} from '../../web/shared/chart-link.js';
import { utcMs } from '../../web/shared/calendar.js';

const MSG = {
  clock: '时间须写作 YYYY-MM-DDTHH:mm，如 1990-05-12T08:30（出生地钟表上的时间）',
  year: '年份须在 1–3000 之间',
  gap: '1582 年 10 月 5 日至 14 日不存在（儒略历改格里历时略去）；此前日期按儒略历写',
  time: '时须 0–23，分须 0–59',
  date: '日期须写作 YYYY-MM-DD，如 2026-10-29',
  tz: '时区须是相对 UTC 的分钟数（东为正，如北京 480），或写作 +08:00',
  sexMissing: '须注明男（m）或女（f）：大运顺逆、神煞都随乾坤而变',
  sex: '性别只认 m（男）或 f（女）',
  lang: 'lang 只认 hans（简体）或 hant（繁体）',
};

// Asserts a ToolInputError with exactly this sentence.
function refuses(fn, message) {
  assert.throws(fn, (e) => {
    assert.ok(e instanceof ToolInputError, `not a ToolInputError: ${e}`);
    assert.ok(e instanceof Error);
    assert.equal(e.message, message);
    assert.equal(typeof e.code, 'string');
    return true;
  });
}

test('ToolInputError carries its sentence, a machine code and its own name', () => {
  const e = new ToolInputError('坏了', 'tz');
  assert.equal(e.name, 'ToolInputError');
  assert.equal(e.code, 'tz');
  assert.match(String(e), /坏了/);
});

test('parseClock reads the one notation, trimmed, with T or one space', () => {
  const face = { year: 1990, month: 5, day: 12, hour: 8, minute: 30 };
  for (const text of ['1990-05-12T08:30', '  1990-05-12 08:30\t', '\n1990-05-12T08:30 ']) {
    assert.deepEqual(parseClock(text), face, text);
  }
  assert.deepEqual(parseClock('3000-12-31T23:59'), { year: 3000, month: 12, day: 31, hour: 23, minute: 59 });
  assert.deepEqual(parseClock('0001-01-01T00:00'), { year: 1, month: 1, day: 1, hour: 0, minute: 0 });
});

test('parseClock refuses, in order, with the sentence of the first broken rule', () => {
  const cases = [
    [undefined, MSG.clock], [null, MSG.clock], ['', MSG.clock],
    ['1990-5-12T08:30', MSG.clock], ['1990-05-12T08:30:00', MSG.clock], ['1990-05-12T8:30', MSG.clock],
    ['1990-05-12  08:30', MSG.clock], ['1990-05-12t08:30', MSG.clock], ['1990年5月12日', MSG.clock],
    ['8:30 AM', MSG.clock], ['1990-05-12T08:30+08:00', MSG.clock], ['１９９０-05-12T08:30', MSG.clock],
    ['0000-01-01T00:00', MSG.year], ['3001-01-01T00:00', MSG.year], ['0000-13-40T99:99', MSG.year],
    ['1582-10-10T12:00', MSG.gap], ['1582-10-05T00:00', MSG.gap], ['1582-10-14T23:59', MSG.gap],
    ['2023-02-29T00:00', '没有 2023 年 2 月 29 日这一天'],
    ['1700-02-29T00:00', '没有 1700 年 2 月 29 日这一天'],
    ['2024-13-01T00:00', '没有 2024 年 13 月 1 日这一天'],
    ['2024-00-10T00:00', '没有 2024 年 0 月 10 日这一天'],
    ['2024-04-31T00:00', '没有 2024 年 4 月 31 日这一天'],
    ['0099-06-00T00:00', '没有 99 年 6 月 0 日这一天'],
    ['2023-02-29T24:00', '没有 2023 年 2 月 29 日这一天'],
    ['2024-01-01T24:00', MSG.time], ['2024-01-01T23:60', MSG.time],
  ];
  for (const [text, message] of cases) refuses(() => parseClock(text), message);
});

test('parseClock keeps the Julian side of the reform', () => {
  for (const text of ['1500-02-29T00:00', '1582-10-04T12:00', '1582-10-15T00:00']) {
    assert.equal(formatClock(parseClock(text)), text);
  }
});

test('formatClock and formatDate pad every field', () => {
  const face = { year: 5, month: 3, day: 7, hour: 4, minute: 9 };
  assert.equal(formatClock(face), '0005-03-07T04:09');
  assert.equal(formatDate(face), '0005-03-07');
  assert.deepEqual(parseClock(formatClock(face)), face);
});

test('parseDate reads YYYY-MM-DD and checks it as a day', () => {
  assert.deepEqual(parseDate(' 2026-10-29 '), { year: 2026, month: 10, day: 29 });
  assert.deepEqual(parseDate('1500-02-29'), { year: 1500, month: 2, day: 29 });
  const cases = [
    [undefined, MSG.date], ['', MSG.date], ['2026-10-29T00:00', MSG.date], ['2026-1-29', MSG.date],
    ['2026/10/29', MSG.date], ['0000-01-01', MSG.year], ['1582-10-10', MSG.gap],
    ['2023-02-29', '没有 2023 年 2 月 29 日这一天'],
  ];
  for (const [text, message] of cases) refuses(() => parseDate(text), message);
});

test('clockDate holds the wall-clock face in its UTC fields; clockOf reads it back', () => {
  const d = clockDate({ year: 1990, month: 5, day: 12, hour: 8, minute: 30 });
  assert.equal(d.getTime(), utcMs(1990, 4, 12, 8, 30));
  assert.deepEqual(clockOf(d), { year: 1990, month: 5, day: 12, hour: 8, minute: 30 });
  // A Julian date lands on its Julian day and reads back unchanged.
  const julian = { year: 1037, month: 1, day: 8, hour: 23, minute: 5 };
  assert.equal(clockDate(julian).getUTCDate(), 14);
  assert.deepEqual(clockOf(clockDate(julian)), julian);
  // A year below 100 stays itself; a gap date moves to 1582-10-15.
  const early = { year: 5, month: 6, day: 15, hour: 0, minute: 0 };
  assert.equal(clockDate(early).getUTCFullYear(), 5);
  assert.deepEqual(clockOf(clockDate(early)), early);
  assert.deepEqual(clockOf(clockDate({ year: 1582, month: 10, day: 10, hour: 8, minute: 0 })),
    { year: 1582, month: 10, day: 15, hour: 8, minute: 0 });
});

test('parseTz accepts minutes, ±HH:mm and UTC/GMT forms', () => {
  const cases = [
    [undefined, 480], [null, 480], ['', 480], ['+08:00', 480], ['UTC+8', 480], ['utc+8', 480],
    ['UTC +8', 480], ['  GMT  +08  ', 480], ['gmt-3:30', -210], ['GMT-3:30', -210], ['+05:45', 345],
    ['60', 60], ['-300', -300], ['+840', 840], [480, 480], [-720, -720], [0, 0], ['-00:00', 0],
    ['UTC-12', -720], ['UTC+14', 840], ['-9:30', -570],
  ];
  for (const [v, min] of cases) assert.equal(parseTz(v), min, JSON.stringify(v));
  assert.ok(Object.is(parseTz('-0'), 0));
});

test('parseTz refuses what is not a quarter-hour offset within range', () => {
  const bad = [
    '+ 08:00', 'UTC+ 8', '8', '+8', '+05:50', 'UTC+14:15', 7.5, 'UTC', 'GMT', '  ', 'UTC+8:5',
    '+08', '08:00', 'CST', '480min', 855, -735, NaN, Infinity, true, {}, ['480'], '0x1e0', '1e2',
  ];
  for (const v of bad) refuses(() => parseTz(v), MSG.tz);
});

test('tzLabel writes UTC with sign, hours and minutes', () => {
  const cases = [[480, 'UTC+08:00'], [0, 'UTC+00:00'], [-210, 'UTC-03:30'], [345, 'UTC+05:45'],
    [840, 'UTC+14:00'], [-720, 'UTC-12:00'], [-15, 'UTC-00:15']];
  for (const [min, text] of cases) assert.equal(tzLabel(min), text);
});

test('parseSex reads the words of both sexes, refuses the rest', () => {
  const cases = [['M', 1], [1, 1], ['male', 1], [' Male ', 1], ['男', 1], ['乾', 1], ['1', 1],
    ['f', 0], ['FEMALE', 0], [' 女 ', 0], ['坤', 0], [0, 0], ['0', 0]];
  for (const [v, sex] of cases) assert.equal(parseSex(v), sex, JSON.stringify(v));
  for (const v of [undefined, null, '']) refuses(() => parseSex(v), MSG.sexMissing);
  for (const v of ['x', 'man', '  ', 2, true, '男性']) refuses(() => parseSex(v), MSG.sex);
  assert.equal(sexKey(1), 'm');
  assert.equal(sexKey(0), 'f');
});

test('parseLang takes hans and hant exactly', () => {
  assert.deepEqual(LANGS, ['hans', 'hant']);
  for (const [v, lang] of [[undefined, 'hans'], [null, 'hans'], ['', 'hans'], ['hans', 'hans'], ['hant', 'hant']]) {
    assert.equal(parseLang(v), lang);
  }
  for (const v of ['HANS', ' hans', 'zh-Hant', 'hant ', 'tw']) refuses(() => parseLang(v), MSG.lang);
});

test('fillNow fills a clock, a date or a year at the given zone and says so', () => {
  // 2026-10-30 01:15 UTC = 09:15 in Beijing.
  const now = Date.UTC(2026, 9, 30, 1, 15, 42);
  assert.deepEqual(fillNow({ key: 'time', kind: 'clock' }, { sex: 'm' }, now), {
    args: { sex: 'm', time: '2026-10-30T09:15' },
    note: '未给 time，取用户所在地（未给 tz，按北京时间 UTC+08:00）此刻 2026-10-30 09:15。',
  });
  assert.deepEqual(fillNow({ key: 'date', kind: 'date' }, { tz: '-05:00' }, now), {
    args: { tz: '-05:00', date: '2026-10-29' },
    note: '未给 date，取用户所在地（UTC-05:00）今日 2026-10-29。',
  });
  assert.deepEqual(fillNow({ key: 'year', kind: 'year' }, { year: '', tz: 480 }, now), {
    args: { year: 2026, tz: 480 },
    note: '未给 year，取用户所在地（UTC+08:00）此刻所在的 2026 年（立春换年）。',
  });
});

test('fillNow changes the year at 立春, not at New Year', () => {
  const spec = { key: 'year', kind: 'year' };
  // 2026-02-03 23:00 at UTC+8: 立春 2026 is still hours away.
  const before = Date.UTC(2026, 1, 3, 15, 0);
  assert.equal(fillNow(spec, {}, before).args.year, 2025);
  const after = Date.UTC(2026, 1, 4, 12, 0);
  assert.equal(fillNow(spec, {}, after).args.year, 2026);
});

test('fillNow leaves given arguments, false conditions and missing specs alone', () => {
  const now = Date.UTC(2026, 9, 30, 1, 15);
  const args = { time: '1990-05-12T08:30' };
  for (const [spec, a] of [
    [{ key: 'time', kind: 'clock' }, args],
    [{ key: 'time', kind: 'clock', when: () => false }, {}],
    [undefined, {}],
    [null, {}],
  ]) {
    const r = fillNow(spec, a, now);
    assert.equal(r.args, a);
    assert.equal(r.note, null);
  }
  const when = (a) => a.mode === 'now';
  assert.equal(fillNow({ key: 'time', kind: 'clock', when }, { mode: 'now' }, now).args.time, '2026-10-30T09:15');
});

test('fillNow refuses a bad zone with the zone sentence', () => {
  refuses(() => fillNow({ key: 'time', kind: 'clock' }, { tz: '+8' }, Date.UTC(2026, 0, 1)), MSG.tz);
});

test('chartHref joins base, script folder, page, query and hash', () => {
  const link = { art: 'bazi', query: 'time=1990-05-12T08%3A30&sex=m' };
  assert.equal(chartHref('https://vesmire.app/', link, 'hant'), 'https://vesmire.app/bazi.html?time=1990-05-12T08%3A30&sex=m');
  assert.equal(chartHref('https://vesmire.app//', link), 'https://vesmire.app/hans/bazi.html?time=1990-05-12T08%3A30&sex=m');
  assert.equal(chartHref('https://vesmire.app', { art: 'zhouyi', query: '', hash: 44 }, 'hans'), 'https://vesmire.app/hans/zhouyi.html#44');
  assert.equal(chartHref('https://vesmire.app', { art: 'ganzhili', query: 'date=2026-10-29', hash: '' }, 'hant'),
    'https://vesmire.app/ganzhili.html?date=2026-10-29');
});
