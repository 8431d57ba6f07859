// Solar terms from the Sun's apparent longitude, and the year and month
// pillars they bound. Yields absolute instants only; which zone a clock face
// belongs to is the caller's choice. Pure; never touches the page.

import { jiaziIndex } from './ganzhi.js';
import { utcMs } from './calendar.js';

export const YEAR_MIN = 1;
export const YEAR_MAX = 3000;
// Term times of these years were compared with an ephemeris.
export const VERIFIED_MIN = 1900;
export const VERIFIED_MAX = 2100;

export const TERMS = [
  '立春', '雨水', '惊蛰', '春分', '清明', '谷雨', '立夏', '小满', '芒种', '夏至', '小暑', '大暑',
  '立秋', '处暑', '白露', '秋分', '寒露', '霜降', '立冬', '小雪', '大雪', '冬至', '小寒', '大寒',
];
export const JIE = TERMS.filter((_, i) => i % 2 === 0);

// Earth, truncated VSOP87D (heliocentric, ecliptic and equinox of date), as
// printed in Meeus, Astronomical Algorithms, 2nd ed., Appendix III.
// Each row [A, B, C] contributes A·cos(B + C·τ), τ in Julian millennia from J2000 (TT).
const EARTH = {
  L0: [
    [175347046, 0, 0], [3341656, 4.6692568, 6283.07585], [34894, 4.6261, 12566.1517],
    [3497, 2.7441, 5753.3849], [3418, 2.8289, 3.5231], [3136, 3.6277, 77713.7715], [2676, 4.4181, 7860.4194],
    [2343, 6.1352, 3930.2097], [1324, 0.7425, 11506.7698], [1273, 2.0371, 529.691],
    [1199, 1.1096, 1577.3435], [990, 5.233, 5884.927], [902, 2.045, 26.298], [857, 3.508, 398.149],
    [780, 1.179, 5223.694], [753, 2.533, 5507.553], [505, 4.583, 18849.228], [492, 4.205, 775.523],
    [357, 2.92, 0.067], [317, 5.849, 11790.629], [284, 1.899, 796.298], [271, 0.315, 10977.079],
    [243, 0.345, 5486.778], [206, 4.806, 2544.314], [205, 1.869, 5573.143], [202, 2.458, 6069.777],
    [156, 0.833, 213.299], [132, 3.411, 2942.463], [126, 1.083, 20.775], [115, 0.645, 0.98],
    [103, 0.636, 4694.003], [102, 0.976, 15720.839], [102, 4.267, 7.114], [99, 6.21, 2146.17],
    [98, 0.68, 155.42], [86, 5.98, 161000.69], [85, 1.3, 6275.96], [85, 3.67, 71430.7], [80, 1.81, 17260.15],
    [79, 3.04, 12036.46], [75, 1.76, 5088.63], [74, 3.5, 3154.69], [74, 4.68, 801.82], [70, 0.83, 9437.76],
    [62, 3.98, 8827.39], [61, 1.82, 7084.9], [57, 2.78, 6286.6], [56, 4.39, 14143.5], [56, 3.47, 6279.55],
    [52, 0.19, 12139.55], [52, 1.33, 1748.02], [51, 0.28, 5856.48], [49, 0.49, 1194.45], [41, 5.37, 8429.24],
    [41, 2.4, 19651.05], [39, 6.17, 10447.39], [37, 6.04, 10213.29], [37, 2.57, 1059.38],
    [36, 1.71, 2352.87], [36, 1.78, 6812.77], [33, 0.59, 17789.85], [30, 0.44, 83996.85],
    [30, 2.74, 1349.87], [25, 3.16, 4690.48]
  ],
  L1: [
    [628331966747, 0, 0], [206059, 2.678235, 6283.07585], [4303, 2.6351, 12566.1517], [425, 1.59, 3.523],
    [119, 5.796, 26.298], [109, 2.966, 1577.344], [93, 2.59, 18849.23], [72, 1.14, 529.69],
    [68, 1.87, 398.15], [67, 4.41, 5507.55], [59, 2.89, 5223.69], [56, 2.17, 155.42], [45, 0.4, 796.3],
    [36, 0.47, 775.52], [29, 2.65, 7.11], [21, 5.34, 0.98], [19, 1.85, 5486.78], [19, 4.97, 213.3],
    [17, 2.99, 6275.96], [16, 0.03, 2544.31], [16, 1.43, 2146.17], [15, 1.21, 10977.08], [12, 2.83, 1748.02],
    [12, 3.26, 5088.63], [12, 5.27, 1194.45], [12, 2.08, 4694], [11, 0.77, 553.57], [10, 1.3, 6286.6],
    [10, 4.24, 1349.87], [9, 2.7, 242.73], [9, 5.64, 951.72], [8, 5.3, 2352.87], [6, 2.65, 9437.76],
    [6, 4.67, 4690.48]
  ],
  L2: [
    [52919, 0, 0], [8720, 1.0721, 6283.0758], [309, 0.867, 12566.152], [27, 0.05, 3.52], [16, 5.19, 26.3],
    [16, 3.68, 155.42], [10, 0.76, 18849.23], [9, 2.06, 77713.77], [7, 0.83, 775.52], [5, 4.66, 1577.34],
    [4, 1.03, 7.11], [4, 3.44, 5573.14], [3, 5.14, 796.3], [3, 6.05, 5507.55], [3, 1.19, 242.73],
    [3, 6.12, 529.69], [3, 0.31, 398.15], [3, 2.28, 553.57], [2, 4.38, 5223.69], [2, 3.75, 0.98]
  ],
  L3: [
    [289, 5.844, 6283.076], [35, 0, 0], [17, 5.49, 12566.15], [3, 5.2, 155.42], [1, 4.72, 3.52],
    [1, 5.3, 18849.23], [1, 5.97, 242.73]
  ],
  L4: [
    [114, 3.142, 0], [8, 4.13, 6283.08], [1, 3.84, 12566.15]
  ],
  L5: [
    [1, 3.14, 0]
  ],
  B0: [
    [280, 3.199, 84334.662], [102, 5.422, 5507.553], [80, 3.88, 5223.69], [44, 3.7, 2352.87],
    [32, 4, 1577.34]
  ],
  B1: [
    [9, 3.9, 5507.55], [6, 1.73, 5223.69]
  ],
  R0: [
    [100013989, 0, 0], [1670700, 3.0984635, 6283.07585], [13956, 3.05525, 12566.1517],
    [3084, 5.1985, 77713.7715], [1628, 1.1739, 5753.3849], [1576, 2.8469, 7860.4194], [925, 5.453, 11506.77],
    [542, 4.564, 3930.21], [472, 3.661, 5884.927], [346, 0.964, 5507.553], [329, 5.9, 5223.694],
    [307, 0.299, 5573.143], [243, 4.273, 11790.629], [212, 5.847, 1577.344], [186, 5.022, 10977.079],
    [175, 3.012, 18849.228], [110, 5.055, 5486.778], [98, 0.89, 6069.78], [86, 5.69, 15720.84],
    [86, 1.27, 161000.69], [65, 0.27, 17260.15], [63, 0.92, 529.69], [57, 2.01, 83996.85],
    [56, 5.24, 71430.7], [49, 3.25, 2544.31], [47, 2.58, 775.52], [45, 5.54, 9437.76], [43, 6.01, 6275.96],
    [39, 5.36, 4694], [38, 2.39, 8827.39], [37, 0.83, 19651.05], [37, 4.9, 12139.55], [36, 1.67, 12036.46],
    [35, 1.84, 2942.46], [33, 0.24, 7084.9], [32, 0.18, 5088.63], [32, 1.78, 398.15], [28, 1.21, 6286.6],
    [28, 1.9, 6279.55], [26, 4.59, 10447.39]
  ],
  R1: [
    [103019, 1.10749, 6283.07585], [1721, 1.0644, 12566.1517], [702, 3.142, 0], [32, 1.02, 18849.23],
    [31, 2.84, 5507.55], [25, 1.32, 5223.69], [18, 1.42, 1577.34], [10, 5.91, 10977.08], [9, 1.42, 6275.96],
    [9, 0.27, 5486.78]
  ],
  R2: [
    [4359, 5.7846, 6283.0758], [124, 5.579, 12566.152], [12, 3.14, 0], [9, 3.63, 77713.77],
    [6, 1.87, 5573.14], [3, 5.47, 18849.23]
  ],
  R3: [
    [145, 4.273, 6283.076], [7, 3.92, 12566.15]
  ],
  R4: [
    [4, 2.56, 6283.08]
  ],
};

