// Tables of the four-pillar tool: hidden stems, ten gods, twelve stages, nayin,
// stem and branch relations, shensha rules and their ranks. Pure data plus
// three small lookups; stems, branches and elements come from shared/ganzhi.js.

import { GAN, ZHI, GAN_YY } from '../shared/ganzhi.js';

// Tables are shared by every chart on the page; freeze them so that no caller
// can change another chart by editing a row.
function frozen(value) {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const v of Object.values(value)) frozen(v);
  }
  return value;
}

const split = (s) => [...s];

/** Hidden stems by branch: main qi, middle qi, residual qi. */
export const CANG_GAN = frozen({
  子: ['癸'],
  丑: ['己', '癸', '辛'],
  寅: ['甲', '丙', '戊'],
  卯: ['乙'],
  辰: ['戊', '乙', '癸'],
  巳: ['丙', '庚', '戊'],
  午: ['丁', '己'],
  未: ['己', '丁', '乙'],
  申: ['庚', '壬', '戊'],
  酉: ['辛'],
  戌: ['戊', '辛', '丁'],
  亥: ['壬', '甲'],
});

/** Ten gods by element relation: [same polarity, different polarity]. */
export const SHISHEN = frozen({
  he: ['比肩', '劫财'],
  tiSheng: ['食神', '伤官'],
  tiKe: ['偏财', '正财'],
  keTi: ['七杀', '正官'],
  shengTi: ['偏印', '正印'],
});

export const SHISHEN_SHORT = frozen({
  比肩: '比',
  劫财: '劫',
  食神: '食',
  伤官: '伤',
  偏财: '才',
  正财: '财',
  七杀: '杀',
  正官: '官',
  偏印: '枭',
  正印: '印',
});

export const SHISHEN_NOTE = frozen({
  比肩: '同我同性。兄弟、同侪、自立，亦主分夺。',
  劫财: '同我异性。竞争、合伙、破耗，得助亦得夺。',
  食神: '我生同性。才艺、口福、从容，主寿而宽厚。',
  伤官: '我生异性。聪颖外露、不受拘束，才高而伤官。',
  偏财: '我克同性。众人之财、机遇之利，来去皆快。',
  正财: '我克异性。辛勤所得、妻室家资，稳而有守。',
  七杀: '克我同性。权威、压力、决断，制之则为将。',
  正官: '克我异性。名分、责任、规矩，主贵而自律。',
  偏印: '生我同性。偏门学识、机敏多疑，亦名枭神。',
  正印: '生我异性。母荫、学问、庇护，主仁厚安稳。',
});

/** The twelve stages in order. */
export const CHANGSHENG = frozen(['长生', '沐浴', '冠带', '临官', '帝旺', '衰', '病', '死', '墓', '绝', '胎', '养']);

// Branch of 长生 for each stem, 甲 to 癸.
const CHANGSHENG_START = frozen(split('亥午寅酉寅酉巳子申卯').map((z) => ZHI.indexOf(z)));

/** Nayin names; name index = jiazi div 2. */
export const NAYIN = frozen([
  '海中金', '炉中火', '大林木', '路旁土', '剑锋金', '山头火',
  '涧下水', '城头土', '白蜡金', '杨柳木', '泉中水', '屋上土',
  '霹雳火', '松柏木', '长流水', '沙中金', '山下火', '平地木',
  '壁上土', '金箔金', '覆灯火', '天河水', '大驿土', '钗钏金',
  '桑柘木', '大溪水', '沙中土', '天上火', '石榴木', '大海水',
]);

// Relation tables: rows and characters in the order the readers rely on.
export const GAN_HE = frozen(['甲己土', '乙庚金', '丙辛水', '丁壬木', '戊癸火'].map(split));
export const GAN_CHONG = frozen(['甲庚', '乙辛', '丙壬', '丁癸'].map(split));
export const ZHI_HE = frozen(['子丑土', '寅亥木', '卯戌火', '辰酉金', '巳申水', '午未土'].map(split));
export const SAN_HE = frozen(['申子辰水', '寅午戌火', '巳酉丑金', '亥卯未木'].map(split));
export const SAN_HUI = frozen(['寅卯辰木', '巳午未火', '申酉戌金', '亥子丑水'].map(split));
export const SI_KU = frozen(split('辰戌丑未'));
export const ZHI_CHONG = frozen(['子午', '丑未', '寅申', '卯酉', '辰戌', '巳亥'].map(split));
export const SAN_XING = frozen([
  ['寅', '巳', '申', '无恩之刑'],
  ['丑', '戌', '未', '恃势之刑'],
]);
export const XIANG_XING = frozen([['子', '卯', '无礼之刑']]);
export const ZI_XING = frozen(split('辰午酉亥'));
export const ZHI_HAI = frozen(['子未', '丑午', '寅巳', '卯辰', '申亥', '酉戌'].map(split));
export const ZHI_PO = frozen(['子酉', '丑辰', '寅亥', '卯午', '巳申', '未戌'].map(split));
// 子辰 and 巳酉 also pair main-qi combinations but are already half combinations.
export const ZHI_ANHE = frozen(['子戌', '丑寅', '寅未', '卯申', '午亥'].map(split));

