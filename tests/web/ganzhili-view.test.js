import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dayNo, monthGrid, termOn } from '../../web/ganzhili/almanac.js';
import { fullTermTable } from '../../web/shared/solar.js';
import { bjDay } from '../../web/ganzhili/lunar.js';
import {
  gridHtml, monthSub, dayParts, bjClock, chinaClockAt, WEEK_HEAD, FIRST_DAY, LAST_DAY, monthHtml,
} from '../../web/ganzhili/view.js';

const cells = (html) => [...html.matchAll(/<(button|span)\b[^>]*class="dd[^"]*"[^>]*>/g)].map((m) => m[0]);
const attr = (tag, name) => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1] ?? null;

test('the week header is Monday first with the weekend marked, as the page holds it', async () => {
  assert.equal(WEEK_HEAD.replace(/<[^>]+>/g, ''), '一二三四五六日');
  assert.equal((WEEK_HEAD.match(/class="is-rest"/g) ?? []).length, 2);
  const { readFile } = await import('node:fs/promises');
  const html = await readFile(new URL('../../web/ganzhili.html', import.meta.url), 'utf8');
  assert.ok(html.includes(`<div class="cal__week" aria-hidden="true">${WEEK_HEAD}</div>`));
});

test('grid cells: one tab stop on the chosen day, classes, labels and notes', () => {
  const sel = dayNo(2024, 2, 10);
  const today = dayNo(2024, 2, 14);
  const html = gridHtml(2024, 2, sel, today);
  const list = cells(html);
  assert.equal(list.length, monthGrid(2024, 2).length);
  assert.deepEqual(list.filter((t) => attr(t, 'tabindex') === '0').map((t) => attr(t, 'data-n')), [String(sel)]);
  assert.equal(list.filter((t) => attr(t, 'aria-pressed') === 'true').length, 1);
  const cell = (n) => list.find((t) => attr(t, 'data-n') === String(n));
  assert.equal(attr(cell(sel), 'aria-label'), '2月10日 星期六，农历正月初一，春节');
  assert.match(attr(cell(sel), 'class'), /\bis-rest\b/);
  assert.match(attr(cell(today), 'class'), /\bis-today\b/);
  assert.match(attr(cell(dayNo(2024, 1, 29)), 'class'), /\bis-out\b/);
  assert.match(html, /<b>10<\/b><small class="dd__note dd__note--fest">春节<\/small>/);
  assert.match(html, /<b>4<\/b><small class="dd__note dd__note--term">立春<\/small>/);
  // A chosen day outside the grid leaves no tab stop.
  assert.equal(cells(gridHtml(2024, 3, sel, today)).filter((t) => attr(t, 'tabindex') === '0').length, 0);
});

test('the reform month runs from the 4th to the 15th; the first month begins with void cells', () => {
  const oct = cells(gridHtml(1582, 10, 0, 0)).filter((t) => !/is-out/.test(t));
  assert.equal(oct.length, 21);
  const labels = oct.map((t) => attr(t, 'aria-label').split(' ')[0]);
  assert.deepEqual(labels.slice(2, 6), ['10月3日', '10月4日', '10月15日', '10月16日']);
  const jan = cells(gridHtml(1, 1, FIRST_DAY, 0));
  assert.equal(jan.filter((t) => /dd--void/.test(t)).length, FIRST_DAY - monthGrid(1, 1)[0].n);
  assert.ok(jan.slice(0, 5).every((t) => t.startsWith('<span class="dd dd--void"')));
  const dec = cells(gridHtml(3000, 12, LAST_DAY, 0));
  assert.ok(dec.at(-1).startsWith('<span class="dd dd--void"'));
});

test('month subtitles name the lunar months and years a month spans', () => {
  assert.equal(monthSub(2024, 9), '农历 甲辰龙年 七月 · 八月');
  assert.equal(monthSub(2024, 2), '农历 癸卯兔 · 甲辰龙年 腊月 · 正月');
  assert.equal(monthSub(2023, 4), '农历 癸卯兔年 闰二月 · 三月');
});

