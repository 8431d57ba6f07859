// Xuan Kong flying stars by the 下卦 method: periods, period chart, mountain and
// facing stars, the four patterns and further marks, annual stars, and the
// state and tone of each star. Pure; nothing here throws.
import { lichunOf } from '../shared/solar.js';
import { LAYOUT, RING, palaceStep, palacesWith } from '../shared/jiugong.js';

export const GONG = Object.freeze(palacesWith(['gua', 'dir']));

// Lo Shu path: the centre star reaches palace FLY[k] at step k.
export const FLY = Object.freeze([5, 6, 7, 8, 9, 1, 2, 3, 4]);

// Board rows, south at the top and east on the left.
export { LAYOUT };

export const YUAN = Object.freeze(['地元', '天元', '人元']);

const CARDINAL = [1, 3, 7, 9];

export const SHAN = Object.freeze(
  [...'壬子癸丑艮寅甲卯乙辰巽巳丙午丁未坤申庚酉辛戌乾亥'].map((name, i) => {
    const gong = RING[Math.floor(i / 3)];
    const yuan = i % 3;
    // The school's polarity: in cardinal palaces only 地元 flies forward, in
    // corner palaces only 地元 flies backward.
    const yang = CARDINAL.includes(gong) ? yuan === 0 : yuan !== 0;
    return Object.freeze({ i, name, gong, yuan, yang, deg: (345 + 15 * i) % 360 });
  }),
);

export const NUM = Object.freeze(['', '一', '二', '三', '四', '五', '六', '七', '八', '九']);

export const STAR = Object.freeze([
  null,
  { name: '一白', alias: '贪狼', wx: '水' },
  { name: '二黑', alias: '巨门', wx: '土' },
  { name: '三碧', alias: '禄存', wx: '木' },
  { name: '四绿', alias: '文曲', wx: '木' },
  { name: '五黄', alias: '廉贞', wx: '土' },
  { name: '六白', alias: '武曲', wx: '金' },
  { name: '七赤', alias: '破军', wx: '金' },
  { name: '八白', alias: '左辅', wx: '土' },
  { name: '九紫', alias: '右弼', wx: '火' },
]);

export const STAR_SAY = Object.freeze([
  null,
  { ben: '吉', key: '桃花 · 人缘', say: '主人缘、姻缘、升迁与智慧，利谈婚论嫁、求职谋事。', yi: '宜作卧室、书房、会客之所。' },
  { ben: '凶', key: '病符', say: '主疾病、体弱，尤忌老人、孕妇与幼儿久居其位。', yi: '忌动土、忌久卧；旧说以铜葫芦或金属之物泄其土气。' },
  { ben: '凶', key: '是非 · 口舌', say: '主争吵、官非、口角，人多易起冲突。', yi: '忌作争论谈判之所；旧说以红色之物化之。' },
  { ben: '吉', key: '文昌', say: '主读书、考试、文思、声名，利学生与文职。', yi: '宜置书桌；旧说以水养富贵竹四枝催之。' },
  { ben: '大凶', key: '五黄煞', say: '九星最凶，主灾病、意外、破财。', yi: '最忌动土装修、钉钉敲打；旧说以铜铃、铜器泄之。' },
  { ben: '吉', key: '偏财 · 贵人', say: '主权威、贵人、升职与偏财。', yi: '宜作主人房、办公之位。' },
  { ben: '凶', key: '破财 · 盗贼', say: '主破财、失窃、口舌与刀伤。', yi: '忌开门纳气；旧说以静水泄之。' },
  { ben: '吉', key: '正财 · 置业', say: '主正财、置业、家宅安稳。', yi: '宜作财位，收纳贵重之物。' },
  { ben: '吉', key: '喜庆', say: '主喜庆、婚嫁、名声、添丁。', yi: '宜常开窗纳气，多在此活动。' },
]);

export const JU = Object.freeze({
  旺山旺向: '山星旺星到坐，向星旺星到向 —— 丁财两旺之局，当运最吉。',
  上山下水: '山星旺星跑到向首，向星旺星跑到坐后 —— 旺星颠倒，损丁破财，当运最忌。',
  双星到坐: '山向两旺星同到坐宫 —— 旺丁；财星须坐后见水方能收，否则财气不济。',
  双星到向: '山向两旺星同到向首 —— 旺财；丁星须向前见山方能收，否则人丁不旺。',
});

export const YUN_EPOCH = 1864;

const mod = (n, m) => ((n % m) + m) % m;

export function shanIndex(name) {
  return SHAN.findIndex((s) => s.name === name);
}

export function starState(star, period) {
  if (star === 5 && period !== 5) return '煞';
  const d = mod(star - period, 9);
  if (d === 0) return '旺';
  if (d === 1) return '生';
  if (d === 2) return '次生';
  if (d === 7) return '衰';
  if (d === 8) return '退';
  return '死';
}

export function jiOf(star, period) {
  const state = starState(star, period);
  if (state === '旺') return star === 5 ? '平' : '大吉';
  if (state === '煞') return '大凶';
  const rising = state === '生' || state === '次生';
  if (STAR_SAY[star].ben !== '吉') return rising ? '小凶' : '凶';
  if (rising) return '吉';
  return state === '退' ? '小吉' : '平';
}