// A stem-keyed map from a row of ten cells, 甲 to 癸.
const byGan = (cells) => Object.fromEntries(GAN.map((g, i) => [g, cells[i]]));
// A branch-keyed map from a row of twelve cells, 子 to 亥.
const byZhi = (cells) => Object.fromEntries(ZHI.map((z, i) => [z, cells[i]]));

/** Shensha looked up from the day stem (and the year stem unless `daygan`). */
export const SHENSHA_GAN = frozen([
  {
    name: '天乙贵人',
    note: '甲戊见牛羊，乙己鼠猴乡，丙丁猪鸡位，壬癸兔蛇藏，庚辛逢马虎',
    map: byGan(['丑未', '子申', '亥酉', '亥酉', '丑未', '子申', '寅午', '寅午', '卯巳', '卯巳']),
  },
  {
    name: '太极贵人',
    note: '甲乙生人子午中，丙丁鸡兔定亨通，戊己四季壬癸巳申，庚辛寅亥',
    map: byGan(['子午', '子午', '卯酉', '卯酉', '辰戌丑未', '辰戌丑未', '寅亥', '寅亥', '巳申', '巳申']),
  },
  {
    name: '文昌贵人',
    note: '食神之临官位；丙丁火土同宫，借戊己之申酉',
    map: byGan(split('巳午申酉申酉亥子寅卯')),
  },
  {
    name: '国印贵人',
    note: '甲见戌乙见亥，丙戊见丑丁己见寅，庚辰辛巳壬未癸申',
    map: byGan(split('戌亥丑寅丑寅辰巳未申')),
  },
  {
    name: '金舆',
    note: '禄前二位，主车马安逸',
    map: byGan(split('辰巳未申未申戌亥丑寅')),
  },
  {
    name: '禄神',
    note: '日干之临官位。禄刃只论日干 —— 兼查年干便滥，一盘四柱处处是刃',
    daygan: true,
    map: byGan(split('寅卯巳午巳午申酉亥子')),
  },
  {
    name: '羊刃',
    note: '日干禄前一位；阴干羊刃有异说，此取禄后一位',
    daygan: true,
    map: byGan(split('卯寅午巳午巳酉申子亥')),
  },
  {
    name: '红艳煞',
    note: '主风情。以日干查四支',
    daygan: true,
    map: byGan(split('午午寅未辰辰戌酉子申')),
  },
  {
    name: '天厨贵人',
    note: '甲丙爱行蛇，乙丁马上夸，戊坐猴，己鸡，庚猪，辛鼠，壬虎，癸兔',
    map: byGan(split('巳午巳午申酉亥子寅卯')),
  },
  {
    name: '福星贵人',
    note: '甲丙相邀入虎乡，更游鼠穴最高强，戊猴己未丁宜亥，乙癸逢牛卯禄昌，庚赶马头辛到巳，壬骑龙背喜非常',
    map: byGan(['寅子', '丑卯', '寅子', '亥', '申', '未', '午', '巳', '辰', '丑卯']),
  },
  {
    name: '学堂',
    note: '干之长生位，主聪明好学',
    map: byGan(split('亥午寅酉寅酉巳子申卯')),
  },
  {
    name: '天官贵人',
    note: '甲见未，乙见辰，丙见巳，丁见寅，戊见卯，己见酉，庚见亥，辛见申，壬见戌，癸见午',
    map: byGan(split('未辰巳寅卯酉亥申戌午')),
  },
  {
    name: '流霞',
    note: '以日干查四支，主血光',
    daygan: true,
    map: byGan(split('酉戌未申巳午辰卯亥寅')),
  },
  {
    name: '飞刃',
    note: '羊刃之冲位，只论日干',
    daygan: true,
    map: byGan(split('酉申子亥子亥卯寅午巳')),
  },
]);

