// Zi Wei Dou Shu: the natal chart and its timing layers. Reads only the clock
// face of the birth place; lunar dates come from the shared lunisolar calendar,
// whose days are fixed on China's clock.
import { GAN, ZHI, GAN_YY } from '../shared/ganzhi.js';
import { civilDayNo, civilDaysIn } from '../shared/calendar.js';
import { YEAR_MIN, YEAR_MAX } from '../shared/solar.js';
import { lunarOf } from '../shared/lunar.js';
import { BRIGHTNESS } from './data.js';

export { YEAR_MIN, YEAR_MAX };

const mod12 = (n) => ((n % 12) + 12) % 12;
const mod = (n, m) => ((n % m) + m) % m;
const freeze = (rows) => Object.freeze(rows.map((r) => (Array.isArray(r) ? Object.freeze(r) : r)));

export const PALACE_NAMES = freeze(['命宫', '兄弟', '夫妻', '子女', '财帛', '疾厄', '迁移', '交友', '官禄', '田宅', '福德', '父母']);
export const MAJOR_STARS = freeze(['紫微', '天机', '太阳', '武曲', '天同', '廉贞', '天府', '太阴', '贪狼', '巨门', '天相', '天梁', '七杀', '破军']);
const HUA_KINDS = ['禄', '权', '科', '忌'];
export const SIHUA = freeze([
  ['廉贞', '破军', '武曲', '太阳'],
  ['天机', '天梁', '紫微', '太阴'],
  ['天同', '天机', '文昌', '廉贞'],
  ['太阴', '天同', '天机', '巨门'],
  ['贪狼', '太阴', '右弼', '天机'],
  ['武曲', '贪狼', '天梁', '文曲'],
  ['太阳', '武曲', '太阴', '天同'],
  ['巨门', '太阳', '文曲', '文昌'],
  ['天梁', '紫微', '左辅', '武曲'],
  ['破军', '巨门', '太阴', '贪狼'],
]);
export const LIFE_MASTER = freeze(['贪狼', '巨门', '禄存', '文曲', '廉贞', '武曲', '破军', '武曲', '廉贞', '文曲', '禄存', '巨门']);
export const BODY_MASTER = freeze(['火星', '天相', '天梁', '天同', '文昌', '天机', '火星', '天相', '天梁', '天同', '文昌', '天机']);
export const CHANGSHENG = freeze(['长生', '沐浴', '冠带', '临官', '帝旺', '衰', '病', '死', '墓', '绝', '胎', '养']);
export const BOSHI = freeze(['博士', '力士', '青龙', '小耗', '将军', '奏书', '飞廉', '喜神', '病符', '大耗', '伏兵', '官府']);
export const SUIQIAN = freeze(['岁建', '晦气', '丧门', '贯索', '官符', '小耗', '大耗', '龙德', '白虎', '天德', '吊客', '病符']);
export const JIANGQIAN = freeze(['将星', '攀鞍', '岁驿', '息神', '华盖', '劫煞', '灾煞', '天煞', '指背', '咸池', '月煞', '亡神']);
export const MONTH_NAMES = freeze(['正月', '二月', '三月', '四月', '五月', '六月', '七月', '八月', '九月', '十月', '冬月', '腊月']);

