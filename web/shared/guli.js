// Historical calendars before the 1645 reform: the new-moon and term days that
// the issued calendars actually used (mean new moons and mean terms of each
// dynasty's method, then per-lunation corrections), as published with the sxwnl
// astronomical calendar. Days are counted from J2000 (Julian Day 2451545) on
// Beijing time. Imports nothing.

const J2000 = 2451545;

// Mean new moons: pairs (Julian Day of the segment's first new moon, mean
// synodic month), then the closing Julian Day (619-01-21).
export const SHUO_KB = [
  1457698.231017, 29.53067166,
  1546082.512234, 29.53085106,
  1640640.7353, 29.5306,
  1642472.151543, 29.53085439,
  1683430.5093, 29.53086148,
  1752148.041079, 29.53085097,
  1807724.48152, 29.53059851,
  1883618.1141, 29.5306,
  1907360.7047, 29.5306,
  1936596.2249, 29.5306,
  1939135.6753, 29.5306,
  1947168,
];

// Mean terms: pairs (Julian Day of the segment's first term, mean term length),
// then the closing Julian Day (1645-09-21).
export const QI_KB = [
  1640650.479938, 15.218425,
  1642476.703182, 15.21874996,
  1683430.515601, 15.218750011,
  1752157.640664, 15.218749978,
  1807675.003759, 15.218620279,
  1883627.765182, 15.218612292,
  1907369.1281, 15.218449176,
  1936603.140413, 15.218425,
  1939145.52418, 15.218466998,
  1947180.7983, 15.218524844,
  1964362.041824, 15.218533526,
  1987372.340971, 15.218513908,
  1999653.819126, 15.218530782,
  2007445.469786, 15.218535181,
  2021324.917146, 15.218526248,
  2047257.232342, 15.218519654,
  2070282.898213, 15.218425,
  2073204.87285, 15.218515221,
  2080144.500926, 15.218530782,
  2086703.688963, 15.218523776,
  2110033.182763, 15.218425,
  2111190.300888, 15.218425,
  2113731.271005, 15.218515671,
  2120670.840263, 15.218425,
  2123973.309063, 15.218425,
  2125068.997336, 15.218477932,
  2136026.312633, 15.218472436,
  2156099.495538, 15.218425,
  2159021.324663, 15.218425,
  2162308.575254, 15.218461742,
  2178485.706538, 15.218425,
  2178759.662849, 15.218445786,
  2185334.0208, 15.218425,
  2187525.481425, 15.218425,
  2188621.191481, 15.218437494,
  2322147.76,
];

// One character per lunation from 619 on: "0" none, "1" a day later, "2" a day
// earlier than the low-precision new moon; packed with the letters below.
const SHUO_PACKED =
  'EqoFscDcrFpmEsF2DfFideFelFpFfFfFiaipqti1ksttikptikqckstekqttgkqttgkqteksttikptikq2fjstgjqttjkqttgkqt' +
  'ekstfkptikq2tijstgjiFkirFsAeACoFsiDaDiADc1AFbBfgdfikijFifegF1FhaikgFag1E2btaieeibggiffdeigFfqDfaiBkF' +
  '1kEaikhkigeidhhdiegcFfakF1ggkidbiaedksaFffckekidhhdhdikcikiakicjF1deedFhFccgicdekgiFbiaikcfi1kbFibef' +
  'gEgFdcFkFeFkdcfkF1kfkcickEiFkDacFiEfbiaejcFfffkhkdgkaiei1ehigikhdFikfckF1dhhdikcfgjikhfjicjicgiehdik' +
  'cikggcifgiejF1jkieFhegikggcikFegiegkfjebhigikggcikdgkaFkijcfkcikfkcifikiggkaeeigefkcdfcfkhkdgkegieid' +
  'hijcFfakhfgeidieidiegikhfkfckfcjbdehdikggikgkfkicjicjF1dbidikFiggcifgiejkiegkigcdiegfggcikdbgfgefjF1' +
  'kfegikggcikdgFkeeijcfkcikfkekcikdgkabhkFikaffcfkhkdgkegbiaekfkiakicjhfgqdq2fkiakgkfkhfkfcjiekgFebicg' +
  'gbedF1jikejbbbiakgbgkacgiejkijjgigfiakggfggcibFifjefjF1kfekdgjcibFeFkijcfkfhkfkeaieigekgbhkfikidfcje' +
  'aibgekgdkiffiffkiakF1jhbakgdki1dj1ikfkicjicjieeFkgdkicggkighdF1jfgkgfgbdkicggfggkidFkiekgijkeigfiski' +
  'ggfaidheigF1jekijcikickiggkidhhdbgcfkFikikhkigeidieFikggikhkffaffijhidhhakgdkhkijF1kiakF1kfheakgdkif' +
  'iggkigicjiejkieedikgdfcggkigieeiejfgkgkigbgikicggkiaideeijkefjeijikhkiggkiaidheigcikaikffikijgkiahi1' +
  'hhdikgjfifaakekighie1hiaikggikhkffakicjhiahaikggikhkijF1kfejfeFhidikggiffiggkigicjiekgieeigikggiffig' +
  'gkidheigkgfjkeigiegikifiggkidhedeijcfkFikikhkiggkidhh1ehigcikaffkhkiggkidhh1hhigikekfiFkFikcidhh1hit' +
  'cikggikhkfkicjicghiediaikggikhkijbjfejfeFhaikggifikiggkigiejkikgkgieeigikggiffiggkigieeigekijcijikgg' +
  'ifikiggkideedeijkefkfckikhkiggkidhh1ehijcikaffkhkiggkidhh1hhigikhkikFikfckcidhh1hiaikgjikhfjicjicgie' +
  'hdikcikggifikigiejfejkieFhegikggifikiggfghigkfjeijkhigikggifikiggkigieeijcijcikfksikifikiggkidehdeij' +
  'cfdckikhkiggkhghh1ehijikifffffkhsFngErD1pAfBoDd1BlEtFqA2AqoEpDqElAEsEeB2BmADlDkqBtC1FnEpDqnEmFsFsAFn' +
  'llBbFmDsDiCtDmAB2BmtCgpEplCpAEiBiEoFqFtEqsDcCnFtADnFlEgdkEgmEtEsCtDmADqFtAFrAtEcCqAE1BoFqC1F1DrFtBmF' +
  'tAC2ACnFaoCgADcADcCcFfoFtDlAFgmFqBq2bpEoAEmkqnEeCtAE1bAEqgDfFfCrgEcBrACfAAABqAAB1AAClEnFeCtCgAADqDoB' +
  'mtAAACbFiAAADsEtBqAB2FsDqpFqEmFsCeDtFlCeDtoEpClEqAAFrAFoCgFmFsFqEnAEcCqFeCtFtEnAEeFtAAEkFnErAABbFkAD' +
  'nAAeCtFeAfBoAEpFtAABtFqAApDcCGJ';