// ΔT = TT − UT in seconds: Espenak and Meeus, Five Millennium Canon of Solar
// Eclipses, polynomial expressions. Tried in this order, each interval closed
// below and open above; x = (y − at) / per; a coefficient [n, d] is the printed
// fraction n/d (as in "t³/7129"). 2050–2150 carries −0.5628·(2150 − y) besides.
const DELTA_T = [
  { from: 2005, to: 2050, at: 2000, per: 1, c: [62.92, 0.32217, 0.005589] },
  { from: 1986, to: 2005, at: 2000, per: 1, c: [63.86, 0.3345, -0.060374, 0.0017275, 0.000651814, 0.00002373599] },
  { from: 1961, to: 1986, at: 1975, per: 1, c: [45.45, 1.067, [-1, 260], [-1, 718]] },
  { from: 1941, to: 1961, at: 1950, per: 1, c: [29.07, 0.407, [-1, 233], [1, 2547]] },
  { from: 1920, to: 1941, at: 1920, per: 1, c: [21.2, 0.84493, -0.0761, 0.0020936] },
  { from: 1900, to: 1920, at: 1900, per: 1, c: [-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197] },
  { from: 1860, to: 1900, at: 1860, per: 1, c: [7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624, [1, 233174]] },
  {
    from: 1800, to: 1860, at: 1800, per: 1,
    c: [13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436, 0.0000121272, -0.0000001699, 0.000000000875],
  },
  { from: 1700, to: 1800, at: 1700, per: 1, c: [8.83, 0.1603, -0.0059285, 0.00013336, [-1, 1174000]] },
  { from: 1600, to: 1700, at: 1600, per: 1, c: [120, -0.9808, -0.01532, [1, 7129]] },
  {
    from: 500, to: 1600, at: 1000, per: 100,
    c: [1574.2, -556.01, 71.23472, 0.319781, -0.8503463, -0.005050998, 0.0083572073],
  },
  {
    from: -500, to: 500, at: 0, per: 100,
    c: [10583.6, -1014.41, 33.78311, -5.952053, -0.1798452, 0.022174192, 0.0090316521],
  },
  { from: 2050, to: 2150, at: 1820, per: 100, c: [-20, 0, 32], linear2150: -0.5628 },
];
// Outside every interval: the long-term parabola −20 + 32·u², u = (y − 1820)/100.
const DELTA_T_LONG = { at: 1820, per: 100, c: [-20, 0, 32] };

