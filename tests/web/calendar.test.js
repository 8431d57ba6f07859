import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  utcMs, clockDate, clockNow, gregDayNo, julianDayNo, REFORM_DAY, civilDayNo, civilOf, civilDaysIn,
  civilFix, civilOfClock, clockOfCivil, civilYmd, clockYmd, dayYmd, isJulianDay, civilAt,
  LUNAR_MODERN_FROM, farNotes, farNotesOfClock,
} from '../../web/shared/calendar.js';

test('day numbers of the anchor dates', () => {
  const cases = [
    ['gregorian epoch', gregDayNo(1970, 1, 1), 0],
    ['first Gregorian day', gregDayNo(1582, 10, 15), -141427],
    ['Julian 0001-01-01', julianDayNo(1, 1, 1), -719164],
    ['Gregorian 3000-12-31', gregDayNo(3000, 12, 31), 376564],
    ['civil last Julian day', civilDayNo(1582, 10, 4), -141428],
    ['civil first Gregorian day', civilDayNo(1582, 10, 15), -141427],
    ['civil Julian 0001-01-01', civilDayNo(1, 1, 1), -719164],
    ['Gregorian month 13', gregDayNo(2024, 13, 1), gregDayNo(2025, 1, 1)],
    ['Julian month 13', julianDayNo(1000, 13, 1), julianDayNo(1001, 1, 1)],
    ['Gregorian year 0', gregDayNo(0, 3, 1) - gregDayNo(0, 2, 28), 2],
  ];
  for (const [what, got, want] of cases) assert.equal(got, want, what);
  assert.equal(REFORM_DAY, -141427);
});

test('the ten dates of the reform gap have no day number', () => {
  for (let d = 5; d <= 14; d++) assert.equal(civilDayNo(1582, 10, d), null, `1582-10-${d}`);
  assert.deepEqual(civilOf(-141428), { y: 1582, m: 10, d: 4 });
  assert.deepEqual(civilOf(-141427), { y: 1582, m: 10, d: 15 });
});

test('every civil day from 0001-01-01 to 3000-12-31 follows the one before and converts back', () => {
  const first = civilDayNo(1, 1, 1);
  const last = civilDayNo(3000, 12, 31);
  let prev = civilOf(first);
  assert.deepEqual(prev, { y: 1, m: 1, d: 1 });
  for (let n = first + 1; n <= last; n++) {
    const c = civilOf(n);
    let want;
    if (prev.y === 1582 && prev.m === 10 && prev.d === 4) want = { y: 1582, m: 10, d: 15 };
    else if (prev.d < civilDaysIn(prev.y, prev.m)) want = { y: prev.y, m: prev.m, d: prev.d + 1 };
    else if (prev.m < 12) want = { y: prev.y, m: prev.m + 1, d: 1 };
    else want = { y: prev.y + 1, m: 1, d: 1 };
    if (c.y !== want.y || c.m !== want.m || c.d !== want.d) {
      assert.fail(`day ${n}: ${civilYmd(c)} after ${civilYmd(prev)}, expected ${civilYmd(want)}`);
    }
    if (civilDayNo(c.y, c.m, c.d) !== n) assert.fail(`day ${n} (${civilYmd(c)}) does not convert back`);
    prev = c;
  }
  assert.deepEqual(prev, { y: 3000, m: 12, d: 31 });
});

test('civilDaysIn follows the Julian rule before 1582 and the Gregorian one after', () => {
  const cases = [
    [1500, 2, 29], [1700, 2, 28], [2000, 2, 29], [1900, 2, 28], [1582, 10, 31],
    [1581, 2, 28], [4, 2, 29], [100, 2, 29], [2024, 4, 30], [2024, 12, 31], [1, 1, 31],
  ];
  for (const [y, m, want] of cases) assert.equal(civilDaysIn(y, m), want, `${y}-${m}`);
});

test('civilFix moves only gap dates to 1582-10-15', () => {
  const cases = [
    [[1582, 10, 5], { y: 1582, m: 10, d: 15 }],
    [[1582, 10, 14], { y: 1582, m: 10, d: 15 }],
    [[1582, 10, 4], { y: 1582, m: 10, d: 4 }],
    [[1582, 10, 15], { y: 1582, m: 10, d: 15 }],
    [[1582, 9, 10], { y: 1582, m: 9, d: 10 }],
    [[1583, 10, 10], { y: 1583, m: 10, d: 10 }],
  ];
  for (const [args, want] of cases) assert.deepEqual(civilFix(...args), want, args.join('-'));
});

