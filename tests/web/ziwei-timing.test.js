import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  paipan, decadePeriods, fortune, taijiPalaces, taijiRoles, huaIntake, PALACE_NAMES, MONTH_NAMES,
} from '../../web/ziwei/ziwei.js';

const man = paipan({ year: 1984, month: 8, day: 15, hour: 14, gender: '男' });
const woman = paipan({ year: 1984, month: 8, day: 15, hour: 14, gender: '女' });

test('decade periods cover the ages without a gap and start at the life palace', () => {
  for (const c of [man, woman]) {
    const ps = decadePeriods(c);
    assert.equal(ps[0].index, c.life);
    assert.equal(ps[0].ages[0], c.bureau.number);
    for (let i = 1; i < 12; i++) assert.equal(ps[i].ages[0], ps[i - 1].ages[1] + 1);
    assert.equal(ps[11].ages[1], c.bureau.number + 119);
    assert.equal(ps[0].years[0], c.lunar.year + c.bureau.number - 1);
  }
});

test('fortune layers and their range errors', () => {
  const p = decadePeriods(man)[2];
  const f = fortune(man, p.index);
  assert.equal(f.annual, null);
  assert.equal(f.monthly, null);
  assert.equal(f.decade.names[p.index], '命宫');
  assert.equal(f.decade.stars.length, 10);
  assert.ok(f.decade.stars.every((s) => s.name.startsWith('运')));
  assert.throws(() => fortune(man, 12), { message: '请选择有效大限' });
  assert.throws(() => fortune(man, p.index, p.years[1] + 1), { message: '流年须在所选大限内' });
  assert.throws(() => fortune(man, p.index, null, 3), { message: '流月须在所选流年内' });
  assert.throws(() => fortune(man, p.index, p.years[0], 13), { message: '流月须在所选流年内' });

  const y = fortune(man, p.index, p.years[0], 1);
  assert.equal(y.annual.stars.length, 11);
  assert.equal(y.annual.stars.at(-1).name, '流解');
  assert.equal(y.monthly.stars.length, 10);
  assert.equal(y.annual.age, p.years[0] - man.lunar.year + 1);
  assert.equal(y.monthly.name, MONTH_NAMES[0]);
  assert.equal(y.monthly.life, y.monthly.doujun);
  assert.equal(y.annual.names[y.annual.life], '命宫');
  assert.deepEqual(y.annual.stars.filter((s) => s.noble).map((s) => s.name), ['流魁', '流钺', '流昌', '流曲']);
});

test('minor limit: age 1 on the 三合 start, then by sex only', () => {
  // 1984 is a 子 year: the first minor limit stands on 戌 for both sexes.
  for (const [c, step] of [[man, 1], [woman, -1]]) {
    const ps = decadePeriods(c);
    const at = (Y) => { const d = ps.find((q) => q.years[0] <= Y && Y <= q.years[1]); return d ? fortune(c, d.index, Y).annual.minor.life : null; };
    const a = at(1984 + 6), b = at(1984 + 7);
    assert.equal(a, (10 + step * 6 + 24) % 12);
    assert.equal(b, (a + step + 12) % 12);
  }
});

test('birth month 13 gives the same 斗君 as month 1', () => {
  const c1 = { ...man, birthMonth: 1 };
  const c13 = { ...man, birthMonth: 13 };
  const p = decadePeriods(man)[3];
  assert.equal(fortune(c1, p.index, p.years[0], 5).monthly.doujun, fortune(c13, p.index, p.years[0], 5).monthly.doujun);
});

test('taiji re-basing', () => {
  const rows = taijiPalaces(man, man.life);
  assert.deepEqual(rows.map((r) => r.relativeName), PALACE_NAMES);
  for (const r of rows) assert.equal(r.name, r.relativeName);
  const roles = taijiRoles(man, 5);
  assert.equal(roles[0].index, man.life);
  assert.equal(roles.find((r) => r.index === 5).relativeName, '命宫');
  assert.throws(() => taijiPalaces(man, -1), { message: '请选择有效宫位' });
  assert.throws(() => taijiRoles(man, 'x'), { message: '请选择有效宫位' });
});

test('transformation intake', () => {
  const none = huaIntake(man);
  assert.equal(none.length, 12);
  for (const r of none) {
    assert.equal(r.decade, null);
    assert.equal(r.annual, null);
    assert.equal(r.monthly, null);
  }
  assert.equal(none.flatMap((r) => r.flying).length, 48);
  assert.equal(none.flatMap((r) => r.natal).length, 4);
  const p = decadePeriods(man)[1];
  const withDecade = huaIntake(man, fortune(man, p.index));
  assert.ok(withDecade.every((r) => Array.isArray(r.decade) && r.annual === null));
  assert.equal(withDecade.flatMap((r) => r.decade).length, 4);
});