// Scratch slots for the solver's inner calls. V8 boxes a fractional number
// passed to or returned from a function it does not inline, so the functions
// below read their argument from and leave their result in these slots, and
// the solver's loop allocates nothing.
const io = new Float64Array(8);
const IN_YEAR = 0; // decimal year for ΔT
const OUT_DELTA_T = 1;
const IN_JDE = 2; // Julian Ephemeris Day for the longitude
const OUT_LON = 3;
const L_RAD = 4; // heliocentric L, B (radians) and R (au) of the Earth
const B_RAD = 5;
const R_AU = 6;
const OUT_RATE = 7; // the Sun's rate in degrees a day at io[IN_JDE]

// Coefficients as numerator and divisor (1 for a plain coefficient) in typed arrays.
function prepare(p) {
  const num = Float64Array.from(p.c, (c) => (typeof c === 'number' ? c : c[0]));
  const div = Float64Array.from(p.c, (c) => (typeof c === 'number' ? 1 : c[1]));
  return { from: p.from ?? -Infinity, to: p.to ?? -Infinity, at: p.at, per: p.per, num, div, linear2150: p.linear2150 ?? 0 };
}
const DELTA_T_POLYS = [...DELTA_T.map(prepare), prepare(DELTA_T_LONG)];
const LONG_TERM = DELTA_T_POLYS.length - 1;

// io[OUT_DELTA_T] = ΔT(io[IN_YEAR])
function evalDeltaT() {
  const y = io[IN_YEAR];
  let i = 0;
  while (i < LONG_TERM && !(y >= DELTA_T_POLYS[i].from && y < DELTA_T_POLYS[i].to)) i++;
  const p = DELTA_T_POLYS[i];
  const x = (y - p.at) / p.per;
  let sum = 0;
  let xk = 1;
  for (let k = 0; k < p.num.length; k++) {
    sum += p.div[k] === 1 ? p.num[k] * xk : (p.num[k] * xk) / p.div[k];
    xk *= x;
  }
  io[OUT_DELTA_T] = p.linear2150 === 0 ? sum : sum + p.linear2150 * (2150 - y);
}

