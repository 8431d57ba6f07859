// The six-line engine against worked charts and its tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  YEAR_MIN, YEAR_MAX, KIN, LINE_NAMES, palaceOf, kinOf, najia, seasonOf, clash, combine,
  patternOf, parseCivil, paipan, toss,
} from '../../web/liuyao/liuyao.js';
import { HEXES, hexByLines } from '../../web/shared/zhouyi.js';
import { GAN, ZHI } from '../../web/shared/ganzhi.js';

const at = (t) => parseCivil(t);
const naText = (r) => `${r.gan}${ZHI[r.zhi]}${r.wx}${r.kin}`;
const fails = (fn, message) => assert.throws(fn, (e) => e.message === message && e.code === undefined);

test('tables: range, kin order, line names', () => {
  assert.deepEqual([YEAR_MIN, YEAR_MAX], [1900, 2100]);
  assert.deepEqual(KIN, ['兄弟', '子孙', '妻财', '官鬼', '父母']);
  assert.deepEqual(LINE_NAMES, { 6: '老阴', 7: '少阳', 8: '少阴', 9: '老阳' });
});

test('the palace table covers all 64 hexagrams once, eight to a palace', () => {
  const count = new Map();
  for (const h of HEXES) {
    const p = palaceOf([...h.lines]);
    assert.ok(p, h.sym);
    count.set(p.name, (count.get(p.name) ?? 0) + 1);
    assert.equal(p.ying, (p.shi + 3) % 6);
  }
  assert.deepEqual([...count.values()], [8, 8, 8, 8, 8, 8, 8, 8]);
  assert.equal(palaceOf([1, 1, 1]), undefined);
  assert.equal(palaceOf([1, 1, 1, 1, 1, 2]), undefined);
});

test('the generations of 乾 and the world lines of 游魂 and 归魂', () => {
  const walk = ['乾为天', '天风姤', '天山遁', '天地否', '风地观', '山地剥', '火地晋', '火天大有'];
  const types = ['本宫', '一世', '二世', '三世', '四世', '五世', '游魂', '归魂'];
  const shi = [5, 0, 1, 2, 3, 4, 3, 2];
  walk.forEach((sym, g) => {
    const h = HEXES.find((x) => x.sym === sym);
    const p = palaceOf([...h.lines]);
    assert.deepEqual([p.name, p.wx, p.type, p.shi], ['乾', '金', types[g], shi[g]], sym);
    assert.deepEqual(p.pure, [1, 1, 1, 1, 1, 1]);
  });
  assert.deepEqual(palaceOf([0, 0, 0, 1, 0, 1]).type, '游魂');
  assert.deepEqual(palaceOf([1, 1, 1, 1, 0, 1]).shi, 2);
  // A few other palaces, by their well-known members.
  const table = [['山火贲', '艮', '一世'], ['天雷无妄', '巽', '四世'], ['水火既济', '坎', '三世'],
    ['雷泽归妹', '兑', '归魂'], ['地水师', '坎', '归魂'], ['泽天夬', '坤', '五世'], ['离为火', '离', '本宫']];
  for (const [sym, name, type] of table) {
    const p = palaceOf([...HEXES.find((x) => x.sym === sym).lines]);
    assert.deepEqual([p.name, p.type], [name, type], sym);
  }
});

test('kin and season follow the five-element cycles', () => {
  assert.deepEqual(['金', '水', '木', '火', '土'].map((o) => kinOf('金', o)), ['兄弟', '子孙', '妻财', '官鬼', '父母']);
  assert.deepEqual(['木', '火', '土', '金', '水'].map((w) => seasonOf('木', w)), ['旺', '相', '死', '囚', '休']);
  assert.ok(clash(0, 6) && clash(11, 5) && !clash(0, 1));
  for (const [a, b] of [[0, 1], [2, 11], [3, 10], [4, 9], [5, 8], [6, 7]]) assert.ok(combine(a, b) && combine(b, a));
  assert.ok(!combine(0, 2));
});

