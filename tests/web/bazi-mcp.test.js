import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, pinWords } from '../../web/bazi/mcp.js';
import { normalizeInput, readLink } from '../../web/bazi/link.js';
import { ToolInputError, fillNow } from '../../web/shared/chart-link.js';

const [paipan, dingzi] = TOOLS;
const NOW = Date.parse('2026-03-15T10:20:00+08:00');
const BIRTH = { time: '1990-05-12T08:30', sex: 'm' };

const heads = (html) => [...html.matchAll(/<div class="grid__head[^"]*">([^<]*)(?:<small>([^<]*)<\/small>)?<\/div>/g)]
  .map((m) => [m[1], m[2] ?? '']);
const summaryLines = (r) => r.summary.split('\n');

test('the two declarations: names, schemas and the filled-in start date', () => {
  assert.deepEqual(TOOLS.map((t) => t.name), ['bazi_paipan', 'bazi_dingzi']);
  assert.equal(paipan.title, '八字排盘 · 生辰起盘与四柱反查');
  assert.equal(dingzi.title, '八字定字寻时 · 按干支找日子时辰');
  assert.ok(paipan.description.endsWith('只排盘，不下断语。'));
  assert.equal(paipan.now, undefined);
  assert.deepEqual(dingzi.now, { key: 'from', kind: 'date' });
  for (const [tool, keys] of [
    [paipan, ['time', 'tz', 'sex', 'pillars', 'year', 'lang']],
    [dingzi, ['nian', 'yue', 'ri', 'shi', 'from', 'to', 'limit', 'tz', 'lang']],
  ]) {
    const s = tool.inputSchema;
    assert.equal(s.type, 'object');
    assert.deepEqual(s.required, []);
    assert.equal(s.additionalProperties, false);
    assert.deepEqual(Object.keys(s.properties), keys);
    for (const p of Object.values(s.properties)) assert.ok(p.description);
    assert.deepEqual(s.properties.tz.type, ['integer', 'string']);
    assert.deepEqual(s.properties.lang.enum, ['hans', 'hant']);
  }
  assert.deepEqual(paipan.inputSchema.properties.sex.enum, ['m', 'f']);
  const { year } = paipan.inputSchema.properties;
  assert.deepEqual([year.type, year.minimum, year.maximum], ['integer', 1, 3000]);
  const { limit } = dingzi.inputSchema.properties;
  assert.deepEqual([limit.type, limit.minimum, limit.maximum], ['integer', 1, 200]);
  const { args } = fillNow(dingzi.now, { ri: '甲子', tz: -300 }, Date.UTC(2026, 0, 1, 3));
  assert.equal(args.from, '2025-12-31');
  assert.equal(dingzi.run(args).data.range.from, '2025-12-31');
});

test('a birth with sex and flow year: data order, flow year, clash list, summary, chart and link', () => {
  const r = paipan.run({ ...BIRTH, year: 2026 });
  const d = r.data;
  assert.deepEqual(Object.keys(d), [
    'art', 'input', 'liuNian', 'bazi', 'riZhu', 'pillars', 'ganRelations', 'zhiRelations', 'xingChong', 'jieling', 'dayun',
  ]);
  assert.deepEqual(d.input, { time: '1990-05-12T08:30', tz: 480, tzName: 'UTC+08:00', sex: '乾造（男）' });
  assert.equal(d.bazi, '庚午 辛巳 丁丑 甲辰');
  assert.deepEqual(d.riZhu, { gan: '丁', wuxing: '火', yinyang: '阴' });
  assert.deepEqual(d.pillars[0], {
    zhu: '年柱', ganzhi: '庚午', gan: { zi: '庚', wuxing: '金', shishen: '正财' },
    zhi: { zi: '午', wuxing: '火', canggan: [{ gan: '丁', wuxing: '火', shishen: '比肩' }, { gan: '己', wuxing: '土', shishen: '食神' }] },
    xingyun: '临官', zizuo: '沐浴', nayin: '路旁土', kongwang: ['戌', '亥'],
    shensha: ['天乙贵人', '月德贵人', '禄神', '桃花', '将星', '福星贵人', '天厨贵人', '德秀贵人'],
  });
  assert.equal(d.pillars[2].gan.shishen, '元男');
  assert.ok(d.pillars[2].shensha.includes('元辰'));
  assert.deepEqual(d.liuNian.dayun, { status: '大运', ganzhi: '甲申', from: 2018, to: 2027 });
  assert.deepEqual([d.liuNian.ganzhi, d.liuNian.shishen], ['丙午', '劫财']);
  assert.deepEqual(d.liuNian.relations[0], { kind: '干合', text: '丙辛合化水', at: ['月柱', '流年'] });
  assert.deepEqual(d.xingChong.yunSui, ['大运甲申', '流年丙午']);
  assert.deepEqual(d.xingChong.benMing[0], { kind: '干冲', text: '甲庚相冲', side: '刑冲', at: ['年柱', '时柱'] });
  assert.deepEqual(d.xingChong.benMingYunSui.find((x) => x.text === '申辰拱合水局'),
    { kind: '拱合', text: '申辰拱合水局', side: '合会', at: ['时柱', '大运'] });
  assert.deepEqual(d.xingChong.yunSuiZhiNei, []);
  assert.deepEqual(d.jieling, { jie: '立夏', next: '芒种', nextAt: '1990-06-06T06:46' });
  assert.equal(d.dayun.direction, '顺排');
  assert.equal(d.dayun.qiyun, '出生后 8 年 3 个月 21 天起运');
  assert.equal(d.dayun.qiyunYear, 1998);
  assert.deepEqual(d.dayun.steps[0], { ganzhi: '壬午', from: 1998, to: 2007 });
  assert.equal(d.dayun.steps.length, 10);

  const lines = summaryLines(r);
  assert.equal(lines[0], '八字：庚午 辛巳 丁丑 甲辰 · 乾造（男）');
  assert.equal(lines[1], '日主：丁火（阴）；年柱纳音 路旁土');
  assert.equal(lines[4], '日柱 丁丑：日主，藏干 己食神、癸七杀、辛偏财，墓，涧下水，华盖、阴差阳错、元辰');
  assert.equal(lines[7], '刑冲速查 · 本命之内：甲庚相冲（年柱、时柱）；巳丑拱合金局（月柱、日柱）；丑午相害（年柱、日柱）');
  assert.match(lines[8], /^刑冲速查 · 本命与运岁（大运、流年）：丙辛合化水（月柱、流年）；.*；运岁之内：无$/);
  assert.equal(lines[9], '节令：生于立夏后，下一节芒种在 1990-06-06T06:46');
  assert.match(lines[10], /^大运（顺排，出生后 8 年 3 个月 21 天起运）：壬午\(1998\) 癸未\(2008\) /);
  assert.equal(lines[11], '2026 丙午流年（天干对日主为劫财）：大运 甲申（2018–2027）；与原局：丙辛合化水（月柱、流年）；午午自刑（年柱、流年）；丑午相害（日柱、流年）');
  assert.equal(lines.length, 12);

  assert.ok(r.html.startsWith('<div class="rule"><h2>本命</h2><span>1990-05-12 08:30 · UTC+08:00 · 乾造</span></div><div class="grid grid--flow" style="--cols:6">'));
  assert.deepEqual(heads(r.html).slice(4), [['大运', '2018'], ['流年', '2026']]);
  assert.deepEqual(r.link, { art: 'bazi', query: 'time=1990-05-12T08%3A30&tz=480&sex=m&year=2026' });
  assert.deepEqual(readLink(`?${r.link.query}`), normalizeInput({ ...BIRTH, year: 2026 }));
});

test('a birth without sex: the sex is pending, no luck, no 勾绞煞 or 元辰', () => {
  const r = paipan.run({ time: BIRTH.time }, NOW);
  const d = r.data;
  assert.deepEqual(Object.keys(d).slice(0, 4), ['art', 'missingFields', 'pending', 'input']);
  assert.deepEqual(d.missingFields, ['sex']);
  assert.deepEqual(d.pending, ['乾坤', '大运顺逆与起运', '勾绞煞与元辰']);
  assert.equal(d.input.sex, '性别未提供');
  assert.equal(d.pillars[2].gan.shishen, '日主');
  assert.ok(d.pillars.every((p) => !p.shensha.includes('勾绞煞') && !p.shensha.includes('元辰')));
  assert.deepEqual(d.dayun, { status: '性别未提供，大运顺逆与起运待补', steps: [] });
  const lines = summaryLines(r);
  assert.equal(lines[0], '八字：庚午 辛巳 丁丑 甲辰 · 性别未提供');
  assert.ok(!lines.some((l) => l.startsWith('大运')));
  assert.equal(lines.at(-1), '性别尚未提供；四柱已排出，乾坤、大运顺逆与起运、勾绞煞与元辰待补充性别后重排。');
  // No luck and no year: the four natal columns only.
  assert.match(r.html, /· 性别未提供<\/span><\/div><div class="grid grid--flow" style="--cols:4">/);
  assert.equal(heads(r.html).length, 4);
  assert.equal(r.link.query, 'time=1990-05-12T08%3A30&tz=480');

  const y = paipan.run({ time: BIRTH.time, year: 2026 });
  assert.deepEqual(y.data.liuNian.dayun, { status: '性别未提供，该年所在大运待补' });
  assert.deepEqual(y.data.xingChong.yunSui, ['流年丙午']);
  assert.deepEqual(heads(y.html).slice(4), [['流年', '2026']]);
});

test('luck without a flow year draws the luck pillar and flow year of the present', () => {
  const r = paipan.run(BIRTH, NOW);
  assert.ok(!('liuNian' in r.data));
  assert.ok(!('yunSui' in r.data.xingChong));
  assert.deepEqual(heads(r.html).slice(4), [['大运', '2018'], ['流年', '2026']]);
  assert.match(r.html, /style="--cols:6"/);
});

test('flow-year luck status across the life: before birth, childhood, a step, past the steps', () => {
  const cases = [
    [1985, { status: '尚未出生' }, ['大运', '']],
    [1995, { status: '童限（尚未起运）', from: 1990, to: 1997 }, ['大运', '童限']],
    [2001, { status: '大运', ganzhi: '壬午', from: 1998, to: 2007 }, ['大运', '1998']],
    [2200, { status: '超出所排十步大运范围' }, ['大运', '']],
  ];
  for (const [year, dayun, head] of cases) {
    const r = paipan.run({ ...BIRTH, year });
    assert.deepEqual(r.data.liuNian.dayun, dayun, String(year));
    assert.deepEqual(heads(r.html)[4], head, String(year));
    // Only a real luck pillar joins the clash list; an empty column is drawn as such.
    assert.equal(r.data.xingChong.yunSui.length, dayun.ganzhi ? 2 : 1);
  }
  const child = paipan.run({ ...BIRTH, year: 1995 });
  assert.equal(summaryLines(child).at(-1), '1995 乙亥流年（天干对日主为偏印）：童限（尚未起运）（1990–1997）；与原局：辛巳乙亥天克地冲（月柱、流年）；乙庚合化金（年柱、流年）；乙辛相冲（月柱、流年）；巳亥相冲（月柱、流年）');
  // The childhood column is drawn empty: a dash in each of its nine rows.
  const cells = [...child.html.matchAll(/<div class="grid__cell grid__flow grid__flow--first">(.*?)<\/div>(?=<div class="grid__cell grid__flow">)/g)];
  assert.equal(cells.length, 9);
  assert.ok(cells.every((c) => c[1] === '<span class="grid__cell--small">—</span>'));
});

test('a birth before 立春 of year 1 has no year 0 in its childhood span', () => {
  const r = paipan.run({ time: '0001-01-01T00:00', sex: 'f', year: 1 });
  assert.deepEqual(r.data.liuNian.dayun, { status: '童限（尚未起运）', from: 1, to: 7 });
  assert.match(summaryLines(r).at(-2), /^1 辛酉流年（天干对日主为偏财）：童限（尚未起运）（1–7）；/);
  assert.doesNotMatch(r.summary, /（0–/);
});

test('typed pillars: births of 1900–2100 in time order, luck order without years', () => {
  const r = paipan.run({ pillars: '庚午辛巳庚辰庚辰', sex: 'm', year: 2026 });
  const d = r.data;
  assert.deepEqual(d.input, { pillars: '庚午 辛巳 庚辰 庚辰', sex: '乾造（男）' });
  assert.deepEqual(d.births, [
    { date: '1930-05-30', shichen: '辰时（7–9 点）', time: '1930-05-30T08:00', qiyun: '2 年 5 个月起运' },
    { date: '1990-05-15', shichen: '辰时（7–9 点）', time: '1990-05-15T08:00', qiyun: '7 年 3 个月起运' },
  ]);
  assert.ok(!('jieling' in d));
  assert.deepEqual(d.dayun.steps.slice(0, 2), [{ ganzhi: '壬午' }, { ganzhi: '癸未' }]);
  assert.ok(!('qiyun' in d.dayun));
  assert.deepEqual(d.liuNian.dayun, { status: '未给生辰，无法确定该年所在大运' });
  const lines = summaryLines(r);
  assert.equal(lines.at(-3), '大运（顺排）：壬午 癸未 甲申 乙酉 丙戌 丁亥 戊子 己丑 庚寅 辛卯');
  assert.equal(lines.at(-1), '未给生辰。1900–2100 年合此八字的生辰（北京时间）：1930-05-30 辰时（7–9 点），2 年 5 个月起运；1990-05-15 辰时（7–9 点），7 年 3 个月起运。大运何年交，看是其中哪一个。');
  assert.match(r.html, /<span>径输八字 · 乾造<\/span>/);
  assert.deepEqual(heads(r.html).slice(4), [['大运', ''], ['流年', '2026']]);
  assert.equal(r.link.query, `pillars=${encodeURIComponent('庚午辛巳庚辰庚辰')}&sex=m&year=2026`);

  // A 子 birth and a birth without sex.
  const zi = paipan.run({ pillars: '甲子 丙寅 甲子 甲子' });
  assert.deepEqual(zi.data.births, [{ date: '1924-02-15', shichen: '子时（23–1 点）', time: '1924-02-15T00:00' }]);
  assert.equal(summaryLines(zi).at(-2), '未给生辰。1900–2100 年合此八字的生辰（北京时间）：1924-02-15 子时（23–1 点）。性别未提供，起运岁数待补。');

  // Eight characters that no shichen of 1900–2100 carries.
  for (const [sex, tail] of [['f', '大运只知次第'], [undefined, '性别未提供，大运待补']]) {
    const none = paipan.run({ pillars: '甲子丙寅癸丑丁巳', sex });
    assert.deepEqual(none.data.births, []);
    assert.ok(summaryLines(none).includes(`未给生辰，1900–2100 年间无合此八字之日；${tail}。`));
  }
});

test('both time and pillars chart the birth; far years carry their notes', () => {
  const r = paipan.run({ time: '2000-01-01T01:00', pillars: '庚午辛巳庚辰庚辰' });
  assert.equal(r.data.input.time, '2000-01-01T01:00');
  assert.ok(!('births' in r.data));
  assert.equal(r.data.bazi, '己卯 丙子 戊午 癸丑');
  const far = paipan.run({ time: '1200-05-12T08:30', sex: 'f' });
  assert.equal(far.data.note, '1582 年 10 月 15 日以前按儒略历记日');
  assert.equal(summaryLines(far).at(-1), '远年：1582 年 10 月 15 日以前按儒略历记日');
});

test('bazi_paipan refuses bad arguments with the sentence for the model', () => {
  const cases = [
    [{}, '须给出生时间 time（YYYY-MM-DDTHH:mm），或径给八字 pillars'],
    [{ ...BIRTH, lang: 'en' }, 'lang 只认 hans（简体）或 hant（繁体）'],
    [{ ...BIRTH, year: 3001 }, '流年 year 须是 1–3000 的整数公历年（立春换年）'],
    [{ pillars: '甲子乙丑' }, '须八字，干支相间；此处只认得 4 字。'],
    [{ time: '1990-02-30T08:00' }, '没有 1990 年 2 月 30 日这一天'],
  ];
  for (const [args, message] of cases) {
    assert.throws(() => paipan.run(args), (e) => e instanceof ToolInputError && e.message === message, message);
  }
});

test('bazi_dingzi: 甲子 days 60 days apart, every shichen, a jie day split in two', () => {
  const r = dingzi.run({ ri: '甲子', from: '2026-01-01', limit: 200 });
  const m = r.data.matches;
  assert.equal(r.data.pins, '日柱甲子');
  assert.deepEqual(r.data.range, { from: '2026-01-01', to: '2100-12-31', direction: '往后', tz: 480, tzName: 'UTC+08:00' });
  assert.equal(r.data.days, 200);
  assert.equal(r.data.more, true);
  assert.equal(m[0].date, '2026-02-19');
  const day = (s) => Date.parse(`${s}T00:00Z`) / 86400000;
  let splits = 0;
  for (let i = 1; i < m.length; i++) {
    const gap = day(m[i].date) - day(m[i - 1].date);
    if (gap === 0) {
      splits++;
      // The two halves of a jie day: consecutive months, all twelve shichen between them, in order.
      const both = [...m[i - 1].shi, ...m[i].shi].map((s) => s.time.slice(11));
      assert.deepEqual(both, [...both].sort());
      assert.equal(both.length, 12);
      assert.notEqual(m[i].yue, m[i - 1].yue);
    } else {
      assert.equal(gap, 60, m[i].date);
    }
  }
  assert.ok(splits >= 1);
  const whole = m.filter((g) => g.shi.length === 12);
  assert.ok(whole.length > 150);
  assert.deepEqual(m[0].shi[0], { ganzhi: '甲子', shichen: '子时（前一日 23 点至 1 点）', time: '2026-02-19T00:00' });
  assert.deepEqual(m[0].shi[1], { ganzhi: '乙丑', shichen: '丑时（1–3 点）', time: '2026-02-19T02:00' });
  const lines = summaryLines(r);
  assert.equal(lines[0], '定字寻时：日柱甲子；2026-01-01 起往后至 2100-12-31（UTC+08:00）');
  assert.equal(lines[1], `合者 200 日（只列前 200 日，其后还有，下一处在 ${r.data.nextFrom}）：`);
  assert.equal(lines[2], '2026-02-19 丙午年 庚寅月 甲子日：十二时辰皆合，甲子（子时） 乙丑（丑时） 丙寅（寅时） 丁卯（卯时） 戊辰（辰时） 己巳（巳时） 庚午（午时） 辛未（未时） 壬申（申时） 癸酉（酉时） 甲戌（戌时） 乙亥（亥时）');
  const half = lines.find((l) => l.startsWith('2028-08-07 戊申年 己未月'));
  assert.equal(half, '2028-08-07 戊申年 己未月 甲子日：甲子（子时） 乙丑（丑时） 丙寅（寅时） 丁卯（卯时）');

  // The chart of the first hit with the pinned places lit, and its link.
  assert.ok(r.html.startsWith('<div class="rule"><h2>定字</h2><span>日柱甲子 · 首个合者 2026-02-19 00:00 · UTC+08:00</span></div><div class="grid" style="--cols:4">'));
  const lit = [...r.html.matchAll(/class="zi zi--still is-lit" data-k="(\w+)"/g)].map((x) => x[1]);
  assert.deepEqual(lit, ['2g', '2z']);
  assert.deepEqual(r.link, { art: 'bazi', query: 'time=2026-02-19T00%3A00&tz=480' });
});

test('bazi_dingzi: a limit cuts the list and names the next day; none found is a normal result', () => {
  const r = dingzi.run({ ri: '甲子', shi: '午', from: '2026-01-01', to: '2026-12-31', limit: 2 });
  assert.deepEqual(r.data.matches.map((g) => g.date), ['2026-02-19', '2026-04-20']);
  assert.deepEqual(r.data.matches[0].shi, [{ ganzhi: '庚午', shichen: '午时（11–13 点）', time: '2026-02-19T12:00' }]);
  assert.equal(r.data.nextFrom, '2026-06-19');
  assert.equal(r.data.pins, '日柱甲子、时支午');
  assert.equal(summaryLines(r)[1], '合者 2 日（只列前 2 日，其后还有，下一处在 2026-06-19）：');
  assert.equal(summaryLines(r)[2], '2026-02-19 丙午年 庚寅月 甲子日：庚午（午时）');

  const all = dingzi.run({ ri: '甲子', shi: '午', from: '2026-01-01', to: '2026-12-31' });
  assert.equal(all.data.days, 6);
  assert.equal(all.data.more, false);
  assert.ok(!('nextFrom' in all.data));
  assert.equal(summaryLines(all)[1], '合者 6 日，期间已尽：');

  const none = dingzi.run({ nian: '乙', ri: '甲子', from: '2026-01-01', to: '2026-12-31' });
  assert.deepEqual([none.data.days, none.data.matches, none.data.more], [0, [], false]);
  assert.equal(none.summary, '定字寻时：年干乙、日柱甲子；2026-01-01 起往后至 2026-12-31（UTC+08:00）\n所给期间无合者。');
  assert.equal(none.html, '<div class="rule"><h2>定字</h2><span>年干乙、日柱甲子 · 所给期间无合者</span></div>');
  assert.deepEqual(none.link, { art: 'bazi', query: '' });
});

test('bazi_dingzi: a to before from walks backward, each day still listed 子 to 亥', () => {
  const r = dingzi.run({ ri: '甲子', from: '2026-01-01', to: '2025-01-01', tz: '+08:00' });
  const dates = r.data.matches.map((g) => g.date);
  assert.equal(r.data.range.direction, '往前');
  assert.deepEqual(dates, ['2025-12-21', '2025-10-22', '2025-08-23', '2025-06-24', '2025-04-25', '2025-02-24']);
  for (const g of r.data.matches) {
    assert.deepEqual(g.shi.map((s) => s.time.slice(11)), g.shi.map((s) => s.time.slice(11)).sort());
    assert.equal(g.shi[0].shichen, '子时（前一日 23 点至 1 点）');
  }
  assert.equal(summaryLines(r)[0], '定字寻时：日柱甲子；2026-01-01 起往前至 2025-01-01（UTC+08:00）');
  // The hit nearest the start is the last shichen of the latest day.
  assert.equal(r.link.query, 'time=2025-12-21T22%3A00&tz=480');
  // Backward from a 甲子 day itself starts at its 亥.
  const same = dingzi.run({ ri: '甲子', from: '2025-12-21', to: '2025-12-21' });
  assert.equal(same.data.matches[0].shi.length, 12);
});

test('pin wording and the pillar characters in any order', () => {
  assert.equal(pinWords({ '0g': '甲', '0z': '辰', '2g': '丁', '3z': '午' }), '年柱甲辰、日干丁、时支午');
  const a = dingzi.run({ yue: '寅丙', ri: '子', from: '2026-01-01', to: '2026-03-31' });
  assert.equal(a.data.pins, '月柱丙寅、日支子');
  assert.ok(a.data.matches.every((g) => g.yue === '丙寅' && g.ri.endsWith('子')));
});

test('bazi_dingzi refuses unreadable pins, contradictions and bad limits', () => {
  const base = { ri: '甲子', from: '2026-01-01' };
  const LIMIT = 'limit 须是 1–200 的整数（列几日）';
  const cases = [
    [{ ...base, limit: 0 }, LIMIT],
    [{ ...base, limit: 201 }, LIMIT],
    [{ ...base, limit: 2.5 }, LIMIT],
    [{ ...base, limit: null }, LIMIT],
    [{ ...base, limit: '' }, LIMIT],
    [{ ...base, limit: '5' }, LIMIT],
    [{ nian: '甲乙', from: '2026-01-01' }, '年柱「甲乙」认不出：写一个干支如「甲子」，或单一个天干「甲」、单一个地支「子」'],
    [{ shi: 'x', from: '2026-01-01' }, '时柱「x」认不出：写一个干支如「甲子」，或单一个天干「甲」、单一个地支「子」'],
    [{ from: '2026-01-01' }, 'nian、yue、ri、shi 至少钉一柱的干或支'],
    [{ shi: '甲午', ri: '丁', from: '2026-01-01' }, '日干「丁」逢午时，时干必是「丙」，与所钉「甲」相违。'],
    [{ ri: '甲丑', from: '2026-01-01' }, '日柱「甲丑」干支阴阳不配，六十甲子中无此一组。'],
    [{ ri: '甲子' }, '须给 from 起始日期 YYYY-MM-DD'],
    [{ ...base, from: '2026-1-1' }, '日期须写作 YYYY-MM-DD，如 2026-10-29'],
    [{ ...base, to: '3001-01-01' }, '年份须在 1–3000 之间'],
    [{ ...base, tz: 'abc' }, '时区须是相对 UTC 的分钟数（东为正，如北京 480），或写作 +08:00'],
    [{ ...base, lang: 'zh' }, 'lang 只认 hans（简体）或 hant（繁体）'],
  ];
  for (const [args, message] of cases) {
    assert.throws(() => dingzi.run(args), (e) => e instanceof ToolInputError && e.message === message, JSON.stringify(args));
  }
});

test('the first two days of the year 1 chart; the day before them is refused as input', () => {
  for (const [time, bazi] of [['0001-01-01T00:00', '庚申 戊子 丁丑 庚子'], ['0001-01-02T23:30', '庚申 戊子 己卯 甲子']]) {
    const r = paipan.run({ time, sex: 'm', tz: 480, year: 1 });
    assert.equal(r.data.bazi, bazi);
    assert.equal(r.data.liuNian.ganzhi, '辛酉');
  }
  assert.throws(() => paipan.run({ time: '0000-12-31T12:00', tz: 480 }), ToolInputError);
});