/** ΔT = TT − UT in seconds for a decimal year. */
export function deltaT(y) {
  io[IN_YEAR] = y;
  evalDeltaT();
  return io[OUT_DELTA_T];
}

// The rows of L, B and R each flattened into one typed array, with the end of
// each power's rows.
function flatten(series) {
  const ends = new Int32Array(series.length);
  let n = 0;
  series.forEach((s, i) => { n += s.length * 3; ends[i] = n; });
  return { terms: Float64Array.from(series.flat(2)), ends };
}
const EARTH_LBR = [
  flatten([EARTH.L0, EARTH.L1, EARTH.L2, EARTH.L3, EARTH.L4, EARTH.L5]),
  flatten([EARTH.B0, EARTH.B1]),
  flatten([EARTH.R0, EARTH.R1, EARTH.R2, EARTH.R3, EARTH.R4]),
];

const DEG = Math.PI / 180;

function norm360(x) {
  let r = x % 360;
  if (r < 0) r += 360;
  return r >= 360 ? r - 360 : r;
}

// The rows of R0 that move the distance fastest, as [A·C, B, C]: R's rate,
// for carrying R a few minutes on without its series.
const R_RATE_ROWS = Float64Array.from(
  EARTH.R0.filter(([a, , c]) => a * c >= 1e8).flatMap(([a, b, c]) => [a * c, b, c]),
);
const R_TAU = 0; // slots of `near`: τ of the last full evaluation and R's rate there
const R_RATE = 1;
const near = new Float64Array(2);

// io[OUT_LON] = apparent longitude of the Sun at io[IN_JDE]. With `full` false,
// B and R are not summed again: B stays, and R is carried on from the last full
// evaluation at its rate, which for a step of minutes moves the aberration by
// far less than a microsecond's worth of longitude.
function evalSunLongitude(full = true) {
  const tau = (io[IN_JDE] - 2451545) / 365250;
  const T = 10 * tau;

  // Each of L, B, R is Σᵢ Sᵢ(τ)·τⁱ / 10⁸, Sᵢ the sum of A·cos(B + C·τ) over the rows of power i.
  if (!full) {
    io[R_AU] += near[R_RATE] * (tau - near[R_TAU]);
    near[R_TAU] = tau;
  }
  for (let q = 0; q < (full ? 3 : 1); q++) {
    const { terms, ends } = EARTH_LBR[q];
    let sum = 0;
    let tk = 1;
    let i = 0;
    for (let k = 0; k < ends.length; k++) {
      let s = 0;
      for (const end = ends[k]; i < end; i += 3) s += terms[i] * Math.cos(terms[i + 1] + terms[i + 2] * tau);
      sum += s * tk;
      tk *= tau;
    }
    io[L_RAD + q] = sum / 1e8;
  }
  if (full) {
    let rate = 0;
    for (let i = 0; i < R_RATE_ROWS.length; i += 3) rate -= R_RATE_ROWS[i] * Math.sin(R_RATE_ROWS[i + 1] + R_RATE_ROWS[i + 2] * tau);
    near[R_TAU] = tau;
    near[R_RATE] = rate / 1e8;
  }

  let theta = norm360(io[L_RAD] / DEG + 180);
  const beta = -io[B_RAD]; // radians

  // To the FK5 system.
  const lp = (theta - 1.397 * T - 0.00031 * T * T) * DEG;
  theta += (-0.09033 + 0.03916 * (Math.cos(lp) + Math.sin(lp)) * Math.tan(beta)) / 3600;

  // Nutation in longitude, four main terms.
  const om = (125.04452 - 1934.136261 * T + 0.0020708 * T * T + (T * T * T) / 450000) * DEG;
  const ls = (280.4665 + 36000.7698 * T) * DEG;
  const lm = (218.3165 + 481267.8813 * T) * DEG;
  const dpsi = -17.2 * Math.sin(om) - 1.32 * Math.sin(2 * ls) - 0.23 * Math.sin(2 * lm) + 0.21 * Math.sin(2 * om);

  const aberration = -20.4898 / io[R_AU];
  io[OUT_LON] = norm360(theta + (dpsi + aberration) / 3600);
}

/** The Sun's apparent geocentric ecliptic longitude in degrees, 0 ≤ λ < 360, at a Julian Ephemeris Day. */
export function sunLongitude(jde) {
  io[IN_JDE] = jde;
  evalSunLongitude();
  return io[OUT_LON];
}