test('Na Jia of 乾为天 and 坤为地; bad bits fail', () => {
  assert.deepEqual(najia([1, 1, 1, 1, 1, 1], '金').map(naText),
    ['甲子水子孙', '甲寅木妻财', '甲辰土父母', '壬午火官鬼', '壬申金兄弟', '壬戌土父母']);
  assert.deepEqual(najia([0, 0, 0, 0, 0, 0], '土').map((r) => r.gan + ZHI[r.zhi] + r.wx),
    ['乙未土', '乙巳火', '乙卯木', '癸丑土', '癸亥水', '癸酉金']);
  for (const bad of [[1, 1, 1], [1, 1, 1, 1, 1, 7], 'xxxxxx', null]) fails(() => najia(bad, '金'), '卦画须为自下而上的六个阴阳爻。');
});

test('乾为天 unmoved: 本宫, world on top, 六冲, no changes', () => {
  const c = paipan([7, 7, 7, 7, 7, 7], at('2024-03-01T10:00'), 480);
  assert.equal(c.hex.sym, '乾为天');
  assert.equal(c.changed, c.hex);
  assert.deepEqual([c.palace.name, c.palace.wx, c.palace.type, c.palace.shi, c.palace.ying], ['乾', '金', '本宫', 5, 2]);
  assert.deepEqual(c.rows.map((r) => r.role), ['', '', '应', '', '', '世']);
  assert.equal(c.pattern, '六冲');
  assert.deepEqual(c.moving, []);
  assert.ok(c.rows.every((r) => r.changeMarks.length === 0 && r.to && r.hidden === null));
});

test('天风姤 hides 妻财 under its second line only', () => {
  const c = paipan([8, 7, 7, 7, 7, 7], at('2024-03-01T10:00'), 480);
  assert.equal(c.hex.sym, '天风姤');
  assert.deepEqual([c.palace.type, c.palace.shi, c.palace.ying], ['一世', 0, 3]);
  assert.deepEqual(c.rows.map((r) => (r.hidden ? naText(r.hidden) : null)), [null, '甲寅木妻财', null, null, null, null]);
});

test('only the top line moves: 泽天夬 with 丁未土 父母', () => {
  const c = paipan([7, 7, 7, 7, 7, 9], at('2024-03-01T10:00'), 480);
  assert.equal(c.changed.sym, '泽天夬');
  assert.deepEqual(c.moving, [5]);
  assert.equal(naText(c.rows[5].to), '丁未土父母');
  assert.equal(c.changedPalace.name, '坤');
});

test('the whole worked chart of 2026-10-29 15:20 at +08:00', () => {
  const c = paipan([7, 8, 9, 6, 6, 7], at('2026-10-29T15:20'), 480);
  assert.deepEqual([c.year, c.month, c.day, c.hour], ['丙午', '戊戌', '丙子', '丙申']);
  assert.deepEqual(c.empty.map((z) => ZHI[z]), ['申', '酉']);
  assert.deepEqual([ZHI[c.monthZhi], ZHI[c.dayZhi]], ['戌', '子']);
  assert.deepEqual([c.hex.sym, c.palace.name, c.palace.wx, c.palace.type, c.pattern], ['山火贲', '艮', '土', '一世', '六合']);
  assert.deepEqual([c.changed.sym, c.changedPalace.name, c.changedPalace.type, c.changedPattern], ['天雷无妄', '巽', '四世', '六冲']);
  assert.deepEqual(c.moving, [2, 3, 4]);
  const rows = c.rows.map((r) => [r.spirit, naText(r), r.role, r.season, r.marks.join(' '),
    r.moving ? naText(r.to) : '', r.changeMarks.join(' '), r.hidden ? naText(r.hidden) : '']);
  assert.deepEqual(rows, [
    ['朱雀', '己卯木官鬼', '世', '囚', '', '', '', ''],
    ['勾陈', '己丑土兄弟', '', '旺', '日合', '', '', '丙午火父母'],
    ['螣蛇', '己亥水妻财', '', '死', '', '庚辰土兄弟', '回头克 化破', '丙申金子孙'],
    ['白虎', '丙戌土兄弟', '应', '旺', '临月', '壬午火父母', '回头生', ''],
    ['玄武', '丙子水妻财', '', '死', '临日', '壬申金子孙', '回头生 化空', ''],
    ['青龙', '丙寅木官鬼', '', '囚', '', '', '', ''],
  ]);
  assert.equal(naText(c.rows[5].to), '壬戌土兄弟');
});

