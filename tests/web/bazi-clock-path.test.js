// The page's own path from the machine's clock to the present: the time
// board's "now" and the natal tab's present flow day and hour read the same
// wall clock, also inside an hour the machine's zone repeats or skips. The
// web tests run under Asia/Shanghai and America/New_York; every case is
// checked in whichever zone runs, the expected face coming from Intl.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { clockNow, clockOfInstant, clockDate, localTzOf } from '../../web/shared/calendar.js';
import { paipan } from '../../web/bazi/bazi.js';
import { dayun } from '../../web/bazi/dayun.js';
import { flowOf } from '../../web/bazi/view.js';

const ZONE = new Intl.DateTimeFormat().resolvedOptions().timeZone;
const INTL = new Intl.DateTimeFormat('en-US', {
  timeZone: ZONE,
  hourCycle: 'h23',
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
});

/** The machine's wall clock at an instant, as Intl reads it: {y, m (1–12), d, h, mi}. */
function faceOf(ms) {
  const p = Object.fromEntries(INTL.formatToParts(new Date(ms)).map((x) => [x.type, Number(x.value)]));
  return { y: p.year, m: p.month, d: p.day, h: p.hour, mi: p.minute };
}

const fields = (c) => ({
  y: c.getUTCFullYear(), m: c.getUTCMonth() + 1, d: c.getUTCDate(), h: c.getUTCHours(), mi: c.getUTCMinutes(),
});

// Each pair is the two sides of a change of offset: a repeated hour read on
// both passes, a skipped hour with the wall times around it.
const INSTANTS = [
  '2024-11-03T05:30:00Z', // New York 01:30 EDT, first pass
  '2024-11-03T06:30:00Z', // New York 01:30 EST, second pass
  '2024-03-10T06:30:00Z', // New York 01:30 EST, before the skipped hour
  '2024-03-10T07:30:00Z', // New York 03:30 EDT, after it
  '1988-09-10T16:30:00Z', // Shanghai 01:30 at UTC+9, first pass
  '1988-09-10T17:30:00Z', // Shanghai 01:30 at UTC+8, second pass
  '1988-04-16T17:30:00Z', // Shanghai 01:30 before the skipped hour
  '1988-04-16T18:30:00Z', // Shanghai 03:30 after it
].map((t) => Date.parse(t));

const LUCK = dayun(clockDate(1990, 4, 12, 8, 30), 480, 1);

test('an instant reads as the machine\'s wall clock, both passes of a repeated hour and around a skipped one', () => {
  for (const ms of INSTANTS) {
    for (const at of [ms - 3600000, ms, ms + 1800000]) {
      assert.deepEqual(fields(clockOfInstant(at)), faceOf(at), `${ZONE} ${new Date(at).toISOString()}`);
    }
  }
  assert.deepEqual(fields(clockOfInstant(INSTANTS[1], -300)), { y: 2024, m: 11, d: 3, h: 1, mi: 30 });
});

test('the time board\'s now and the natal tab\'s present day and hour agree', (t) => {
  t.after(() => mock.timers.reset());
  for (const ms of INSTANTS) {
    const what = `${ZONE} ${new Date(ms).toISOString()}`;
    mock.timers.enable({ apis: ['Date'], now: ms });
    const face = faceOf(ms);

    // The time board: clockNow, charted at the machine's offset of its face.
    const now = clockNow();
    assert.deepEqual(fields(now), face, what);
    const board = paipan(now, 1, localTzOf(now));

    // The natal tab: the flow state of the present on the machine's clock.
    const f = flowOf(LUCK, null, 1);
    assert.equal(f.atNow, true, what);
    assert.equal(f.cols[3].jiazi, board.pillars[2].jiazi, `${what}: day pillar`);
    assert.equal(f.cols[4].jiazi, board.pillars[3].jiazi, `${what}: hour pillar`);
    assert.equal(f.cols[3].sub, `${face.m}/${face.d}`, what);
    assert.equal(f.hour, board.shichen.index, what);
    const day = f.ri.days[f.day];
    assert.deepEqual([day.y, day.m + 1, day.d], [face.y, face.m, face.d], what);
    // The flow hour chosen is the shichen that holds the instant.
    assert.ok(f.hours[f.hour].at <= ms, `${what}: hour begins before now`);
    if (f.hour < 11) assert.ok(f.hours[f.hour + 1].at > ms, `${what}: next hour begins after now`);
    mock.timers.reset();
  }
});