/** Shensha looked up from the year branch (and the day branch unless `yearOnly`). */
export const SHENSHA_ZHI = frozen([
  { name: '桃花', note: '咸池。三合局之沐浴位', map: byZhi(split('酉午卯子酉午卯子酉午卯子')) },
  { name: '驿马', note: '三合局长生之冲位，主动', map: byZhi(split('寅亥申巳寅亥申巳寅亥申巳')) },
  { name: '华盖', note: '三合局之墓库位，主孤高艺文', map: byZhi(split('辰丑戌未辰丑戌未辰丑戌未')) },
  { name: '将星', note: '三合局之帝旺位', map: byZhi(split('子酉午卯子酉午卯子酉午卯')) },
  { name: '劫煞', note: '三合局绝地之前一位', map: byZhi(split('巳寅亥申巳寅亥申巳寅亥申')) },
  { name: '亡神', note: '三合局临官之冲位', map: byZhi(split('亥申巳寅亥申巳寅亥申巳寅')) },
  { name: '孤辰', note: '年支所属方位之前一辰', yearOnly: true, map: byZhi(split('寅寅巳巳巳申申申亥亥亥寅')) },
  { name: '寡宿', note: '年支所属方位之后一辰', yearOnly: true, map: byZhi(split('戌戌丑丑丑辰辰辰未未未戌')) },
  { name: '丧门', note: '年支前二位', yearOnly: true, offset: 2 },
  { name: '吊客', note: '年支后二位', yearOnly: true, offset: -2 },
  { name: '披麻', note: '年支后三位', yearOnly: true, offset: -3 },
  { name: '灾煞', note: '三合局帝旺之冲位', map: byZhi(split('午卯子酉午卯子酉午卯子酉')) },
  { name: '红鸾', note: '子年见卯，逆行十二支', yearOnly: true, map: byZhi(split('卯寅丑子亥戌酉申未午巳辰')) },
  { name: '天喜', note: '红鸾之冲位', yearOnly: true, map: byZhi(split('酉申未午巳辰卯寅丑子亥戌')) },
]);

// Month-branch tables, keyed by the month pillar's branch.
/** 天德贵人: a stem or a branch. */
export const TIAN_DE = frozen(byZhi(split('巳庚丁申壬辛亥甲癸寅丙乙')));
/** 天德合: a stem or a branch. */
export const TIAN_DE_HE = frozen(byZhi(split('申乙壬巳丁丙寅己戊亥辛庚')));
/** 月德贵人: a stem. */
export const YUE_DE = frozen(byZhi(split('壬庚丙甲壬庚丙甲壬庚丙甲')));
/** 月德合: a stem. */
export const YUE_DE_HE = frozen(byZhi(split('丁乙辛己丁乙辛己丁乙辛己')));
/** 德秀贵人: the 德 and the 秀 stems. */
export const DE_XIU = frozen(
  byZhi([
    { de: '壬癸戊己', xiu: '丙辛甲己' }, // 子
    { de: '庚辛', xiu: '乙庚' }, // 丑
    { de: '丙丁', xiu: '戊癸' }, // 寅
    { de: '甲乙', xiu: '丁壬' }, // 卯
    { de: '壬癸戊己', xiu: '丙辛甲己' }, // 辰
    { de: '庚辛', xiu: '乙庚' }, // 巳
    { de: '丙丁', xiu: '戊癸' }, // 午
    { de: '甲乙', xiu: '丁壬' }, // 未
    { de: '壬癸戊己', xiu: '丙辛甲己' }, // 申
    { de: '庚辛', xiu: '乙庚' }, // 酉
    { de: '丙丁', xiu: '戊癸' }, // 戌
    { de: '甲乙', xiu: '丁壬' }, // 亥
  ]),
);
/** 血刃: a branch. */
export const XUE_REN = frozen(byZhi(split('午子丑未寅申卯酉辰戌巳亥')));
/** 天赦: the day pillar, one per season. */
export const TIAN_SHE = frozen(
  byZhi(['甲子', '甲子', '戊寅', '戊寅', '戊寅', '甲午', '甲午', '甲午', '戊申', '戊申', '戊申', '甲子']),
);
/** 四废: the day pillars, two per season. */
export const SI_FEI = frozen(
  byZhi(
    [
      ['丙午', '丁巳'],
      ['丙午', '丁巳'],
      ['庚申', '辛酉'],
      ['庚申', '辛酉'],
      ['庚申', '辛酉'],
      ['壬子', '癸亥'],
      ['壬子', '癸亥'],
      ['壬子', '癸亥'],
      ['甲寅', '乙卯'],
      ['甲寅', '乙卯'],
      ['甲寅', '乙卯'],
      ['丙午', '丁巳'],
    ],
  ),
);

/** 词馆 by the day stem: the pillar that carries it. */
export const CI_GUAN = frozen(
  byGan(['庚寅', '辛卯', '乙巳', '戊午', '丁巳', '庚午', '壬申', '癸酉', '癸亥', '壬戌']),
);

/** 三奇贵人: stems of three consecutive pillars in this order. */
export const SAN_QI = frozen(['甲戊庚', '乙丙丁', '壬癸辛']);

