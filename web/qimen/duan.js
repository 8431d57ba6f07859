// Reading a Qi Men plate: seasonal states, door against palace, stem omens,
// palace scores and the verdict on a question about one of nine subjects.
import { GAN, SHENG, KE, relation } from '../shared/ganzhi.js';
import { GONG, STAR, STAR_JI, MEN, KEYING } from './qimen.js';

export const SHEN_SAY = {
  值符: { ji: '吉', say: '贵人、上司，诸神之首' },
  螣蛇: { ji: '凶', say: '虚诈、惊恐、怪异，事多反复' },
  太阴: { ji: '吉', say: '暗中相助、阴佑、宜密谋' },
  六合: { ji: '吉', say: '和合、婚姻、中介交易' },
  白虎: { ji: '凶', say: '凶暴、伤灾、道路阻险' },
  玄武: { ji: '凶', say: '盗贼、暗昧、遗失' },
  九地: { ji: '吉', say: '坚守、藏伏，宜守不宜攻' },
  九天: { ji: '吉', say: '高远、扬威，宜进取出行' },
  勾陈: { ji: '凶', say: '纠缠、田土、官非，事多牵连' },
  太常: { ji: '吉', say: '酒食、衣冠、礼仪，主平稳喜庆' },
  朱雀: { ji: '凶', say: '口舌、文书、是非' },
};

export const STAR_SAY = {
  1: '智谋而险，主盗、水患，宜守不宜动',
  2: '主病、问题所在，亦主学生，宜求学交友',
  3: '雷厉急速，主行动、竞争，宜出兵搬迁',
  4: '文教贵人，宜考试、求学、谒见',
  5: '中正持重，百事皆宜',
  6: '医药谋划，宜治病、管理、谋略',
  7: '口舌破损，宜固守，忌远行',
  8: '稳重厚实，主田产，宜置业、求财',
  9: '文书、光明，亦主血光，宜谒见，忌轻动',
};

export const MEN_SAY = {
  1: '休养、见贵、求财，宜安守与婚嫁',
  8: '生财、置产、营谋，诸事生发',
  3: '伤损、竞争，宜讨债捕捉，忌谋和',
  4: '闭塞、隐藏，宜躲避保密，余事难通',
  9: '文书、考试、宣传，宜献策，忌争讼',
  2: '终结、丧葬，宜吊丧捕猎，余事皆忌',
  7: '惊恐、官司、口舌，宜捕盗，余事多惊',
  6: '开张、事业、出行，宜见官谋职',
  5: '居中守持，无所趋向，宜静不宜动',
};

export const SHI = [
  {
    key: '谋事', say: '不专一事，看我与事两干',
    yong: [
      { kind: 'hour', why: '时干为所问之事' },
      { kind: 'fu', why: '值符为贵人、主事者' },
      { kind: 'shi', why: '值使为事之执行、进程' },
    ],
  },
  {
    key: '求财', say: '经商、投资、讨薪',
    yong: [
      { kind: 'men', id: 8, why: '生门主利润' },
      { kind: 'gan', id: '戊', why: '戊为资本、本钱' },
    ],
  },
  {
    key: '事业', say: '求职、升迁、开张',
    yong: [
      { kind: 'men', id: 6, why: '开门主职位、事业' },
      { kind: 'fu', why: '值符为上司、领导' },
    ],
  },
  {
    key: '考试', say: '考学、面试、文书',
    yong: [
      { kind: 'men', id: 9, why: '景门主试卷、文书' },
      { kind: 'gan', id: '丁', why: '丁奇主成绩、录取之信' },
      { kind: 'star', id: 4, why: '天辅主文运、学问' },
    ],
  },
  {
    key: '官司', say: '诉讼、纠纷',
    yong: [
      { kind: 'men', id: 7, why: '惊门主官司、口舌' },
      { kind: 'men', id: 6, why: '开门为法官、裁决者' },
      { kind: 'gan', id: '辛', why: '辛主过错、罪责', foe: true },
    ],
  },
  {
    key: '婚恋', say: '感情、婚姻', pair: ['乙', '庚'],
    yong: [
      { kind: 'gan', id: '乙', why: '乙为女方' },
      { kind: 'gan', id: '庚', why: '庚为男方' },
      { kind: 'shen', id: '六合', why: '六合主婚姻、撮合' },
    ],
  },
  {
    key: '疾病', say: '病情、就医',
    yong: [
      { kind: 'star', id: 2, why: '天芮为病症', foe: true },
      { kind: 'star', id: 6, why: '天心为医生' },
      { kind: 'gan', id: '乙', why: '乙为药' },
    ],
  },
  {
    key: '出行', say: '远行、搬迁、出差',
    yong: [
      { kind: 'men', id: 6, why: '开门主路途通达' },
      { kind: 'ma', why: '驿马主动、行程' },
    ],
  },
  {
    key: '寻物', say: '失物、走失、寻人',
    yong: [
      { kind: 'hour', why: '时干为所失之物' },
      { kind: 'shen', id: '六合', why: '六合主人与物之所在' },
      { kind: 'shen', id: '玄武', why: '玄武为盗、藏匿者', foe: true },
    ],
  },
];