export function jiNian(star, period) {
  if (star === 5) return period === 5 ? '平' : '大凶';
  if (star === period) return '大吉';
  return STAR_SAY[star].ben;
}

export function yunOfYear(y) {
  return Math.floor(mod(y - YUN_EPOCH, 180) / 20) + 1;
}

export function yunSpan(period, near = 2024) {
  const cycle = Math.floor((near - YUN_EPOCH) / 180);
  const from = YUN_EPOCH + 180 * cycle + 20 * (period - 1);
  return { from, to: from + 19 };
}

export function yuanOf(period) {
  if (period <= 3) return '上元';
  if (period <= 6) return '中元';
  return '下元';
}

// Years turn at 立春, not on 1 January.
export function fengshuiYear(ms, year) {
  return ms >= lichunOf(year) ? year : year - 1;
}

export function yearStar(y) {
  return mod(11 - mod(y, 9), 9) || 9;
}

export function fly(centre, forward = true) {
  const out = {};
  FLY.forEach((palace, k) => {
    out[palace] = palaceStep(centre, forward ? k : -k);
  });
  return out;
}

// The entering star's home palace (5 borrows the period's palace), and in it
// the mountain of the same yuan: its polarity sets the direction.
function forwardOf(star, period, yuan) {
  const home = star === 5 ? period : star;
  const mountain = SHAN.find((s) => s.gong === home && s.yuan === yuan);
  return mountain ? mountain.yang : true;
}

function juOf(gongs, period, zuoGong, xiangGong) {
  const shanToZuo = gongs[zuoGong].shan === period;
  const xiangToXiang = gongs[xiangGong].xiang === period;
  const shanToXiang = gongs[xiangGong].shan === period;
  const xiangToZuo = gongs[zuoGong].xiang === period;
  if (shanToZuo && xiangToXiang) return '旺山旺向';
  if (shanToXiang && xiangToZuo) return '上山下水';
  if (shanToZuo && xiangToZuo) return '双星到坐';
  if (shanToXiang && xiangToXiang) return '双星到向';
  return null;
}

const OUTER = [1, 2, 3, 4, 6, 7, 8, 9];
const ALL = [1, 2, 3, 4, 5, 6, 7, 8, 9];
const LINKED = ['0,1,2', '0,1,8', '0,7,8'];

function marksOf(gongs, shanIn, xiangIn) {
  const marks = [];
  if (shanIn.star === 5) {
    marks.push(
      shanIn.forward
        ? ['山星伏吟', '五黄入中顺飞，九宫山星各归本宫。']
        : ['山星反吟', '五黄入中逆飞，九宫山星各落对宫。'],
    );
  }
  if (xiangIn.star === 5) {
    marks.push(
      xiangIn.forward
        ? ['向星伏吟', '五黄入中顺飞，九宫向星各归本宫。']
        : ['向星反吟', '五黄入中逆飞，九宫向星各落对宫。'],
    );
  }
  const tenIn = (p, q) => OUTER.every((k) => gongs[k][p] + gongs[k][q] === 10);
  if (tenIn('yun', 'shan')) marks.push(['运山合十', '九宫运星与山星俱合十，主旺丁。']);
  if (tenIn('yun', 'xiang')) marks.push(['运向合十', '九宫运星与向星俱合十，主旺财。']);
  if (tenIn('shan', 'xiang')) marks.push(['山向合十', '九宫山星与向星俱合十。']);
  const linked = ALL.every((k) => {
    const { yun, shan, xiang } = gongs[k];
    const offsets = [0, mod(shan - yun, 9), mod(xiang - yun, 9)].sort((p, q) => p - q);
    return LINKED.includes(offsets.join());
  });
  if (linked) marks.push(['连珠三般卦', '九宫之内运、山、向三星皆相连，气通三运。']);
  const parents = ALL.every((k) => {
    const { yun, shan, xiang } = gongs[k];
    const distinct = yun !== shan && yun !== xiang && shan !== xiang;
    return distinct && yun % 3 === shan % 3 && yun % 3 === xiang % 3;
  });
  if (parents) marks.push(['父母三般卦', '九宫之内运、山、向三星皆成一四七、二五八、三六九。']);
  return marks;
}

export function chart(period, zuo) {
  const zs = SHAN[zuo];
  const xs = SHAN[(zuo + 12) % 24];
  const yunStars = fly(period);
  const sStar = yunStars[zs.gong];
  const xStar = yunStars[xs.gong];
  const shanIn = { star: sStar, forward: forwardOf(sStar, period, zs.yuan) };
  const xiangIn = { star: xStar, forward: forwardOf(xStar, period, xs.yuan) };
  const shanStars = fly(shanIn.star, shanIn.forward);
  const xiangStars = fly(xiangIn.star, xiangIn.forward);
  const gongs = {};
  for (const k of ALL) gongs[k] = { gong: k, yun: yunStars[k], shan: shanStars[k], xiang: xiangStars[k] };
  return {
    yun: period,
    zuo: zs,
    xiang: xs,
    gongs,
    shanIn,
    xiangIn,
    ju: juOf(gongs, period, zs.gong, xs.gong),
    marks: marksOf(gongs, shanIn, xiangIn),
  };
}