// Positions by year stem.
const LUCUN = [2, 3, 5, 6, 5, 6, 8, 9, 11, 0];
const TIANKUI = [1, 0, 11, 11, 1, 0, 1, 6, 3, 3];
const TIANYUE = [7, 8, 9, 9, 7, 8, 7, 2, 5, 5];
const TIANCHU = [5, 6, 0, 5, 6, 8, 2, 6, 9, 11];
const TIANGUAN = [7, 4, 5, 2, 3, 9, 11, 9, 10, 6];
const TIANFU_STAR = [9, 8, 0, 11, 3, 2, 6, 5, 6, 5];
// Flowing 昌 and 曲 go by stem.
const FLOW_CHANG = [5, 6, 8, 9, 8, 9, 11, 0, 2, 3];
const FLOW_QU = [9, 8, 6, 5, 6, 5, 3, 2, 0, 11];
// By stem mod 5.
const JIELU = [8, 6, 4, 2, 0];
const KONGWANG = [9, 7, 5, 3, 1];
// By the 三合 group of a branch (branch mod 4: 申子辰, 巳酉丑, 寅午戌, 亥卯未).
const TIANMA = [2, 11, 8, 5];
const HUOXING_START = [2, 3, 1, 9];
const HUAGAI = [4, 1, 10, 7];
const XIANCHI = [9, 6, 3, 0];
const JIANGXING = [0, 9, 6, 3];
const MINOR_LIMIT_START = [10, 7, 4, 1];
// By season of the year branch (寅卯辰, 巳午未, 申酉戌, 亥子丑).
const GUCHEN = [5, 8, 11, 2];
const GUASU = [1, 4, 7, 10];
const FEILIAN = [8, 9, 10, 5, 6, 7, 2, 3, 4, 11, 0, 1];
// By counted month.
const JIESHEN = [8, 8, 10, 10, 0, 0, 2, 2, 4, 4, 6, 6];
const YINSHA = [2, 0, 10, 8, 6, 4, 2, 0, 10, 8, 6, 4];
const TIANYUE_MONTH = [10, 5, 4, 2, 7, 3, 11, 7, 2, 6, 10, 2];
const TIANWU = [5, 8, 2, 11, 5, 8, 2, 11, 5, 8, 2, 11];

// Nayin element index -> bureau; and where 长生 starts for it.
const BUREAUS = [
  { name: '木三局', number: 3, changsheng: 11 },
  { name: '金四局', number: 4, changsheng: 5 },
  { name: '水二局', number: 2, changsheng: 8 },
  { name: '火六局', number: 6, changsheng: 2 },
  { name: '土五局', number: 5, changsheng: 8 },
];

const group = (branch) => branch % 4;
const season = (branch) => Math.floor(mod12(branch - 2) / 3);
const isInt = (v) => Number.isInteger(v);

export function majorStars(ziwei) {
  const tianfu = mod12(4 - ziwei);
  const at = [ziwei, ziwei - 1, ziwei - 3, ziwei - 4, ziwei - 5, ziwei - 8,
    tianfu, tianfu + 1, tianfu + 2, tianfu + 3, tianfu + 4, tianfu + 5, tianfu + 6, tianfu + 10];
  return MAJOR_STARS.map((name, i) => ({ name, branch: mod12(at[i]) }));
}

export function lifeBody(birthMonth, time) {
  return { life: mod12(2 + birthMonth - 1 - time), body: mod12(2 + birthMonth - 1 + time) };
}

function birthError() {
  return new RangeError(`请填写有效生辰（${YEAR_MIN}–${YEAR_MAX} 年）`);
}

function validBirth(birth) {
  if (!birth || typeof birth !== 'object') throw birthError();
  const { year, month, day, hour, minute = 0, gender = '男', leapRule = 'split', ziRule = 'next' } = birth;
  const ok = isInt(year) && year >= YEAR_MIN && year <= YEAR_MAX
    && isInt(month) && month >= 1 && month <= 12
    && isInt(day) && day >= 1 && day <= civilDaysIn(year, month)
    && civilDayNo(year, month, day) !== null
    && isInt(hour) && hour >= 0 && hour <= 23
    && isInt(minute) && minute >= 0 && minute <= 59
    && (gender === '男' || gender === '女')
    && (leapRule === 'split' || leapRule === 'same')
    && (ziRule === 'next' || ziRule === 'same');
  if (!ok) throw birthError();
  return { year, month, day, hour, minute, gender, leapRule, ziRule };
}