// Seasonal states by how a phase stands to the month's (ganzhi.js `relation`).
const MEN_STATE = { he: '旺', shengTi: '相', tiSheng: '休', tiKe: '囚', keTi: '死' };
// One place off from the doors' rule.
const STAR_STATE = { he: '相', tiSheng: '旺', shengTi: '废', tiKe: '休', keTi: '囚' };

export function menState(wx, yueWx) {
  return MEN_STATE[relation(wx, yueWx)];
}

export function starState(wx, yueWx) {
  return STAR_STATE[relation(wx, yueWx)];
}

export function strong(state) {
  return state === '旺' || state === '相';
}

export function menGong(menWx, gongWx) {
  if (menWx === gongWx) return { name: '比和', say: '门宫同气，门性照常发挥' };
  if (KE[menWx] === gongWx) return { name: '门迫', say: '门克宫：吉门不吉，凶门更凶' };
  if (KE[gongWx] === menWx) return { name: '受制', say: '宫克门：吉门吉减，凶门凶亦不起' };
  if (SHENG[gongWx] === menWx) return { name: '得生', say: '宫生门：吉门大利，凶门祸难避' };
  return { name: '泄气', say: '门生宫：门气外泄，力有所减' };
}

export function gongReading(plate, g) {
  const t = plate.tian[g];
  const shenName = plate.shenNames[plate.shen[g]];
  const star = STAR[t.star];
  const door = MEN[plate.men[g]];
  const earth = plate.di[g];
  return {
    gong: g,
    shen: { name: shenName, ...SHEN_SAY[shenName] },
    star: {
      name: star.name,
      wx: star.wx,
      ji: STAR_JI[t.star],
      qin: !!t.qin,
      state: starState(star.wx, plate.yueWx),
      say: STAR_SAY[t.star],
    },
    men: {
      name: door.name,
      wx: door.wx,
      ji: door.ji,
      state: menState(door.wx, plate.yueWx),
      gong: menGong(door.wx, GONG[g].wx),
      say: MEN_SAY[plate.men[g]],
    },
    keying: t.gan.map((s) => ({ tian: s, di: earth, ...KEYING[s + earth] })),
    kong: plate.kong.some((k) => k.gong === g),
    ma: plate.ma.gong === g,
    marks: plate.marks.gongs.filter((m) => m.gong === g),
  };
}

export function allReadings(plate) {
  const out = {};
  for (const g of plate.gongs) out[g] = gongReading(plate, g);
  return out;
}

export function shiOf(key) {
  return SHI.find((s) => s.key === key) ?? SHI[0];
}

// The plate's spirit list may lack a name (the flying plate under 阳遁).
const SHEN_ALIAS = { 玄武: '朱雀', 白虎: '勾陈' };
const shenAs = (plate, name) => (plate.shenNames.includes(name) ? name : SHEN_ALIAS[name] ?? name);

const findGong = (plate, test) => plate.gongs.find(test) ?? null;

export function yongGong(plate, god) {
  switch (god.kind) {
    case 'day': return plate.dayGong;
    case 'hour': return plate.hourGong;
    case 'fu': return plate.fuAt;
    case 'shi': return plate.menTo;
    case 'ma': return plate.ma.gong;
    case 'men': return findGong(plate, (g) => plate.men[g] === god.id);
    case 'star': {
      // On the rotating plate 天禽 rides with 天芮.
      const id = plate.pan !== '飞' && god.id === 5 ? 2 : god.id;
      return findGong(plate, (g) => plate.tian[g].star === id);
    }
    case 'shen': {
      const name = shenAs(plate, god.id);
      return findGong(plate, (g) => plate.shenNames[plate.shen[g]] === name);
    }
    case 'gan': return findGong(plate, (g) => plate.tian[g].gan.includes(god.id));
    default: return null;
  }
}