const SHUO_LETTERS = {
  J: '00',
  I: '000',
  H: '0000',
  G: '00000',
  t: '02',
  s: '002',
  r: '0002',
  q: '00002',
  p: '000002',
  o: '0000002',
  n: '00000002',
  m: '000000002',
  l: '0000000002',
  k: '01',
  j: '0101',
  i: '001',
  h: '001001',
  g: '0001',
  f: '00001',
  e: '000001',
  d: '0000001',
  c: '00000001',
  b: '000000001',
  a: '0000000001',
  A: '0'.repeat(60),
  B: '0'.repeat(50),
  C: '0'.repeat(40),
  D: '0'.repeat(30),
  E: '0'.repeat(20),
  F: '0'.repeat(10),
};

const SHUO_END = SHUO_KB[SHUO_KB.length - 1];
const QI_END = QI_KB[QI_KB.length - 1];

// The end of the mean-term table less seven days.
export const QI_END_JD = QI_END - 7;

// The one recorded deviation of the issued calendar (astronomical year -103).
const DEVIATION_FROM = 1683460;
const DEVIATION_TO = 1683461;

let corrections = null;
function correctionsString() {
  if (corrections === null) corrections = SHUO_PACKED.replace(/[A-Za-z]/g, (c) => SHUO_LETTERS[c]);
  return corrections;
}

function segmentLookup(table, j, margin) {
  const last = table.length - 1;
  let i = 0;
  while (i + 2 < last && table[i + 2] <= j + margin) i += 2;
  const start = table[i];
  const length = table[i + 1];
  let day = start + length * Math.floor((j + margin - start) / length);
  day = Math.floor(day + 0.5);
  if (day === DEVIATION_FROM) day = DEVIATION_TO;
  return day - J2000;
}

// Low-precision new moon of elongation w (radians): days from J2000, Beijing time.
function lowPrecisionShuo(w) {
  const v = 7771.37714500204;
  let t = (w + 1.08472) / v;
  t -= (-0.0000331 * t * t
    + 0.10976 * Math.cos(0.785 + 8328.6914 * t)
    + 0.02224 * Math.cos(0.187 + 7214.0629 * t)
    - 0.03342 * Math.cos(4.669 + 628.3076 * t)) / v
    + (32 * (t + 1.8) * (t + 1.8) - 20) / 86400 / 36525;
  return t * 36525 + 1 / 3;
}

// Whole day of the historical mean term near jd, or null outside the table.
export function calcQi(jd) {
  const j = jd + J2000;
  if (j < QI_KB[0] - 7 || j >= QI_END - 7) return null;
  return segmentLookup(QI_KB, j, 7);
}

// Whole day of the historical new moon near jd, or null before the table and
// from 1960-01-01 on.
export function calcShuo(jd) {
  const j = jd + J2000;
  if (j < SHUO_KB[0] - 14 || j >= 2436935) return null;
  if (j < SHUO_END - 14) return segmentLookup(SHUO_KB, j, 14);
  const lunation = Math.floor((j + 14 - 2451551) / 29.5306);
  let day = Math.floor(lowPrecisionShuo(lunation * 2 * Math.PI) + 0.5);
  const c = correctionsString()[Math.floor((j - (SHUO_END - 14)) / 29.5306)];
  if (c === '1') day += 1;
  else if (c === '2') day -= 1;
  return day;
}

// For tests: the unpacked correction string.
export function shuoCorrections() {
  return correctionsString();
}