test('the day panel: distance, dates, pillars and rows in their order', () => {
  const n = dayNo(2024, 2, 10);
  const p = dayParts(n, n + 3);
  assert.equal(p.away, '距今 3 日前');
  assert.equal(dayParts(n, n).away, '即今日');
  assert.equal(dayParts(n, n - 2).away, '距今 2 日后');
  assert.equal(p.solar, '<b>2024</b>年<b>2</b>月<b>10</b>日<span>星期六</span>');
  assert.equal(p.lunar, '正月初一');
  assert.equal(p.year, '农历甲辰年 · 属龙 · 本月小');
  assert.equal(p.gz.replace(/<[^>]+>/g, ''), '年甲辰月丙寅日甲辰');
  assert.match(p.gz, /<b data-wx="木">甲<\/b><b data-wx="土">辰<\/b>/);
  const rows = [...p.rows.matchAll(/<div class="day__row"><dt>([^<]+)<\/dt><dd>(.*?)<\/dd><\/div>/g)].map((m) => [m[1], m[2]]);
  assert.deepEqual(rows, [
    ['节气', '下一气 <em>雨水</em> · 2月19日 12:13（9 日后）'],
    ['节日', '<em>春节</em>'],
    ['值日', '满日'],
    ['冲煞', '冲狗（戌） · 煞南'],
    ['月相', '朔 · 06:59'],
  ]);
  const term = dayParts(dayNo(2024, 2, 4), n);
  assert.match(term.rows, /<dt>节气<\/dt><dd><em>立春<\/em> · 16:27 交<\/dd>/);
  const old = dayParts(dayNo(1500, 3, 3), n);
  assert.match(old.rows, /<dt>远年<\/dt><dd>1582 年 10 月 15 日以前按儒略历记日；农历照当时官历排/);
  assert.doesNotMatch(p.rows, /远年/);
});

test('term and moon times before 1929 read on the clock that counts their day', () => {
  // 白露 1927 falls at 23:51 Beijing local mean time on 8 September (00:05 at UTC+8 of the 9th).
  const day = dayNo(1927, 9, 8);
  assert.equal(termOn(day).name, '白露');
  assert.match(dayParts(day, day).rows, /<em>白露<\/em> · 北京地方平时 23:51 交/);
  assert.match(dayParts(day - 1, day).rows, /下一气 <em>白露<\/em> · 9月8日 北京地方平时 23:51（1 日后）/);
  // The moon's time is named the same way; from 1929 on no clock is named.
  const moon = [...Array(31).keys()].map((i) => dayParts(dayNo(1928, 12, 1) + i, day).rows).find((r) => r.includes('月相'));
  assert.match(moon, /<dt>月相<\/dt><dd>[^<]+ · 北京地方平时 \d\d:\d\d<\/dd>/);
  assert.match(dayParts(dayNo(1929, 1, 6), day).rows, /<em>小寒<\/em> · \d\d:\d\d 交/);
  assert.doesNotMatch(dayParts(dayNo(1929, 1, 6), day).rows, /北京/);
  // Every term's clock, before, across and after the change of clock, lands on its own day.
  for (let y = 1890; y <= 1935; y++) {
    for (const t of fullTermTable(y)) {
      const c = chinaClockAt(t.ms);
      assert.equal(c.n, bjDay(t.ms));
      assert.ok(c.h >= 0 && c.h < 24 && c.mi >= 0 && c.mi < 60, `${y} ${t.name}`);
    }
  }
  const change = Date.UTC(1928, 11, 31, 16);
  assert.equal(bjClock(change - 1), '23:45');
  assert.deepEqual(chinaClockAt(change), { n: dayNo(1929, 1, 1), y: 1929, m: 1, d: 1, h: 0, mi: 0 });
  assert.equal(bjClock(Date.UTC(2024, 1, 4, 8, 27, 30)), '16:27');
});

test('the tool\'s month view has the bar, the week header and the grid with the day chosen', () => {
  const n = dayNo(2024, 9, 18);
  const html = monthHtml(n, n);
  assert.match(html, /^<section class="cal"><div class="cal__bar"><div class="cal__title"><b class="turn__val">2024<\/b><span>年<\/span><b class="turn__val">9<\/b><span>月<\/span><span class="cal__sub">农历 甲辰龙年 七月 · 八月<\/span><\/div><\/div>/);
  assert.ok(html.includes(`<div class="cal__week">${WEEK_HEAD}</div>`));
  assert.ok(html.includes(`data-n="${n}" aria-pressed="true" tabindex="0"`));
});
