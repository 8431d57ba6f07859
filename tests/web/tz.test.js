import test from 'node:test';
import assert from 'node:assert/strict';
import { tzLabel, tzSay, TZ_ZONES, TZ_MIN, TZ_MAX, tzOption, zoneOf } from '../../web/bazi/tz.js';

test('offset labels: sign, two-digit hours and minutes, ± for zero', () => {
  const cases = [
    [0, '±00:00'],
    [480, '+08:00'],
    [-210, '-03:30'],
    [345, '+05:45'],
    [-720, '-12:00'],
    [840, '+14:00'],
    [-30, '-00:30'],
  ];
  for (const [min, label] of cases) {
    assert.equal(tzLabel(min), label, `tzLabel(${min})`);
    assert.equal(tzSay(min), `UTC${label}`, `tzSay(${min})`);
  }
});

test('the zone table: 38 fixed offsets, ascending, each once, from −720 to 840', () => {
  assert.equal(TZ_ZONES.length, 38);
  const mins = TZ_ZONES.map((z) => z.min);
  assert.deepEqual([...mins].sort((a, b) => a - b), mins);
  assert.equal(new Set(mins).size, 38);
  assert.deepEqual([TZ_MIN, TZ_MAX], [-720, 840]);
  for (const z of TZ_ZONES) {
    assert.ok(z.min % 15 === 0, `${z.min} is a quarter-hour offset`);
    assert.ok(z.where.length > 0);
  }
  // The odd offsets must stay: rounding them moves a birth across a jie.
  for (const odd of [-570, -210, 210, 270, 330, 345, 390, 525, 570, 630, 765]) assert.ok(zoneOf(odd), `${odd}`);
});

test('zoneOf finds exact offsets only; tzOption puts the offset first', () => {
  assert.equal(zoneOf(480).where, '北京 · 上海 · 香港 · 台北 · 新加坡 · 珀斯');
  assert.equal(zoneOf(481), null);
  assert.equal(zoneOf(-1), null);
  assert.equal(tzOption(zoneOf(345)), '(UTC+05:45) 加德满都');
  assert.equal(tzOption(zoneOf(0)), '(UTC±00:00) 格林尼治 · 伦敦 · 都柏林 · 里斯本');
});