export function paipan(input) {
  const birth = validBirth(input);
  const { year, month, day, hour, minute, gender } = birth;

  const n = civilDayNo(year, month, day) + (hour === 23 && birth.ziRule === 'next' ? 1 : 0);
  const lunarDate = lunarOf(n);
  if (!lunarDate) throw birthError();
  const lunar = {
    year: lunarDate.year, month: lunarDate.month, leap: lunarDate.leap, day: lunarDate.day,
    days: lunarDate.days, monthName: lunarDate.monthName, dayName: lunarDate.dayName,
  };
  const birthMonth = lunar.month + (lunar.leap && birth.leapRule === 'split' && lunar.day > 15 ? 1 : 0);
  const m1 = birthMonth - 1;
  const hourIndex = Math.floor((hour + 1) / 2) % 12;
  const { life, body } = lifeBody(birthMonth, hourIndex);

  const yearIndex = mod(lunar.year - 1984, 60);
  const ys = yearIndex % 10;
  const yb = yearIndex % 12;
  const yinStem = (2 * (ys % 5) + 2) % 10;
  const stemAt = (b) => (yinStem + mod12(b - 2)) % 10;

  const ls = stemAt(life);
  const bureau = BUREAUS[(Math.floor(ls / 2) + Math.floor((life % 6) / 2) + 1) % 5];
  const forward = (GAN_YY[ys] === 1) === (gender === '男');
  const dir = forward ? 1 : -1;

  // 紫微 from the real lunar day and the bureau.
  const x = mod(-lunar.day, bureau.number);
  const q = (lunar.day + x) / bureau.number;
  const ziwei = mod12(2 + (q - 1) + (x % 2 === 1 ? -x : x));

  const placements = [];
  const place = (list, name, pos) => placements.push([list, name, mod12(pos)]);
  for (const s of majorStars(ziwei)) place('major', s.name, s.branch);

  const zuofu = 4 + m1, youbi = 10 - m1, wenchang = 10 - hourIndex, wenqu = 4 + hourIndex;
  const lucun = LUCUN[ys];
  place('minor', '左辅', zuofu);
  place('minor', '右弼', youbi);
  place('minor', '文昌', wenchang);
  place('minor', '文曲', wenqu);
  place('minor', '天魁', TIANKUI[ys]);
  place('minor', '天钺', TIANYUE[ys]);
  place('minor', '禄存', lucun);
  place('minor', '擎羊', lucun + 1);
  place('minor', '陀罗', lucun - 1);
  place('minor', '天马', TIANMA[group(yb)]);
  place('minor', '火星', HUOXING_START[group(yb)] + hourIndex);
  place('minor', '铃星', (group(yb) === 2 ? 3 : 10) + hourIndex);
  place('minor', '地空', 11 - hourIndex);
  place('minor', '地劫', 11 + hourIndex);

  const d = lunar.day;
  const mi = mod12(m1);
  for (const [name, pos] of [
    ['红鸾', 3 - yb], ['天喜', 9 - yb], ['龙池', 4 + yb], ['凤阁', 10 - yb], ['天哭', 6 - yb], ['天虚', 6 + yb],
    ['三台', zuofu + d - 1], ['八座', youbi - (d - 1)], ['恩光', wenchang + d - 2], ['天贵', wenqu + d - 2],
    ['台辅', 6 + hourIndex], ['封诰', 2 + hourIndex],
    ['华盖', HUAGAI[group(yb)]], ['咸池', XIANCHI[group(yb)]],
    ['天姚', 1 + m1], ['天刑', 9 + m1],
    ['解神', JIESHEN[mi]], ['阴煞', YINSHA[mi]], ['天月', TIANYUE_MONTH[mi]], ['天巫', TIANWU[mi]],
    ['天才', life + yb], ['天寿', body + yb],
    ['天厨', TIANCHU[ys]], ['天官', TIANGUAN[ys]], ['天福', TIANFU_STAR[ys]],
    ['天德', 9 + yb], ['月德', 5 + yb], ['天空', yb + 1],
    ['旬空', (yb - ys + 10 + (ys % 2)) % 12],
    ['截路', JIELU[ys % 5]], ['空亡', KONGWANG[ys % 5]],
    ['孤辰', GUCHEN[season(yb)]], ['寡宿', GUASU[season(yb)]],
    ['蜚廉', FEILIAN[yb]], ['破碎', [5, 1, 9][yb % 3]],
    ['天伤', life - 7], ['天使', life - 5], ['年解', 10 - yb],
  ]) place('extra', name, pos);

  const birthHua = SIHUA[ys];
  const palaces = ZHI.map((branch, i) => {
    const first = bureau.number + 10 * mod12((i - life) * dir);
    return {
      index: i,
      branch,
      stem: GAN[stemAt(i)],
      name: PALACE_NAMES[mod12(life - i)],
      isBody: i === body,
      major: [],
      minor: [],
      extra: [],
      decade: [first, first + 9],
      cycles: {
        changsheng: CHANGSHENG[mod12((i - bureau.changsheng) * dir)],
        boshi: BOSHI[mod12((i - lucun) * dir)],
        suiqian: SUIQIAN[mod12(i - yb)],
        jiangqian: JIANGQIAN[mod12(i - JIANGXING[group(yb)])],
      },
      flying: [],
      selfHua: { outward: [], inward: [] },
    };
  });

  const starPalace = new Map();
  for (const [list, name, pos] of placements) {
    const grades = BRIGHTNESS[name];
    const grade = grades ? grades[mod12(pos - 2)] : '';
    const k = list === 'extra' ? -1 : birthHua.indexOf(name);
    palaces[pos][list].push({ name, brightness: grade === '–' ? '' : grade, hua: k >= 0 ? HUA_KINDS[k] : '' });
    if (list !== 'extra') starPalace.set(name, pos);
  }

  for (const p of palaces) {
    SIHUA[stemAt(p.index)].forEach((star, k) => {
      const to = starPalace.get(star);
      p.flying.push({ star, hua: HUA_KINDS[k], from: p.index, to, self: to === p.index });
    });
  }
  for (const p of palaces) {
    p.selfHua.outward = p.flying.filter((f) => f.self).map(({ star, hua }) => ({ star, hua }));
    p.selfHua.inward = palaces[mod12(p.index + 6)].flying
      .filter((f) => f.to === p.index).map(({ star, hua }) => ({ star, hua }));
  }

  let laiyin = 2;
  for (let b = 2; b <= 11; b++) if (stemAt(b) === ys) laiyin = b;

  return {
    solar: { year, month, day, hour, minute },
    lunar,
    gender,
    time: `${ZHI[hourIndex]}时`,
    laiyin,
    yearGanzhi: GAN[ys] + ZHI[yb],
    yinYang: GAN_YY[ys] === 1 ? '阳' : '阴',
    life,
    body,
    bureau: { name: bureau.name, number: bureau.number },
    forward,
    lifeMaster: LIFE_MASTER[life],
    bodyMaster: BODY_MASTER[yb],
    birthMonth,
    hourIndex,
    palaces,
    transformations: birthHua.map((star, k) => ({ star, hua: HUA_KINDS[k], palace: starPalace.get(star) })),
  };
}

