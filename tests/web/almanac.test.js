import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  WEEK, SHENGXIAO, JIANCHU, FESTIVALS, termOn, nextTerm, dayInfo, cellNote, monthGrid, dayNo, ymdOf,
} from '../../web/ganzhili/almanac.js';
import * as oldPath from '../../web/ganzhili/lunar.js';
import * as shared from '../../web/shared/lunar.js';

const info = (y, m, d) => dayInfo(dayNo(y, m, d));
const ymd = (n) => { const c = ymdOf(n); return `${c.y}-${c.m}-${c.d}`; };

test('tables', () => {
  assert.equal(FESTIVALS.length, 23);
  assert.equal(WEEK[0], '日');
  assert.equal(SHENGXIAO[4], '龙');
  assert.equal(JIANCHU.join(''), '建除满平定执破危成收开闭');
  assert.deepEqual(Object.keys(oldPath).sort(), Object.keys(shared).sort());
});

test('the whole day of a term belongs to the new year and month', () => {
  // 立春 1984 begins at 23:18 on 1984-02-04.
  const i = info(1984, 2, 4);
  assert.equal(i.gz.year, '甲子');
  assert.equal(i.gz.month, '丙寅');
  assert.equal(i.term.name, '立春');
  assert.equal(info(1984, 2, 3).gz.year, '癸亥');
});

test('the stem-branch year and the lunar year run side by side', () => {
  for (let d = 4; d <= 9; d++) {
    const i = info(2024, 2, d);
    assert.equal(i.gz.year, '甲辰');
    assert.equal(i.lunar.yearName, '癸卯');
    assert.equal(i.lunar.shengxiao, '兔');
  }
  const ny = info(2024, 2, 10);
  assert.equal(ny.lunar.yearName, '甲辰');
  assert.equal(ny.lunar.shengxiao, '龙');
});

test('festivals', () => {
  assert.ok(info(2024, 2, 9).festivals.includes('除夕'));
  assert.ok(info(2024, 2, 10).festivals.includes('春节'));
  assert.ok(!info(1911, 1, 1).festivals.includes('元旦'));
  assert.ok(info(1912, 1, 1).festivals.includes('元旦'));
  assert.deepEqual(info(2024, 4, 3).festivals, ['寒食']);
  assert.equal(info(2024, 4, 4).term.name, '清明');
  assert.ok(info(2024, 3, 25).festivals.includes('春社'));
  assert.ok(info(2024, 9, 21).festivals.includes('秋社'));
});

test('a leap month carries no lunar festival', () => {
  // 2025 has a leap sixth month; 2028 a leap fifth month.
  let found = 0;
  for (let n = dayNo(2028, 1, 1); n < dayNo(2029, 1, 1); n++) {
    const i = dayInfo(n);
    if (i.lunar.leap && i.lunar.month === 5 && i.lunar.day === 5) {
      assert.ok(!i.festivals.includes('端午'));
      found++;
    }
  }
  assert.equal(found, 1);
});

test('cell notes prefer the term, then a festival, then the month name', () => {
  assert.deepEqual(cellNote(info(2024, 4, 4)), { text: '清明', kind: 'term' });
  assert.deepEqual(cellNote(info(2024, 2, 10)), { text: '春节', kind: 'fest' });
  assert.deepEqual(cellNote(info(2023, 3, 22)), { text: '闰二月', kind: 'month' });
  assert.deepEqual(cellNote(info(2024, 2, 15)), { text: '初六', kind: 'day' });
});

test('weekday, clash, officer', () => {
  assert.equal(dayInfo(0).week, 4);
  assert.equal(dayInfo(-1).week, 3);
  // 1949-10-01 is a 甲子 day.
  const zi = dayInfo(-7397);
  assert.equal(zi.gz.day, '甲子');
  assert.deepEqual(zi.chong, { zhi: '午', animal: '马', sha: '南' });
  for (let n = dayNo(2024, 1, 1); n < dayNo(2024, 3, 1); n++) {
    const i = dayInfo(n);
    if (i.gz.day[1] === i.gz.month[1]) assert.equal(i.jianchu, '建');
  }
});

test('terms of a day and the next term', () => {
  assert.equal(termOn(dayNo(2024, 2, 4)).name, '立春');
  assert.equal(termOn(dayNo(2024, 2, 5)), null);
  const nt = nextTerm(dayNo(2024, 2, 4));
  assert.equal(nt.name, '雨水');
  assert.equal(ymd(nt.day), '2024-2-19');
  assert.equal(nextTerm(dayNo(2024, 12, 25)).name, '小寒');
});

test('month grids start on Monday and step over the 1582 gap', () => {
  const sep = monthGrid(2024, 9);
  assert.equal(ymd(sep[0].n), '2024-8-26');
  assert.equal(sep.length, 42);
  assert.equal(sep.filter((c) => c.inMonth).length, 30);
  const oct = monthGrid(1582, 10);
  const inMonth = oct.filter((c) => c.inMonth).map((c) => ymdOf(c.n).d);
  assert.equal(inMonth.length, 21);
  assert.deepEqual(inMonth.slice(2, 6), [3, 4, 15, 16]);
  for (let i = 1; i < oct.length; i++) assert.equal(oct[i].n, oct[i - 1].n + 1);
});

test('every day of a far year gets its facts', () => {
  for (const y of [1, 1000, 3000]) {
    for (const c of monthGrid(y, 6)) {
      const i = dayInfo(c.n);
      assert.ok(i.lunar && i.gz.day.length === 2 && JIANCHU.includes(i.jianchu));
    }
  }
});

test('past the range a day keeps its civil facts and goes without lunar ones', () => {
  const last = info(3000, 12, 31);
  assert.ok(last.lunar);
  assert.ok(!last.festivals.includes('除夕'));
  // The lunar count runs on to the 冬月 of 3001.
  assert.ok(info(3001, 1, 2).lunar);
  const past = info(3002, 1, 2);
  assert.equal(past.lunar, null);
  assert.equal(past.gz.day.length, 2);
  assert.deepEqual(cellNote(past), { text: '', kind: 'day' });
});
