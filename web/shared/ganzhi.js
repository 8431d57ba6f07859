// Stems, branches, five phases, double hours, day and hour pillars and the
// sixty cycle. Pure; reads clock dates through their UTC fields (see calendar.js).

const DAY_MS = 86400000;

export const GAN = ['甲', '乙', '丙', '丁', '戊', '己', '庚', '辛', '壬', '癸'];
export const GAN_WX = ['木', '木', '火', '火', '土', '土', '金', '金', '水', '水'];
export const GAN_YY = [1, 0, 1, 0, 1, 0, 1, 0, 1, 0];

export const ZHI = ['子', '丑', '寅', '卯', '辰', '巳', '午', '未', '申', '酉', '戌', '亥'];
export const ZHI_WX = ['水', '土', '木', '木', '土', '火', '火', '土', '金', '金', '土', '水'];
export const ZHI_YY = [1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0];

export const WUXING = ['木', '火', '土', '金', '水'];
export const SHENG = { 木: '火', 火: '土', 土: '金', 金: '水', 水: '木' };
export const KE = { 木: '土', 土: '水', 水: '火', 火: '金', 金: '木' };

/** How phase `other` stands to phase `self`. */
export function relation(self, other) {
  if (self === other) return 'he';
  if (SHENG[other] === self) return 'shengTi';
  if (KE[other] === self) return 'keTi';
  if (SHENG[self] === other) return 'tiSheng';
  return 'tiKe';
}

const SHICHEN = ZHI.map((zhi, index) => Object.freeze({ index, num: index + 1, zhi, label: `${zhi}时` }));

/** Double hour of a clock date; 子 begins at 23:00 of the previous day. */
export function shichenOf(date) {
  const index = Math.floor(((date.getUTCHours() + 1) % 24) / 2);
  const s = SHICHEN[index];
  return { index: s.index, num: s.num, zhi: s.zhi, label: s.label };
}

// 1949-10-01, day −7397, is 甲子.
const JIAZI_DAY = -7397;

/** Jiazi index of the day pillar of a day number. */
export function dayJiaziOf(dayNo) {
  return (((dayNo - JIAZI_DAY) % 60) + 60) % 60;
}

/** Jiazi index of the day pillar of a clock date; from 23:00 the next day's. */
export function dayIndexOf(date) {
  // A clock date's UTC fields are its face, so its day number is a plain division.
  let n = Math.floor(date.getTime() / DAY_MS);
  if (date.getUTCHours() >= 23) n += 1;
  return dayJiaziOf(n);
}

/** Stem index of the hour pillar (五鼠遁). */
export function hourGanIndex(dayGan, shiIndex) {
  return (2 * dayGan + shiIndex) % 10;
}

/** Day and hour pillars of a clock date. */
export function ganzhiOf(date) {
  const shichen = shichenOf(date);
  const di = dayIndexOf(date);
  const dayGan = di % 10;
  return {
    day: GAN[dayGan] + ZHI[di % 12],
    hour: GAN[hourGanIndex(dayGan, shichen.index)] + ZHI[shichen.index],
    shichen,
  };
}

// 120 cells, gan × 12 + zhi; −1 where the polarities differ.
const JIAZI_TABLE = new Int8Array(120).fill(-1);
for (let i = 0; i < 60; i++) JIAZI_TABLE[(i % 10) * 12 + (i % 12)] = i;

/** Jiazi index of a stem and a branch index, or −1 when their polarities differ. */
export function jiaziIndex(gan, zhi) {
  return JIAZI_TABLE[gan * 12 + zhi];
}

/** Two-character name of a jiazi index. */
export function jiaziName(i) {
  return GAN[i % 10] + ZHI[i % 12];
}