/** 金神: whole pillars of the day or hour. */
export const JIN_SHEN = frozen(['乙丑', '己巳', '癸酉']);

/** 阴差阳错: day pillars. */
export const YINCHA = frozen(['丙子', '丙午', '丁丑', '丁未', '戊寅', '戊申', '辛卯', '辛酉', '壬辰', '壬戌', '癸巳', '癸亥']);

/** Shensha of the day pillar alone. */
export const DAY_PILLAR_SHA = frozen([
  { name: '魁罡', pillars: ['庚辰', '庚戌', '壬辰', '戊戌'] },
  { name: '十恶大败', pillars: ['甲辰', '乙巳', '丙申', '丁亥', '戊戌', '己丑', '庚辰', '辛巳', '壬申', '癸亥'] },
  { name: '孤鸾煞', pillars: ['乙巳', '丁巳', '辛亥', '戊申', '甲寅', '戊午', '壬子', '丙午'] },
  { name: '八专', pillars: ['甲寅', '乙卯', '丁未', '戊戌', '己未', '庚申', '辛酉', '癸丑'] },
  { name: '九丑', pillars: ['丁酉', '戊子', '戊午', '己卯', '己酉', '辛卯', '辛酉', '壬子', '壬午'] },
  { name: '六秀', pillars: ['丙午', '丁未', '戊子', '戊午', '己丑', '己未'] },
  { name: '十灵日', pillars: ['甲辰', '乙亥', '丙辰', '丁酉', '戊午', '庚戌', '庚寅', '辛亥', '壬寅', '癸未'] },
]);

/** Shensha in display order with their tone: ji 吉, xiong 凶, ping 平. */
export const SHENSHA_RANK = frozen([
  // Treated at length in the classics, or a chart pattern of their own.
  ['天乙贵人', 'ji'], ['天德贵人', 'ji'], ['月德贵人', 'ji'], ['禄神', 'ji'],
  ['羊刃', 'ping'], ['魁罡', 'ping'], ['金神', 'ping'], ['三奇贵人', 'ji'],
  ['驿马', 'ping'], ['桃花', 'ping'], ['华盖', 'ping'], ['空亡', 'ping'],
  // Often cited, no pattern of their own.
  ['文昌贵人', 'ji'], ['太极贵人', 'ji'], ['国印贵人', 'ji'], ['将星', 'ji'],
  ['学堂', 'ji'], ['天赦', 'ji'], ['劫煞', 'ping'], ['亡神', 'ping'],
  ['孤辰', 'xiong'], ['寡宿', 'xiong'], ['阴差阳错', 'xiong'], ['十恶大败', 'xiong'],
  ['红艳煞', 'ping'], ['元辰', 'xiong'],
  // Rhymes and later additions.
  ['福星贵人', 'ji'], ['天厨贵人', 'ji'], ['天官贵人', 'ji'], ['德秀贵人', 'ji'],
  ['金舆', 'ji'], ['词馆', 'ji'], ['天德合', 'ji'], ['月德合', 'ji'],
  ['天医', 'ji'], ['红鸾', 'ji'], ['天喜', 'ji'], ['六秀', 'ji'],
  ['十灵日', 'ji'], ['流霞', 'xiong'], ['飞刃', 'xiong'], ['血刃', 'xiong'],
  ['灾煞', 'xiong'], ['勾绞煞', 'xiong'], ['丧门', 'xiong'], ['吊客', 'xiong'],
  ['披麻', 'xiong'], ['天罗', 'xiong'], ['地网', 'xiong'], ['孤鸾煞', 'xiong'],
  ['八专', 'xiong'], ['九丑', 'xiong'], ['四废', 'xiong'],
]);

export const SHENSHA_TONE = frozen(Object.fromEntries(SHENSHA_RANK.map(([name, tone]) => [name, tone])));
export const SHENSHA_ORDER = frozen(Object.fromEntries(SHENSHA_RANK.map(([name], i) => [name, i])));

/** Twelve-stage name of stem character `g` at branch `z` (index or character). */
export function changsheng(g, z) {
  const gi = GAN.indexOf(g);
  const zi = typeof z === 'number' ? z : ZHI.indexOf(z);
  const start = CHANGSHENG_START[gi];
  const step = GAN_YY[gi] ? (zi - start + 12) % 12 : (start - zi + 12) % 12;
  return CHANGSHENG[step];
}

/** Nayin name of a jiazi index. */
export function nayin(jiazi) {
  return NAYIN[Math.floor(jiazi / 2)];
}

/** The two void branches of the decade that holds the pillar. */
export function xunkong(ganIdx, zhiIdx) {
  const a = (zhiIdx - ganIdx + 10) % 12;
  return [ZHI[a], ZHI[(a + 1) % 12]];
}