const DAY_MS = 86400000;
const JD_EPOCH = 2440587.5; // JD of 1970-01-01 00:00 UT
const SUN_DEG_PER_DAY = 0.9856473;

// The rows of L0 and L1 that move the longitude fastest, as [A·C, B, C]; their
// derivative with L1's constant gives the Sun's rate to about 10⁻⁴, enough
// for the first Newton steps to land within a fraction of a second.
const RATE_ROWS = Float64Array.from(
  EARTH.L0.filter(([a, , c]) => a * c >= 1e7).flatMap(([a, b, c]) => [a * c, b, c]),
);
const RATE_BASE = EARTH.L1[0][0];
const RAD_PER_MILLENNIUM_TO_DEG_PER_DAY = 1 / DEG / 365250 / 1e8;

// io[OUT_RATE] = the Sun's rate in degrees a day at io[IN_JDE]
function evalSunRate() {
  const tau = (io[IN_JDE] - 2451545) / 365250;
  let r = RATE_BASE;
  for (let i = 0; i < RATE_ROWS.length; i += 3) r -= RATE_ROWS[i] * Math.sin(RATE_ROWS[i + 1] + RATE_ROWS[i + 2] * tau);
  io[OUT_RATE] = r * RAD_PER_MILLENNIUM_TO_DEG_PER_DAY;
}

// A first guess good to a few hundredths of a degree: the Sun's low-precision
// longitude (Meeus, ch. 25: mean longitude, equation of the centre, nutation and
// aberration in one term) solved for `deg` by Newton's method on its own rate.
// io[OUT_GUESS] = the Julian Ephemeris Day of the guess, from a JDE near it.
const OUT_GUESS = OUT_RATE; // the two are never live at once
function evalGuess(deg, jde) {
  // The month-and-day guess is within two days: two rounds reach the model's own accuracy.
  for (let round = 0; round < 2; round++) {
    const T = (jde - 2451545) / 36525;
    const m = (357.52911 + 35999.05029 * T - 0.0001537 * T * T) * DEG;
    const c1 = 1.914602 - 0.004817 * T - 0.000014 * T * T;
    const c2 = 0.019993 - 0.000101 * T;
    const om = (125.04 - 1934.136 * T) * DEG;
    const lon = 280.46646 + 36000.76983 * T + 0.0003032 * T * T
      + c1 * Math.sin(m) + c2 * Math.sin(2 * m) + 0.000289 * Math.sin(3 * m)
      - 0.00569 - 0.00478 * Math.sin(om);
    const diff = ((norm360(lon) - deg + 540) % 360) - 180;
    // d/dt of the mean longitude and the centre's leading term, in degrees a day.
    const rate = (36000.76983 + c1 * Math.cos(m) * 35999.05029 * DEG) / 36525;
    jde -= diff / rate;
  }
  io[OUT_GUESS] = jde;
}

// The instant (ms, UT) at which the apparent longitude reaches `deg`, from a
// first guess in ms. The low-precision guess lands within a few minutes; a
// Newton step on the estimated rate then lands within a fraction of a second,
// and a secant step on the rate measured between those two evaluations of the
// series lands within microseconds, since the rate changes by a few parts in
// 10⁴ a day. Further rounds only run for a target the guess missed badly.
function solveLongitude(deg, guessMs) {
  let jd = guessMs / DAY_MS + JD_EPOCH;
  io[IN_YEAR] = 2000 + (jd - 2451545) / 365.25;
  evalDeltaT();
  evalGuess(deg, jd + io[OUT_DELTA_T] / 86400);
  jd = io[OUT_GUESS] - io[OUT_DELTA_T] / 86400;
  let prevJd = jd;
  let prevDiff = 0;
  for (let round = 0; round < 40; round++) {
    io[IN_YEAR] = 2000 + (jd - 2451545) / 365.25;
    evalDeltaT();
    io[IN_JDE] = jd + io[OUT_DELTA_T] / 86400;
    evalSunLongitude(round === 0 || Math.abs(prevDiff) > 0.1);
    const diff = ((io[OUT_LON] - deg + 540) % 360) - 180;
    if (Math.abs(diff) < 1e-9) break;
    let rate = SUN_DEG_PER_DAY;
    if (round === 0) {
      evalSunRate();
      rate = io[OUT_RATE];
    } else {
      rate = (diff - prevDiff) / (jd - prevJd);
    }
    // A measured rate far from the Sun's own (a step too small to measure) falls back on the mean.
    if (!(rate > 0.9 && rate < 1.1)) rate = SUN_DEG_PER_DAY;
    prevJd = jd;
    prevDiff = diff;
    jd -= diff / rate;
    // A secant step from within 10⁻⁴° is exact to far below a millisecond.
    if (round > 0 && Math.abs(diff) < 1e-4) break;
  }
  return (jd - JD_EPOCH) * DAY_MS;
}