test('utcMs reads the years 0 to 99 literally and carries overflowing fields', () => {
  const y99 = new Date(utcMs(99, 0, 1));
  assert.equal(y99.getUTCFullYear(), 99);
  assert.equal(utcMs(0, 0, 1), -62167219200000);
  assert.equal(new Date(utcMs(2024, 0, 31, 24)).toISOString(), '2024-02-01T00:00:00.000Z');
  assert.equal(new Date(utcMs(2024, 0, 1, -1)).toISOString(), '2023-12-31T23:00:00.000Z');
  assert.equal(new Date(utcMs(2023, 12, 1)).toISOString(), '2024-01-01T00:00:00.000Z');
  assert.equal(utcMs(2024, 1, 29, 13, 5, 7), Date.UTC(2024, 1, 29, 13, 5, 7));
});

test('clockDate holds the face it was given, with zero seconds, in every year', () => {
  for (const [y, m0, d, h, mi] of [[5, 0, 1, 0, 0], [99, 11, 31, 23, 59], [1037, 0, 14, 12, 30], [3000, 11, 31, 23, 59]]) {
    const c = clockDate(y, m0, d, h, mi);
    assert.deepEqual(
      [c.getUTCFullYear(), c.getUTCMonth(), c.getUTCDate(), c.getUTCHours(), c.getUTCMinutes(), c.getUTCSeconds(), c.getUTCMilliseconds()],
      [y, m0, d, h, mi, 0, 0],
    );
  }
  const carried = clockDate(2024, 0, 31, 24, 0);
  assert.deepEqual([carried.getUTCMonth(), carried.getUTCDate(), carried.getUTCHours()], [1, 1, 0]);
  assert.equal(clockDate(5).getUTCFullYear(), 5);
});

test('clockNow copies the machine clock face', () => {
  // Retry once if a minute turned between the two readings.
  for (let attempt = 0; attempt < 2; attempt++) {
    const before = new Date();
    const c = clockNow();
    const face = [before.getFullYear(), before.getMonth(), before.getDate(), before.getHours(), before.getMinutes()];
    const got = [c.getUTCFullYear(), c.getUTCMonth(), c.getUTCDate(), c.getUTCHours(), c.getUTCMinutes()];
    if (attempt === 0 && got[4] !== face[4]) continue;
    assert.deepEqual(got, face);
    return;
  }
});

test('clock dates and civil dates convert both ways across the reform', () => {
  assert.deepEqual(civilOfClock(clockDate(1037, 0, 14)), { y: 1037, m: 1, d: 8, h: 0, mi: 0 });
  assert.equal(clockOfCivil(1582, 10, 10, 8, 0).getTime(), clockDate(1582, 9, 15, 8, 0).getTime());
  assert.equal(clockOfCivil(1037, 1, 8, 21, 45).getTime(), clockDate(1037, 0, 14, 21, 45).getTime());
  for (const [y, m, d, h, mi] of [[1, 1, 1, 0, 0], [1582, 10, 4, 23, 59], [1582, 10, 15, 0, 0], [99, 2, 28, 6, 7], [3000, 12, 31, 23, 59]]) {
    assert.deepEqual(civilOfClock(clockOfCivil(y, m, d, h, mi)), { y, m, d, h, mi });
  }
});

test('dates are written YYYY-MM-DD with the civil calendar', () => {
  assert.equal(civilYmd({ y: 5, m: 3, d: 7 }), '0005-03-07');
  assert.equal(civilYmd({ y: 2024, m: 12, d: 31 }), '2024-12-31');
  assert.equal(clockYmd(clockDate(1037, 0, 14, 23, 0)), '1037-01-08');
  assert.equal(dayYmd(-141428), '1582-10-04');
  assert.equal(dayYmd(-141427), '1582-10-15');
  assert.equal(dayYmd(0), '1970-01-01');
});

test('isJulianDay changes at the reform day', () => {
  assert.equal(isJulianDay(REFORM_DAY - 1), true);
  assert.equal(isJulianDay(REFORM_DAY), false);
});

test('civilAt reads an instant at a zone offset and drops the seconds', () => {
  const cases = [
    ['30 s before a full minute', Date.UTC(2024, 1, 4, 8, 26, 30), 480, { y: 2024, m: 2, d: 4, h: 16, mi: 26 }],
    ['one ms before midnight UTC', Date.UTC(2024, 0, 1) - 1, 0, { y: 2023, m: 12, d: 31, h: 23, mi: 59 }],
    ['before 1970', Date.UTC(1969, 6, 20, 20, 17, 40), 0, { y: 1969, m: 7, d: 20, h: 20, mi: 17 }],
    ['west of UTC into the previous day', Date.UTC(2024, 0, 1, 5), -720, { y: 2023, m: 12, d: 31, h: 17, mi: 0 }],
    ['east of UTC into the next day', Date.UTC(2024, 11, 31, 12), 840, { y: 2025, m: 1, d: 1, h: 2, mi: 0 }],
    ['before the reform: Julian', utcMs(1037, 0, 14, 3, 15), 480, { y: 1037, m: 1, d: 8, h: 11, mi: 15 }],
    ['year 1', utcMs(1, 0, 1), 0, { y: 1, m: 1, d: 3, h: 0, mi: 0 }],
  ];
  for (const [what, ms, tz, want] of cases) assert.deepEqual(civilAt(ms, tz), want, what);
});

