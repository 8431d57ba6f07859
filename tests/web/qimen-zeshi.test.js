import test from 'node:test';
import assert from 'node:assert/strict';
import { shichenMid, zeshi } from '../../web/qimen/zeshi.js';
import { paipan, GONG } from '../../web/qimen/qimen.js';
import { wen } from '../../web/qimen/duan.js';
import { clockDate } from '../../web/shared/calendar.js';

const TZ = 480;
const face = (d) => d.toISOString().slice(0, 16);
const ALL = 1000;

test('shichenMid: the even hour of the double hour, 23:xx into the next day', () => {
  for (const [args, want] of [
    [[2024, 5, 1, 14, 30], '2024-06-01T14:00'],
    [[2024, 5, 1, 1, 5], '2024-06-01T02:00'],
    [[2024, 5, 1, 0, 59], '2024-06-01T00:00'],
    [[2024, 11, 31, 23, 30], '2025-01-01T00:00'],
    [[2024, 1, 28, 23, 0], '2024-02-29T00:00'],
    [[50, 0, 1, 21, 40], '0050-01-01T22:00'],
  ]) {
    assert.equal(face(shichenMid(clockDate(...args))), want, args.join('-'));
  }
});

test('slots start at the double hour in progress and skip the night unless asked', () => {
  const from = clockDate(2024, 5, 1, 13, 10);
  const day = zeshi({ from, days: 1, top: ALL, tzMin: TZ });
  assert.deepEqual(day.map((e) => face(e.when)).sort(),
    ['14', '16', '18', '20', '22'].map((h) => `2024-06-01T${h}:00`));
  const week = zeshi({ from: clockDate(2024, 5, 1, 0, 0), days: 7, top: ALL, tzMin: TZ });
  assert.equal(week.length, 7 * 9);
  assert.ok(week.every((e) => e.when.getUTCHours() >= 6));
  const nights = zeshi({ from: clockDate(2024, 5, 1, 0, 0), days: 2, night: true, top: ALL, tzMin: TZ });
  assert.equal(nights.length, 24);
});

test('from 23:30 the first slot is 0:00 of the next date and only days − 1 dates count', () => {
  const list = zeshi({ from: clockDate(2024, 5, 1, 23, 30), days: 3, night: true, top: ALL, tzMin: TZ });
  const faces = list.map((e) => face(e.when)).sort();
  assert.equal(faces.length, 24);
  assert.equal(faces[0], '2024-06-02T00:00');
  assert.equal(faces.at(-1), '2024-06-03T22:00');
});

test('the day family gives one noon slot a day whatever the night box says', () => {
  for (const night of [false, true]) {
    const list = zeshi({ from: clockDate(2024, 5, 1, 18, 0), days: 5, night, top: ALL, tzMin: TZ, opts: { jia: '日' } });
    assert.deepEqual(list.map((e) => face(e.when)).sort(),
      [1, 2, 3, 4, 5].map((d) => `2024-06-0${d}T12:00`));
  }
});

test('entries: best first, ties in time order, each one the reading of its own plate', () => {
  const opts = { pan: '飞', ding: '置闰' };
  const from = clockDate(2024, 2, 5, 9, 0);
  const all = zeshi({ from, days: 7, shi: '求财', top: ALL, tzMin: TZ, opts });
  for (let i = 1; i < all.length; i++) {
    const [a, b] = [all[i - 1], all[i]];
    assert.ok(a.score > b.score || (a.score === b.score && a.when < b.when), `entry ${i}`);
  }
  assert.ok(all.some((e, i) => i > 0 && all[i - 1].score === e.score));
  for (const e of all.slice(0, 10)) {
    const p = paipan(e.when, TZ, opts);
    const r = wen(p, '求财');
    assert.deepEqual(e, {
      when: e.when,
      dayName: p.dayName,
      hourName: p.hourName,
      ju: `${p.yang ? '阳' : '阴'}${p.ju}局`,
      score: r.score,
      verdict: r.verdict,
      main: { name: '生门', gong: r.yong[0].gong, dir: GONG[r.yong[0].gong].dir, verdict: r.yong[0].verdict },
      ge: p.marks.gongs.filter((m) => m.ji === '吉').map((m) => m.name),
    });
  }
  const top = zeshi({ from, days: 7, shi: '求财', tzMin: TZ, opts });
  assert.deepEqual(top, all.slice(0, 8));
  assert.equal(zeshi({ from, days: 2, top: 3, tzMin: TZ }).length, 3);
});

test('defaults: 谋事, the machine zone per slot', () => {
  const from = clockDate(2024, 9, 1, 8, 0);
  const list = zeshi({ from, days: 1, top: ALL });
  const e = list.find((x) => x.when.getUTCHours() === 10);
  const r = wen(paipan(e.when), '谋事');
  assert.equal(e.score, r.score);
  assert.match(e.main.name, /^时干/);
});

test('a night whose clock jumps keeps every slot on the wall-clock middle', () => {
  // 2024-03-10 skips 2:00–3:00 in New York; slots still stand at 0:00, 2:00, 4:00 …
  const list = zeshi({ from: clockDate(2024, 2, 10, 0, 0), days: 2, night: true, top: ALL, tzMin: null });
  const hours = list.filter((e) => e.when.getUTCDate() === 10).map((e) => e.when.getUTCHours()).sort((a, b) => a - b);
  assert.deepEqual(hours, [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22]);
  const two = list.find((e) => e.when.getUTCDate() === 10 && e.when.getUTCHours() === 2);
  assert.equal(two.hourName.slice(1), '丑');
  for (const e of list) assert.equal(e.when.getUTCMinutes(), 0);
});
