import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fullTermTable, deltaT, TERMS } from '../../web/shared/solar.js';

// Term instants of 1899–2100 from an independent computation (ERFA's Earth
// ephemeris, IAU 2006 precession, full IAU 2000A nutation, proper aberration;
// see reference/make-term-times.py), in dynamical time. Comparing in TT leaves
// ΔT out: both sides would add the same ΔT to reach universal time.
const ref = JSON.parse(readFileSync(new URL('./reference/term-times-tt.json', import.meta.url), 'utf8'));

function differences() {
  const out = [];
  for (let year = ref.first; year <= ref.last; year++) {
    const table = fullTermTable(year);
    ref.mjdTT[year - ref.first].forEach((mjd, i) => {
      const jd = table[i].ms / 86400000 + 2440587.5;
      const tt = jd + deltaT(2000 + (jd - 2451545) / 365.25) / 86400;
      out.push({ year, name: TERMS[i], s: (tt - (mjd + 2400000.5)) * 86400 });
    });
  }
  return out;
}

test('term instants 1900–2100 agree with the independent ephemeris', (t) => {
  const d = differences();
  assert.equal(d.length, (ref.last - ref.first + 1) * 24);
  const worst = d.reduce((a, b) => (Math.abs(b.s) > Math.abs(a.s) ? b : a));
  const mean = d.reduce((a, b) => a + b.s, 0) / d.length;
  const rms = Math.sqrt(d.reduce((a, b) => a + b.s * b.s, 0) / d.length);
  const over20 = d.filter((x) => Math.abs(x.s) > 20);
  t.diagnostic(`largest difference ${worst.s.toFixed(2)} s (${worst.name} ${worst.year}); mean ${mean.toFixed(2)} s; rms ${rms.toFixed(2)} s; beyond 20 s: ${over20.length} of ${d.length}`);
  // The truncated series and the four-term nutation leave about 0.7″ in the
  // worst case, some 23 s of time; nearly every instant keeps within 20 s.
  assert.ok(Math.abs(worst.s) < 24, `${worst.name} ${worst.year}: ${worst.s} s`);
  assert.ok(over20.length <= 10, over20.map((x) => `${x.name} ${x.year} ${x.s.toFixed(1)}`).join(', '));
  assert.ok(Math.abs(mean) < 3, `mean ${mean} s`);
  assert.ok(rms < 7.5, `rms ${rms} s`);
});
