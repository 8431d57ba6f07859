import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  GAN, ZHI, GAN_WX, GAN_YY, ZHI_WX, ZHI_YY, WUXING, SHENG, KE, relation, shichenOf, dayJiaziOf,
  dayIndexOf, hourGanIndex, ganzhiOf, jiaziIndex, jiaziName,
} from '../../web/shared/ganzhi.js';
import { clockDate, civilDayNo, gregDayNo, clockOfCivil } from '../../web/shared/calendar.js';

test('stem, branch and phase tables', () => {
  assert.deepEqual(GAN.join(''), '甲乙丙丁戊己庚辛壬癸');
  assert.deepEqual(ZHI.join(''), '子丑寅卯辰巳午未申酉戌亥');
  assert.deepEqual(GAN_WX.join(''), '木木火火土土金金水水');
  assert.deepEqual(ZHI_WX.join(''), '水土木木土火火土金金土水');
  assert.deepEqual(GAN_YY, [1, 0, 1, 0, 1, 0, 1, 0, 1, 0]);
  assert.deepEqual(ZHI_YY, [1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0]);
  assert.deepEqual(WUXING, ['木', '火', '土', '金', '水']);
  assert.deepEqual(SHENG, { 木: '火', 火: '土', 土: '金', 金: '水', 水: '木' });
  assert.deepEqual(KE, { 木: '土', 土: '水', 水: '火', 火: '金', 金: '木' });
});

test('relation names how the other phase stands to self', () => {
  const cases = [
    ['木', '木', 'he'], ['木', '水', 'shengTi'], ['木', '金', 'keTi'], ['木', '火', 'tiSheng'], ['木', '土', 'tiKe'],
    ['土', '火', 'shengTi'], ['土', '木', 'keTi'], ['土', '金', 'tiSheng'], ['土', '水', 'tiKe'],
  ];
  for (const [self, other, want] of cases) assert.equal(relation(self, other), want, `${self} ${other}`);
});

test('double hours turn at the odd hours, 子 from 23:00', () => {
  const cases = [[23, 0, 0], [0, 0, 0], [0, 59, 0], [1, 0, 1], [2, 59, 1], [11, 0, 6], [12, 59, 6], [21, 0, 11], [22, 59, 11]];
  for (const [h, mi, index] of cases) {
    const s = shichenOf(clockDate(2024, 4, 1, h, mi));
    assert.deepEqual(s, { index, num: index + 1, zhi: ZHI[index], label: `${ZHI[index]}时` }, `${h}:${mi}`);
  }
});

test('day pillars of day numbers', () => {
  const cases = [
    ['1970-01-01', 0, 17, '辛巳'],
    ['2000-01-01', gregDayNo(2000, 1, 1), 54, '戊午'],
    ['1949-10-01', -7397, 0, '甲子'],
    ['Julian 1582-10-04', civilDayNo(1582, 10, 4), 9, '癸酉'],
    ['Gregorian 1582-10-15', civilDayNo(1582, 10, 15), 10, '甲戌'],
    ['day before 甲子', -7398, 59, '癸亥'],
  ];
  for (const [what, n, i, name] of cases) {
    assert.equal(dayJiaziOf(n), i, what);
    assert.equal(jiaziName(i), name, what);
  }
  // Far negative day numbers stay in 0–59 and keep counting one a day.
  const first = civilDayNo(1, 1, 1);
  for (let n = first; n < first + 130; n++) {
    const i = dayJiaziOf(n);
    assert.ok(Number.isInteger(i) && i >= 0 && i < 60, `day ${n}`);
    assert.equal(dayJiaziOf(n + 1), (i + 1) % 60);
  }
});

test('the day pillar of a clock date turns at 23:00', () => {
  // 1949-10-01 is a 甲子 day.
  const p2259 = ganzhiOf(clockDate(1949, 9, 1, 22, 59));
  assert.deepEqual([p2259.day, p2259.hour, p2259.shichen.index], ['甲子', '乙亥', 11]);
  const p2330 = ganzhiOf(clockDate(1949, 9, 1, 23, 30));
  assert.deepEqual([p2330.day, p2330.hour, p2330.shichen.label], ['乙丑', '丙子', '子时']);
  const p0030 = ganzhiOf(clockDate(1949, 9, 2, 0, 30));
  assert.deepEqual([p0030.day, p0030.hour], ['乙丑', '丙子']);
  // 23:00 on the last day of a year belongs to the first day of the next.
  assert.equal(dayIndexOf(clockDate(2023, 11, 31, 23, 0)), dayJiaziOf(gregDayNo(2024, 1, 1)));
  assert.equal(dayIndexOf(clockDate(2023, 11, 31, 22, 59)), dayJiaziOf(gregDayNo(2023, 12, 31)));
  // Years 0–99 are not read as 1900–1999.
  assert.equal(dayIndexOf(clockDate(5, 0, 1, 12)), dayJiaziOf(gregDayNo(5, 1, 1)));
  // Across the reform the cycle runs on unbroken: 癸酉 then 甲戌.
  assert.equal(ganzhiOf(clockOfCivil(1582, 10, 4, 12)).day, '癸酉');
  assert.equal(ganzhiOf(clockOfCivil(1582, 10, 15, 12)).day, '甲戌');
});

test('hour stems follow 五鼠遁', () => {
  const cases = [[0, 0, 0], [5, 0, 0], [1, 0, 2], [6, 0, 2], [2, 0, 4], [3, 0, 6], [4, 0, 8], [9, 0, 8], [0, 11, 1], [9, 11, 9]];
  for (const [dayGan, shi, want] of cases) assert.equal(hourGanIndex(dayGan, shi), want, `${dayGan} ${shi}`);
});

test('jiaziIndex pairs stems and branches of one polarity', () => {
  for (let g = 0; g < 10; g++) {
    for (let z = 0; z < 12; z++) {
      let want = -1;
      for (let i = 0; i < 60; i++) if (i % 10 === g && i % 12 === z) want = i;
      assert.equal(jiaziIndex(g, z), want, `${g} ${z}`);
      if (want >= 0) assert.equal(jiaziName(want), GAN[g] + ZHI[z]);
    }
  }
  assert.equal(jiaziIndex(0, 0), 0);
  assert.equal(jiaziIndex(9, 11), 59);
  assert.equal(jiaziIndex(0, 1), -1);
  assert.equal(jiaziName(59), '癸亥');
});

test('pillars of clock dates do not depend on the machine zone', () => {
  const faces = [
    [2024, 2, 10, 2, 30], // skipped in New York: 丑 hour
    [2024, 10, 3, 1, 30],
    [2011, 11, 30, 23, 30], // the day Samoa left out, at 子
    [1988, 3, 17, 2, 30],
    [5, 0, 1, 23, 0],
  ];
  const read = () => faces.map(([y, m0, d, h, mi]) => ganzhiOf(clockDate(y, m0, d, h, mi)));
  const saved = process.env.TZ;
  try {
    const results = ['UTC', 'America/New_York', 'Pacific/Apia', 'Asia/Shanghai'].map((zone) => {
      process.env.TZ = zone;
      return read();
    });
    for (const r of results) assert.deepEqual(r, results[0]);
    assert.equal(results[0][0].shichen.zhi, '丑');
  } finally {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  }
});