export function relatedPalaces(index) {
  if (!isInt(index) || index < 0 || index > 11) throw new RangeError('宫位须为 0–11');
  return [index, mod12(index + 4), mod12(index + 8), mod12(index + 6)];
}

// ---- Timing layers ----

const yearStemBranch = (Y) => {
  const j = mod(Y - 1984, 60);
  return { stem: j % 10, branch: j % 12 };
};

function starPositions(chart) {
  const at = new Map();
  for (const p of chart.palaces) for (const s of [...p.major, ...p.minor]) at.set(s.name, p.index);
  return at;
}

const namesFrom = (life) => ZHI.map((_, pos) => PALACE_NAMES[mod12(life - pos)]);

function layer(chart, life, s, b, prefix, withJie) {
  const lu = LUCUN[s];
  const stars = [
    ['魁', TIANKUI[s], true], ['钺', TIANYUE[s], true], ['昌', FLOW_CHANG[s], true], ['曲', FLOW_QU[s], true],
    ['禄', lu, false], ['羊', lu + 1, false], ['陀', lu - 1, false], ['马', TIANMA[group(b)], false],
    ['鸾', 3 - b, false], ['喜', 9 - b, false],
  ];
  if (withJie) stars.push(['解', 10 - b, false]);
  const at = starPositions(chart);
  const start = JIANGXING[group(b)];
  return {
    life,
    ganzhi: GAN[s] + ZHI[b],
    names: namesFrom(life),
    stars: stars.map(([name, pos, noble]) => ({ name: prefix + name, palace: mod12(pos), noble })),
    transformations: SIHUA[s].map((star, k) => ({ star, hua: HUA_KINDS[k], palace: at.get(star) })),
    cycles: ZHI.map((_, pos) => ({ suiqian: SUIQIAN[mod12(pos - b)], jiangqian: JIANGQIAN[mod12(pos - start)] })),
  };
}

