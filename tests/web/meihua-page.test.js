// The plum-blossom page's pure steps: the hour choices, the time panel's
// commits, steps and wheel, the header texts and the snapshot of a deep link.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OPTIONS, VOID_TEXT, headerOf, qiHtml, lunarLine, snapshotOfLink } from '../../web/meihua/state.js';
import { pickerText, castMoment, commitPart, stepPart, wheelSteps } from '../../web/meihua/flow.js';
import { readChartState } from '../../web/meihua/chart-state.js';
import { readLink } from '../../web/meihua/link.js';
import { shiQi } from '../../web/meihua/meihua.js';
import { clockDate } from '../../web/shared/calendar.js';

const at = (y, m, d, h = 0, mi = 0) => clockDate(y, m - 1, d, h, mi);
const face = (t) => [t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate(), t.getUTCHours(), t.getUTCMinutes()];

test('the hour options: names, spans, numbers and the start hour a cast uses', () => {
  assert.equal(OPTIONS.length, 13);
  assert.deepEqual(OPTIONS.map((o) => o.value), ['auto', ...Array.from({ length: 12 }, (_, k) => String(k + 1))]);
  assert.deepEqual([OPTIONS[1].name, OPTIONS[1].span, OPTIONS[1].num, OPTIONS[1].hour], ['子时', '23–01', '一', 23]);
  assert.deepEqual([OPTIONS[12].name, OPTIONS[12].span, OPTIONS[12].num, OPTIONS[12].hour], ['亥时', '21–23', '十二', 21]);
  assert.equal(OPTIONS[2].span, '01–03');
  assert.equal(pickerText('auto'), '自动 · 依此刻时辰');
  assert.equal(pickerText('1'), '子时 · 23–01 · 数 一');
  // 子 at 10:40 casts at 23:40 of the same day; seconds are cleared.
  const t = new Date(Date.UTC(2026, 9, 29, 10, 40, 31, 500));
  assert.deepEqual(face(castMoment(t, '1')), [2026, 10, 29, 23, 40]);
  assert.equal(castMoment(t, '1').getUTCSeconds(), 0);
  assert.equal(castMoment(t, 'auto').getTime(), t.getTime());
  assert.equal(VOID_TEXT.liEmpty, '尚无卦例。<br>起卦后点「保存卦例」，便存于此。');
});

test('a commit replaces one part and clamps every part to the panel', () => {
  const base = at(2026, 3, 31, 10, 5);
  const cases = [
    ['y', 1, [1900, 3, 31, 10, 5]],
    ['y', 1987, [1987, 3, 31, 10, 5]],
    ['y', 2200, [2100, 3, 31, 10, 5]],
    ['m', 2, [2026, 2, 28, 10, 5]],
    ['m', 13, [2026, 12, 31, 10, 5]],
    ['d', 0, [2026, 3, 1, 10, 5]],
    ['h', 24, [2026, 3, 31, 23, 5]],
    ['i', 75, [2026, 3, 31, 10, 59]],
  ];
  for (const [part, n, want] of cases) assert.deepEqual(face(commitPart(base, part, n)), want, `${part} ${n}`);
  assert.deepEqual(face(commitPart(at(2024, 2, 29), 'y', 2025)), [2025, 2, 28, 0, 0]);
});

test('steps keep the day within its month, carry across days and stop at the panel years', () => {
  const cases = [
    [at(2026, 3, 31, 10, 5), 'm', 1, [2026, 4, 30, 10, 5]],
    [at(2026, 12, 15, 10, 5), 'm', 1, [2027, 1, 15, 10, 5]],
    [at(2024, 2, 29), 'y', 1, [2025, 2, 28, 0, 0]],
    [at(2026, 3, 8, 2, 30), 'd', 1, [2026, 3, 9, 2, 30]],
    [at(2026, 3, 8, 23, 30), 'h', 1, [2026, 3, 9, 0, 30]],
    [at(2026, 3, 8, 0, 0), 'i', -1, [2026, 3, 7, 23, 59]],
  ];
  for (const [from, part, dir, want] of cases) assert.deepEqual(face(stepPart(from, part, dir)), want, `${part} ${dir}`);
  for (const [from, part, dir] of [
    [at(2100, 6, 1), 'y', 1], [at(1900, 1, 5), 'm', -1], [at(1900, 1, 1, 0, 0), 'i', -1], [at(2100, 12, 31, 23, 0), 'h', 1],
  ]) assert.equal(stepPart(from, part, dir), null, `${part} ${dir}`);
});

test('the wheel steps every 40 units, scrolling down stepping up', () => {
  assert.deepEqual(wheelSteps(39), { steps: 0, rest: 39 });
  assert.deepEqual(wheelSteps(40), { steps: 1, rest: 0 });
  assert.deepEqual(wheelSteps(125), { steps: 3, rest: 5 });
  assert.deepEqual(wheelSteps(-81), { steps: -2, rest: -1 });
});

test('header and lunar texts, and the number panel keeps raw remainders', () => {
  assert.deepEqual(headerOf(at(2026, 3, 5, 9, 5)), { date: '2026年3月5日 09:05', shi: '巳时 · 数 6', gz: headerOf(at(2026, 3, 5, 9, 5)).gz });
  assert.match(headerOf(at(2026, 3, 5, 9, 5)).gz, /^..日 ..时$/);
  const late = at(2026, 10, 27, 23, 10);
  assert.equal(lunarLine(shiQi(late), late), '农历丙午年 九月十九 · <b>子时</b>（子时已入次日）');
  // 2029-01-25 00:30: base 32 → remainder 0 shows as 0 in the panel, the trigram is 坤.
  const html = qiHtml(shiQi(at(2029, 1, 25, 0, 30)), '九三');
  assert.match(html, /<span class="qi__sum">9 ＋ 12 ＋ 11 ＝ 32<\/span><span class="qi__mod">除八余 0<\/span><span class="qi__gua">.*坤<\/span>/);
  assert.match(html, /<div><span>月<\/span><b>腊<\/b><i>12<\/i><\/div>/);
  assert.match(qiHtml(shiQi(at(2025, 8, 3, 12)), '九三'), /<b>闰六<\/b><i>6<\/i>/);
});

test('a deep link becomes a snapshot the page can restore, within its years', () => {
  const x = readChartState(snapshotOfLink(readLink('?method=xiang&gua=乾巽&time=2026-10-29T15:20')));
  assert.deepEqual(x.chart, { upper: 'qian', lower: 'xun', clock: [2026, 9, 29, 15, 20, 0, 0] });
  assert.deepEqual([x.mode, x.input, x.shi, x.follow, x.scrollY], ['xiang', '乾巽', 'auto', false, 0]);
  assert.deepEqual(x.picked, { upper: 'qian', lower: 'xun' });
  const s = readChartState(snapshotOfLink(readLink('?method=shi&time=2026-10-28T15:20')));
  assert.deepEqual([s.chart.upper, s.chart.lower, s.input], ['li', 'zhen', '']);
  assert.deepEqual(s.picked, { upper: null, lower: null });
  assert.ok(readChartState(snapshotOfLink(readLink('?method=xiang&gua=乾巽&time=1899-12-31T10:00'))));
  assert.equal(readChartState(snapshotOfLink(readLink('?method=shi&time=1899-12-31T10:00'))), null);
  assert.equal(readChartState(snapshotOfLink(readLink('?method=xiang&gua=乾巽&time=0099-06-01T10:00'))), null);
});