const TERM_LON = TERMS.map((_, i) => (315 + 15 * i) % 360);
const JIE_INDEX = new Map(JIE.map((name, i) => [name, i]));
// First guesses of the sectional terms: the 6th of these months at 00:00 UTC+8.
const JIE_GUESS_MONTH = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1];
const CACHE_YEARS = 400;

const jieCache = new Map();
const fullCache = new Map();

// First in, first out: a hit does not refresh an entry.
function remember(cache, year, table) {
  cache.set(year, table);
  if (cache.size > CACHE_YEARS) cache.delete(cache.keys().next().value);
  return table;
}

const entry = (i, ms) => Object.freeze({ name: TERMS[i], lon: TERM_LON[i], ms });
const byTime = (a, b) => a.ms - b.ms;

/** The twelve sectional terms of a Gregorian year, 小寒 first, sorted by instant. Cached. */
export function termTable(year) {
  const hit = jieCache.get(year);
  if (hit) return hit;
  const list = [];
  for (let k = 0; k < 12; k++) {
    const guess = utcMs(year, JIE_GUESS_MONTH[k] - 1, 6) - 8 * 3600000;
    list.push(entry(2 * k, solveLongitude(TERM_LON[2 * k], guess)));
  }
  return remember(jieCache, year, Object.freeze(list.sort(byTime)));
}

/** All 24 terms from 立春 of `year` to 大寒 of `year + 1`, in order of time. Cached. */
export function fullTermTable(year) {
  const hit = fullCache.get(year);
  if (hit) return hit;
  const start = utcMs(year);
  // The sectional terms are taken from the sectional tables, so that both
  // tables give the very same instant for a term (a fresh solve from another
  // guess lands a fraction of a millisecond away, enough to put a moment on
  // different sides of 立春 in the two).
  const thisYear = termTable(year);
  const list = [];
  for (let i = 0; i < 24; i++) {
    if (i === 22) list.push(termTable(year + 1)[0]); // 小寒 of the next year
    else if (i % 2 === 0) list.push(thisYear[i / 2 + 1]); // 立春 … 大雪 follow 小寒
    else list.push(entry(i, solveLongitude(TERM_LON[i], start + (35 + 15.22 * i) * DAY_MS)));
  }
  return remember(fullCache, year, Object.freeze(list.sort(byTime)));
}

/** The latest sectional term not after `ms`, with its table's year and its index in JIE; null if none. */
export function jieAt(ms) {
  if (!Number.isFinite(ms)) return null;
  const y = new Date(ms).getUTCFullYear();
  if (Number.isNaN(y)) return null;
  for (let year = y; year >= y - 1; year--) {
    const table = termTable(year);
    for (let k = table.length - 1; k >= 0; k--) {
      const e = table[k];
      if (e.ms <= ms) return { name: e.name, lon: e.lon, ms: e.ms, year, index: JIE_INDEX.get(e.name) };
    }
  }
  return null;
}

/** The instant of 立春 of a Gregorian year. */
export function lichunOf(year) {
  const table = termTable(year);
  for (let k = 0; k < table.length; k++) if (table[k].lon === 315) return table[k].ms;
  return NaN;
}

/** The year pillar at instant `ms`, given the civil year of the clock face at the place. */
export function yearJiazi(ms, civilYear) {
  if (!Number.isFinite(ms) || !Number.isFinite(civilYear)) return null;
  const year = ms >= lichunOf(civilYear) ? civilYear : civilYear - 1;
  return { jiazi: (((year - 1984) % 60) + 60) % 60, year };
}

/** The month pillar at instant `ms` for a year pillar whose stem index is `yearGan`. */
export function monthJiazi(ms, yearGan) {
  const jie = jieAt(ms);
  if (!jie) return null;
  const branch = (2 + jie.index) % 12;
  const stem = ((yearGan % 5) * 2 + 2 + jie.index) % 10;
  return { jiazi: jiaziIndex(stem, branch), jie };
}