test('the month pillar follows the place of casting, the day pillar the clock face', () => {
  // 寒露 2026 begins on 10-08 in the afternoon, Beijing time: 08:00 in Beijing is
  // before it, 08:00 at UTC−05:00 (21:00 Beijing) after it.
  const before = paipan([7, 7, 7, 7, 7, 7], at('2026-10-08T08:00'), 480);
  const after = paipan([7, 7, 7, 7, 7, 7], at('2026-10-08T08:00'), -300);
  assert.equal(before.month, '丁酉');
  assert.equal(after.month, '戊戌');
  assert.equal(before.day, after.day);
});

test('23:30 takes the next day and the hour 子; beasts follow the day stem', () => {
  const c = paipan([7, 7, 7, 7, 7, 7], at('2026-10-29T23:30'), 480);
  assert.equal(c.day, '丁丑');
  assert.equal(c.hour[1], '子');
  assert.deepEqual(c.rows.map((r) => r.spirit), ['朱雀', '勾陈', '螣蛇', '白虎', '玄武', '青龙']);
  const firsts = ['青龙', '青龙', '朱雀', '朱雀', '勾陈', '螣蛇', '白虎', '白虎', '玄武', '玄武'];
  // Ten consecutive days cover every stem.
  for (let d = 0; d < 10; d++) {
    const t = new Date(Date.UTC(2026, 9, 20 + d, 12));
    const x = paipan([7, 7, 7, 7, 7, 7], t, 480);
    assert.equal(x.rows[0].spirit, firsts[GAN.indexOf(x.day[0])], x.day);
  }
});

test('change marks: 化进, 化退, 化合 and 化冲 from table cases', () => {
  // Every single moving line of every hexagram, against the step tables.
  const seen = new Set();
  for (const h of HEXES) {
    for (let i = 0; i < 6; i++) {
      const values = h.lines.map((b, k) => (k === i ? (b ? 9 : 6) : (b ? 7 : 8)));
      const c = paipan(values, at('2026-10-29T15:20'), 480);
      const r = c.rows[i];
      for (const m of r.changeMarks) seen.add(m);
      const step = `${ZHI[r.zhi]}${ZHI[r.to.zhi]}`;
      assert.equal(r.changeMarks.includes('化进'), ['亥子', '寅卯', '巳午', '申酉', '丑辰', '辰未', '未戌', '戌丑'].includes(step), step);
      assert.equal(r.changeMarks.includes('化退'), ['子亥', '卯寅', '午巳', '酉申', '辰丑', '未辰', '戌未', '丑戌'].includes(step), step);
      assert.equal(r.changeMarks.includes('化冲'), clash(r.zhi, r.to.zhi));
      assert.equal(r.changeMarks.includes('化合'), combine(r.zhi, r.to.zhi));
      assert.ok(c.rows.every((x, k) => k === i || x.changeMarks.length === 0));
    }
  }
  // A single changed line never lands on its opposite branch, so 化冲 is not among them.
  assert.deepEqual([...seen].sort(), ['化合', '化破', '化空', '化进', '化退', '回头克', '回头生'].sort());
});