export function decadePeriods(chart) {
  return chart.palaces
    .map((p) => ({
      index: p.index,
      name: p.name,
      branch: p.branch,
      ages: [p.decade[0], p.decade[1]],
      years: [chart.lunar.year + p.decade[0] - 1, chart.lunar.year + p.decade[1] - 1],
    }))
    .sort((a, b) => a.ages[0] - b.ages[0]);
}

export function fortune(chart, decadeIndex, year = null, month = null) {
  if (!isInt(decadeIndex) || decadeIndex < 0 || decadeIndex > 11) throw new RangeError('请选择有效大限');
  const period = decadePeriods(chart).find((p) => p.index === decadeIndex);
  if (year !== null && (!isInt(year) || year < period.years[0] || year > period.years[1])) {
    throw new RangeError('流年须在所选大限内');
  }
  if (month !== null && (year === null || !isInt(month) || month < 1 || month > 12)) {
    throw new RangeError('流月须在所选流年内');
  }
  const palace = chart.palaces[decadeIndex];
  const decade = layer(chart, decadeIndex, GAN.indexOf(palace.stem), decadeIndex, '运', false);

  let annual = null;
  let monthly = null;
  if (year !== null) {
    const { stem, branch } = yearStemBranch(year);
    const age = year - chart.lunar.year + 1;
    const birthBranch = yearStemBranch(chart.lunar.year).branch;
    const start = MINOR_LIMIT_START[group(birthBranch)];
    const minorLife = mod12(chart.gender === '男' ? start + (age - 1) : start - (age - 1));
    annual = { ...layer(chart, branch, stem, branch, '流', true), year, age, minor: { life: minorLife, names: namesFrom(minorLife) } };
    if (month !== null) {
      const doujun = mod12(branch - (chart.birthMonth - 1) + chart.hourIndex);
      const life = mod12(doujun + month - 1);
      const s = (2 * (stem % 5) + 2 + month - 1) % 10;
      const b = (month + 1) % 12;
      monthly = { ...layer(chart, life, s, b, '月', false), month, name: MONTH_NAMES[month - 1], doujun };
    }
  }
  return { period, decade, annual, monthly };
}

function checkPalace(index) {
  if (!isInt(index) || index < 0 || index > 11) throw new RangeError('请选择有效宫位');
}

const palaceRow = (p) => ({ index: p.index, name: p.name, stem: p.stem, branch: p.branch });

export function taijiPalaces(chart, origin) {
  checkPalace(origin);
  return PALACE_NAMES.map((relativeName, k) => ({ relativeName, ...palaceRow(chart.palaces[mod12(origin - k)]) }));
}

export function taijiRoles(chart, target) {
  checkPalace(target);
  return PALACE_NAMES.map((_, k) => {
    const x = mod12(chart.life - k);
    return { ...palaceRow(chart.palaces[x]), relativeName: PALACE_NAMES[mod12(x - target)] };
  });
}

export function huaIntake(chart, timing = null) {
  const landing = (l, p) => (l ? l.transformations.filter((t) => t.palace === p).map(({ star, hua }) => ({ star, hua })) : null);
  return ZHI.map((_, p) => ({
    index: p,
    natal: chart.transformations.filter((t) => t.palace === p).map(({ star, hua }) => ({ star, hua })),
    flying: chart.palaces.flatMap((pal) => pal.flying.filter((f) => f.to === p).map(({ star, hua, from, self }) => ({ star, hua, from, self }))),
    decade: landing(timing?.decade, p),
    annual: landing(timing?.annual, p),
    monthly: landing(timing?.monthly, p),
  }));
}