test('far-year notes, word for word', () => {
  const julian = '1582 年 10 月 15 日以前按儒略历记日';
  const future = '2100 年以后的节气时刻全凭外推，越远越不准';
  const lunar = '农历照当时官历排（平气置闰、历代推朔），与今法所推或差一日、一闰';
  const minutes = (n) => `节气时刻约有 ±${n} 分误差`;
  const day = (y) => civilDayNo(y, 6, 1);
  const cases = [
    [1, day(1), {}, [julian, minutes(4)]],
    [199, day(199), {}, [julian, minutes(4)]],
    [200, day(200), {}, [julian, minutes(3)]],
    [450, day(450), {}, [julian, minutes(3)]],
    [451, day(451), {}, [julian, minutes(2)]],
    [759, day(759), {}, [julian, minutes(2)]],
    [760, day(760), {}, [julian, minutes(1)]],
    [953, day(953), {}, [julian, minutes(1)]],
    [954, day(954), {}, [julian]],
    [1582, civilDayNo(1582, 10, 4), {}, [julian]],
    [1582, civilDayNo(1582, 10, 15), {}, []],
    [1644, day(1644), {}, []],
    [1644, day(1644), { lunar: true }, [lunar]],
    [1645, day(1645), { lunar: true }, []],
    [1000, day(1000), { lunar: true }, [julian, lunar]],
    [1, day(1), { lunar: true }, [julian, minutes(4), lunar]],
    [1900, day(1900), { lunar: true }, []],
    [2100, day(2100), { lunar: true }, []],
    [2101, day(2101), {}, [future]],
    [3000, day(3000), { lunar: true }, [future]],
  ];
  for (const [y, n, opts, want] of cases) assert.deepEqual(farNotes(y, n, opts), want, `${y} ${JSON.stringify(opts)}`);
  assert.deepEqual(farNotes(2024, day(2024)), []);
  assert.equal(LUNAR_MODERN_FROM, 1645);
});

test('farNotesOfClock reads the civil year and day of a clock date', () => {
  // Gregorian face 1582-10-14 is Julian 1582-10-04: still a Julian day.
  assert.deepEqual(farNotesOfClock(clockDate(1582, 9, 14, 12)), ['1582 年 10 月 15 日以前按儒略历记日']);
  assert.deepEqual(farNotesOfClock(clockDate(1582, 9, 15, 12)), []);
  // The Gregorian face 954-01-02 is Julian 953-12-29: the civil year decides.
  assert.deepEqual(farNotesOfClock(clockDate(954, 0, 2)), ['1582 年 10 月 15 日以前按儒略历记日', '节气时刻约有 ±1 分误差']);
  assert.deepEqual(farNotesOfClock(clockDate(954, 0, 6)), ['1582 年 10 月 15 日以前按儒略历记日']);
  assert.deepEqual(farNotesOfClock(clockDate(1644, 11, 31), { lunar: true }), ['农历照当时官历排（平气置闰、历代推朔），与今法所推或差一日、一闰']);
  assert.deepEqual(farNotesOfClock(clockDate(2101, 0, 1)), ['2100 年以后的节气时刻全凭外推，越远越不准']);
});

test('clock dates give the same results whatever the machine zone', () => {
  // Wall times that some zones skip or repeat, and a whole day Samoa skipped.
  const faces = [
    [2024, 2, 10, 2, 30], // skipped in New York
    [2024, 10, 3, 1, 30], // repeated in New York
    [1988, 3, 17, 2, 30], // a daylight-saving night in China
    [2011, 11, 30, 12, 0], // the day Samoa left out
    [5, 0, 1, 23, 15],
    [1582, 9, 4, 0, 0],
  ];
  const read = () => faces.map(([y, m0, d, h, mi]) => {
    const c = clockDate(y, m0, d, h, mi);
    return [civilOfClock(c), clockYmd(c), farNotesOfClock(c, { lunar: true })];
  });
  const saved = process.env.TZ;
  try {
    const results = ['UTC', 'America/New_York', 'Asia/Shanghai', 'Pacific/Apia', 'Australia/Lord_Howe'].map((zone) => {
      process.env.TZ = zone;
      return read();
    });
    for (const r of results) assert.deepEqual(r, results[0]);
    assert.deepEqual(results[0][0][0], { y: 2024, m: 3, d: 10, h: 2, mi: 30 });
    assert.deepEqual(results[0][3][0], { y: 2011, m: 12, d: 30, h: 12, mi: 0 });
  } finally {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  }
});