export function assess(plate, g) {
  const reading = gongReading(plate, g);
  const { men, star, shen } = reading;
  const factors = [];
  const add = (pt, say) => {
    if (pt !== 0) factors.push({ pt, say });
  };
  add(men.ji === '吉' ? 1 : men.ji === '凶' ? -1 : 0, `${men.name}${men.ji}`);
  add(strong(men.state) ? 1 : men.state === '囚' || men.state === '死' ? -1 : 0, `${men.name}${men.state}于月令`);
  if (men.gong.name === '门迫') add(-1, `${men.name}门迫`);
  if (men.gong.name === '得生') add(men.ji === '凶' ? -1 : 1, `宫生${men.name}`);
  if (men.gong.name === '受制' && men.ji === '凶') add(1, `${men.name}受宫制，凶不起`);
  add(star.ji.includes('吉') ? 1 : star.ji === '凶' ? -1 : 0, `${star.name}${star.ji}`);
  add(shen.ji === '吉' ? 1 : shen.ji === '凶' ? -1 : 0, `${shen.name}${shen.ji}`);
  for (const k of reading.keying) {
    add(k.ji === '吉' ? 1 : k.ji === '凶' ? -1 : 0, `${k.tian}加${k.di}${k.name}`);
  }
  if (reading.kong) add(-1, '落旬空，事虚');
  for (const m of reading.marks) {
    if (m.name === '击刑' || m.name === '入墓') add(-1, m.say);
  }
  return { gong: g, reading, factors, score: sum(factors) };
}

const sum = (factors) => factors.reduce((s, f) => s + f.pt, 0);

export function verdict(score) {
  if (score >= 4) return '吉';
  if (score >= 2) return '小吉';
  if (score >= -1) return '平';
  if (score >= -3) return '小凶';
  return '凶';
}

// The god's palace g against the asker's (the day stem's) palace.
function withMe(g, me) {
  const a = GONG[g].wx;
  const b = GONG[me].wx;
  if (g === me) return { pt: 1, say: '与日干同宫，事在身边' };
  if (a === b) return { pt: 1, say: `与日干宫比和（${a}）` };
  if (SHENG[a] === b) return { pt: 1, say: `${a}生日干宫之${b}，事来就我` };
  if (KE[b] === a) return { pt: 1, say: `日干宫之${b}克${a}，我能制之` };
  if (KE[a] === b) return { pt: -1, say: `${a}克日干宫之${b}，受其所制` };
  return { pt: 0, say: `日干宫之${b}生${a}，须我费力` };
}

function label(plate, god) {
  switch (god.kind) {
    case 'hour': return `${plate.jia}干${GAN[plate.pillar % 10]}`;
    case 'fu': return `值符${STAR[plate.zhiFu].name}`;
    case 'shi': return `值使${MEN[plate.zhiShi].name}`;
    case 'ma': return `驿马${plate.ma.zhi}`;
    case 'men': return MEN[god.id].name;
    case 'star': return STAR[god.id].name;
    case 'shen': return shenAs(plate, god.id);
    case 'gan': return god.id;
    case 'day': return `日干${GAN[plate.day % 10]}`;
    default: return '';
  }
}

// Halves go towards positive infinity: −2.5 → −2.
const roundHalfUp = (x) => Math.floor(x + 0.5);

export function wen(plate, key) {
  const shi = shiOf(key);
  const me = plate.dayGong;
  const yong = shi.yong.map((god) => {
    const gong = yongGong(plate, god);
    const own = assess(plate, gong).factors.map((f) => (god.foe ? { pt: -f.pt, say: f.say } : f));
    const factors = [...own, withMe(gong, me)];
    const score = sum(factors);
    return {
      ...god,
      why: plate.jia === '时' ? god.why : god.why.replace('时干', `${plate.jia}干`),
      name: label(plate, god),
      gong,
      factors,
      score,
      verdict: verdict(score),
    };
  });

  const extra = [];
  const whole = plate.marks.whole;
  if (whole.length) extra.push({ pt: -1, say: `${whole.map((m) => m.name).join('、')}，事多迟滞反复` });
  if (shi.pair) {
    const [x, y] = shi.pair;
    const a = yongGong(plate, { kind: 'gan', id: x });
    const b = yongGong(plate, { kind: 'gan', id: y });
    const wa = GONG[a].wx;
    const wb = GONG[b].wx;
    const names = x + y;
    if (a === b) extra.push({ pt: 2, say: `${names}同宫相合` });
    else if (wa === wb || SHENG[wa] === wb || SHENG[wb] === wa) extra.push({ pt: 1, say: `${names}两宫相生比和` });
    else extra.push({ pt: -1, say: `${names}两宫相克` });
  }

  const mean = yong.reduce((s, u) => s + u.score, 0) / yong.length;
  const score = roundHalfUp(mean) + sum(extra);
  return { shi, me, yong, extra, score, verdict: verdict(score) };
}