test('hidden spirits: every missing kin of the pure hexagram, twice when it occurs twice', () => {
  for (const h of HEXES) {
    const c = paipan(h.lines.map((b) => (b ? 7 : 8)), at('2026-10-29T15:20'), 480);
    const present = new Set(c.rows.map((r) => r.kin));
    const pure = najia([...c.palace.pure], c.palace.wx);
    c.rows.forEach((r, i) => {
      assert.deepEqual(r.hidden, present.has(pure[i].kin) ? null : pure[i], `${h.sym} ${i}`);
    });
    assert.equal(c.hex, hexByLines([...h.lines]));
  }
});

test('patterns: 六冲 and 六合 from the line branches', () => {
  const row = (z) => ({ zhi: z });
  assert.equal(patternOf([0, 2, 4, 6, 8, 10].map(row)), '六冲');
  assert.equal(patternOf([0, 2, 3, 1, 11, 10].map(row)), '六合');
  assert.equal(patternOf([0, 0, 0, 0, 0, 0].map(row)), '');
});

test('paipan refuses bad values and dates', () => {
  const d = at('2026-10-29T15:20');
  for (const bad of [[7, 7, 7, 7, 7], [7, 7, 7, 7, 7, 5], [7, 7, 7, 7, 7, '7'], null, 'xxxxxx']) {
    fails(() => paipan(bad, d, 480), '请从初爻到上爻录满六爻。');
  }
  for (const bad of [new Date(NaN), new Date(Date.UTC(1899, 11, 31, 12)), new Date(Date.UTC(2101, 0, 1)), '2026-10-29T15:20']) {
    fails(() => paipan([7, 7, 7, 7, 7, 7], bad, 480), '起卦日期超出可排范围。');
  }
});

test('toss: the low three bits are the coins', () => {
  assert.deepEqual(toss(0), { coins: [0, 0, 0], value: 6 });
  assert.deepEqual(toss(7), { coins: [1, 1, 1], value: 9 });
  assert.deepEqual(toss(5), { coins: [1, 0, 1], value: 8 });
  assert.equal(toss(255).value, 9);
  const counts = { 6: 0, 7: 0, 8: 0, 9: 0 };
  for (let b = 0; b < 256; b++) counts[toss(b).value]++;
  assert.deepEqual(counts, { 6: 32, 7: 96, 8: 96, 9: 32 });
  for (const bad of [256, -1, 1.5, '3', null]) fails(() => toss(bad), '摇卦随机数无效。');
});

test('parseCivil: form, range, real dates; no dependence on the machine zone', () => {
  const d = parseCivil('2026-10-29T15:20');
  assert.deepEqual([d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), d.getUTCHours(), d.getUTCMinutes()], [2026, 9, 29, 15, 20]);
  for (const bad of ['2024-02-03 10:00', '', '2024-2-3T10:00', '2024-02-03T10:00:00', null, undefined]) {
    fails(() => parseCivil(bad), '请填写完整的起卦日期与时间。');
  }
  for (const bad of ['2024-02-30T10:00', '1899-12-31T23:00', '2101-01-01T00:00', '2024-01-01T24:00', '2024-01-01T10:60', '2023-02-29T10:00']) {
    fails(() => parseCivil(bad), '日期无效，请使用 1900—2100 年内的本机时间。');
  }
  // A wall time skipped by New York's spring change is still a face, in every zone.
  assert.equal(parseCivil('2024-03-10T02:30').getUTCHours(), 2);
  assert.equal(parseCivil('2100-12-31T23:59').getUTCFullYear(), 2100);
});

test('without tzMin the machine offset of that face is used', () => {
  const d = at('2026-07-07T02:00');
  const tz = -new Date(2026, 6, 7, 2, 0).getTimezoneOffset();
  assert.deepEqual(paipan([7, 8, 9, 6, 6, 7], d), paipan([7, 8, 9, 6, 6, 7], d, tz));
});
