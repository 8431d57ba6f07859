// The Four-Pillar families: day pillars, ten gods, twelve stages, shensha.
import { GAN, ZHI, GAN_WX, ZHI_WX, GAN_YY, SHENG, KE, jiaziName } from '../../web/shared/ganzhi.js';
import { shishen, pillarsOf } from '../../web/bazi/bazi.js';
import {
  CANG_GAN, CHANGSHENG, GAN_HE, GAN_CHONG, ZHI_HE, ZHI_CHONG, SHENSHA_GAN, SHENSHA_ZHI, SHENSHA_RANK,
  TIAN_DE, YUE_DE, TIAN_SHE, JIN_SHEN, YINCHA, DAY_PILLAR_SHA, SAN_QI, changsheng, nayin, xunkong,
} from '../../web/bazi/data.js';
import {
  a, p, h2, dl, table, note, sideGroup,
} from './template.mjs';
import {
  GAN_PY, ZHI_PY, TEN_GODS, STAGE_GLOSS, STAGE_CHART, SHENSHA, SHENSHA_HOW,
} from './texts.mjs';

const TOOL = { name: '四柱八字', page: 'bazi.html', href: '../../bazi.html' };
const NOTICE = '释义为传统命书中通行之说，供参考；表格依本站排盘之法';
const W = (c) => (GAN.includes(c) ? GAN_WX[GAN.indexOf(c)] : ZHI_WX[ZHI.indexOf(c)]);
const SW = (s) => s + W(s);
const mod = (n, m) => ((n % m) + m) % m;

export const rizhuSlug = (j) => GAN_PY[j % 10] + ZHI_PY[j % 12];
const godSlug = Object.fromEntries(TEN_GODS.map(([n, s]) => [n, s]));
const shaSlug = Object.fromEntries(SHENSHA.map(([n, s]) => [n, s]));

// Links between the pages of this tool, from inside one of its family folders.
const toRizhu = (j) => `../rizhu/${rizhuSlug(j)}.html`;
const toGod = (g) => `../shishen/${godSlug[g]}.html`;
const toStage = (s) => `../changsheng/${GAN_PY[GAN.indexOf(s)]}.html`;
const toSha = (n) => (shaSlug[n] ? `../shensha/${shaSlug[n]}.html` : null);
const jz = (g, z) => {
  for (let j = 0; j < 60; j++) if (GAN[j % 10] === g && ZHI[j % 12] === z) return j;
  return -1;
};

// The side list of the ten gods, stages and shensha, shared by three families.
function bigSide(on) {
  return [
    sideGroup('十神', TEN_GODS.map(([n]) => ({ href: toGod(n), text: n, on: on === n }))),
    sideGroup('十二长生', GAN.map((g) => ({ href: toStage(g), text: SW(g), on: on === g }))),
    sideGroup('神煞', SHENSHA.map(([n]) => ({ href: toSha(n), text: n, on: on === n }))),
  ];
}

function base(folder, slug, tail, item) {
  return {
    path: `bazi/${folder}/${slug}.html`, seal: '四柱八字', tool: TOOL, crumbItem: item, foot: NOTICE, tail,
  };
}
const titled = (pg, first) => ({ ...pg, title: `${first} · ${pg.tail} · Vesmire` });

// ---- Day pillars ----

function rizhu(j) {
  const S = GAN[j % 10];
  const B = ZHI[j % 12];
  const P = S + B;
  const N = nayin(j);
  const T = changsheng(S, B);
  const first = j - (j % 10);
  const X = `甲${ZHI[first % 12]}`;
  const K = xunkong(j % 10, j % 12);
  const ws = W(S);
  const wb = W(B);
  const pg = titled(base('rizhu', rizhuSlug(j), '八字六十甲子日柱', P),
    `${P}日柱：${SW(S)}坐${B}${wb}，纳音${N}，自坐${T}`);

  let rel;
  if (ws === wb) rel = `干支同为${ws}，为比和（专位）。`;
  else if (SHENG[wb] === ws) rel = `${wb}生${ws}，支生干，为坐下得生（义日）。`;
  else if (SHENG[ws] === wb) rel = `${ws}生${wb}，干生支，为日主泄气于坐下（宝日）。`;
  else if (KE[ws] === wb) rel = `${ws}克${wb}，干克支，为日主克坐下（制日）。`;
  else rel = `${wb}克${ws}，支克干，为坐下克日主（伐日）。`;

  const hidden = CANG_GAN[B];
  const labels = ['本气', '中气', '余气'];
  const hiddenText = `${B}中藏${hidden.join('、')}，${hidden.map((h, i) => {
    const god = shishen(GAN.indexOf(S), GAN.indexOf(h));
    return `${labels[i]}${h}${W(h)}为${SW(S)}之${a(toGod(god), god)}`;
  }).join('，')}。`;

  const tenth = jiaziName(first + 9);
  const sha = [
    ...DAY_PILLAR_SHA.filter((r) => r.pillars.includes(P)).map((r) => r.name),
    ...(YINCHA.includes(P) ? ['阴差阳错'] : []),
    ...(JIN_SHEN.includes(P) ? ['金神'] : []),
  ];
  const shaText = sha.length
    ? `${P}日柱逢${sha.map((n) => a(toSha(n), n)).join('、')}。`
    : `${P}日柱不在魁罡、十恶大败、孤鸾、阴差阳错、金神、八专、九丑、六秀、十灵诸表之中。`;

  const he = GAN_HE.find((r) => r.includes(S));
  const S1 = he[0] === S ? he[1] : he[0];
  const zhe = ZHI_HE.find((r) => r[0] === B || r[1] === B);
  const B1 = zhe[0] === B ? zhe[1] : zhe[0];
  const zc = ZHI_CHONG.find((r) => r.includes(B));
  const B2 = zc[0] === B ? zc[1] : zc[0];
  const gc = GAN_CHONG.find((r) => r.includes(S));
  let pairs = `天干${S}${S1}合${he[2]}，地支${B}${B1}合${zhe[2]}，故与${a(toRizhu(jz(S1, B1)), S1 + B1)}为天合地合。`;
  if (gc) {
    const S2 = gc[0] === S ? gc[1] : gc[0];
    pairs += `天干${S}${S2}相冲，地支${B}${B2}相冲，与${a(toRizhu(jz(S2, B2)), S2 + B2)}为天克地冲。`;
  } else {
    pairs += `${S}为土，天干四冲（甲庚、乙辛、丙壬、丁癸）不及戊己，故无天克地冲之柱；地支${B}${B2}相冲。`;
  }

  const near = [];
  for (let d = -5; d <= 5; d++) {
    const k = mod(j + d, 60);
    near.push({ href: toRizhu(k), text: `${jiaziName(k)}日柱`, on: d === 0 });
  }
  const decades = [0, 10, 20, 30, 40, 50].map((f) => ({ href: toRizhu(f), text: `${jiaziName(f)}旬`, on: f === first }));

  return {
    ...pg,
    headline: `${P}日柱：${SW(S)}坐${B}${wb}`,
    description: `${P}日柱，日主${SW(S)}坐${B}${wb}，纳音${N}，自坐${T}，${X}旬空亡${K.join('')}。本页列坐下藏干十神、干支关系、只论日柱的神煞，以及天合地合、天克地冲之柱。`,
    keywords: [`${P}日柱`, `${P}日`, `${P}日生`, `${P}日柱纳音`, `${P}日柱空亡`, `${S}日${B}`, '日柱', '六十甲子日柱'],
    h1: `${P}日柱`,
    sub: [`${SW(S)}坐${B}${wb}`, N, `自坐${T}`],
    crumbs: ['日柱', P],
    article: [
      p(`${P}日柱，日主${SW(S)}（${GAN_YY[j % 10] ? '阳' : '阴'}${ws}），坐${B}${wb}；纳音${N}，自坐${T}，在${X}旬，空亡${K.join('')}。`, { class: 'tp-lead' }),
      dl([['日主', SW(S)], ['坐支', B + wb], ['纳音', N], ['自坐', a(toStage(S), T)], ['空亡', K.join('')]]),
      h2('干支关系'),
      p(`${rel}日柱天干为日主，即命主自身；地支为日主所坐，旧称夫妻宫。`),
      h2('坐下藏干与十神'),
      p(hiddenText),
      h2(`自坐十二长生：${T}`),
      p(`${S}坐${B}为${T}。${STAGE_GLOSS[T]}看${S}在十二支的全部长生位，见${a(toStage(S), `${SW(S)}十二长生`)}。`),
      h2('旬与空亡'),
      p(`${P}在${X}旬，此旬十干配到${tenth}为止，余${K[0]}、${K[1]}两支无干可配，是为${a(toSha('空亡'), '空亡')}。八字以日柱之旬查其余各柱地支。`),
      h2('只论日柱的神煞'),
      p(`${shaText}日柱神煞只看这一柱本身，另须合看年月时与大运流年。`),
      h2('相合、相冲之柱'),
      p(pairs),
    ],
    side: [sideGroup('前后日柱', near), sideGroup('六十甲子', decades)],
    app: { href: '../../bazi.html', text: '排一张八字，看日柱与全局 →' },
  };
}

// ---- Ten gods ----

function tenGod([G, slug, R, alias, kin, lead]) {
  const gi = (dm) => GAN.findIndex((g, i) => shishen(dm, i) === G);
  const pg = titled(base('shishen', slug, '八字十神', G), `${G}是什么意思：十个日干的${G}与十神表`);
  const rest = lead.slice(lead.indexOf('。') + 1);
  const rows = GAN.map((dm, d) => {
    const s = GAN[gi(d)];
    const main = ZHI.filter((z) => CANG_GAN[z][0] === s);
    const other = ZHI.filter((z) => CANG_GAN[z].slice(1).includes(s));
    return [{ html: `${SW(dm)}日`, th: true }, s, main.join('、') || '—', other.join('、') || '—'];
  });
  const grid = GAN.map((dm, d) => [
    { html: dm, th: true },
    ...GAN.map((_, c) => {
      const g = shishen(d, c);
      return g === G ? { html: g, on: true } : a(toGod(g), g);
    }),
  ]);
  return {
    ...pg,
    headline: `八字十神之${G}：含义与十个日干的${G}`,
    description: `八字十神之${G}：${R}。${rest}本页列${G}的含义、六亲旧说、十个日干各以何干何支为${G}，并附十神总表。`,
    keywords: [G, `${G}是什么意思`, `八字${G}`, `${G}格`, '十神', '八字十神', '十神表'],
    h1: `${G} · 八字十神`,
    sub: [R],
    crumbs: ['十神', G],
    article: [
      p(lead, { class: 'tp-lead' }),
      h2(`怎样算是${G}`),
      p(`十神以日柱天干（日主）为「我」，看其余天干与我的五行生克、阴阳同异：${G}是${R}者。地支则看其所藏之干，以本气为主。`),
      dl([['生克', R], ...(alias ? [['别称', alias]] : []), ['六亲旧说', kin]]),
      h2(`十个日干的${G}`),
      p(`下表列每个日干见哪一干为${G}，以及哪些地支以此干为本气、哪些地支在中气余气里藏着此干。`),
      table({ head: ['日主', G, '本气之支', '中余气藏之支'], rows }),
      h2('十神总表'),
      p(`纵看日干、横看所见之干；本页所讲的${G}朱书。`),
      table({ head: ['日干＼见', ...GAN], rows: grid, bright: true }),
    ],
    side: bigSide(G),
    app: { href: '../../bazi.html', text: '排一张八字，看四柱十神 →' },
  };
}

// ---- Twelve stages ----

function stages(si) {
  const S = GAN[si];
  const b = (x) => ZHI.find((z) => changsheng(S, z) === x);
  const order = CHANGSHENG.map((x) => `${x}在${b(x)}`);
  const pg = titled(base('changsheng', GAN_PY[si], '八字十二长生表', SW(S)),
    `${SW(S)}十二长生：长生在${b('长生')}、帝旺在${b('帝旺')}`);
  const dir = GAN_YY[si]
    ? `${S}为阳干，自长生之支起顺行十二支。`
    : `${S}为阴干，本站取「阳顺阴逆」之说，自长生之支起逆行十二支。另有「阴阳同生」一说，阴干与同五行的阳干同一长生，取此说者排法不同。`;
  const all = GAN.map((g, i) => ({
    on: i === si,
    cells: [{ html: i === si ? g : a(toStage(g), g), th: true }, ...ZHI.map((z) => changsheng(g, z))],
  }));
  return {
    ...pg,
    headline: pg.title.split(' · ')[0],
    description: `${SW(S)}十二长生：${order.join('、')}。本页列${S}的十二长生、各阶段含义、在八字盘上的看法，并附十天干十二长生总表。`,
    keywords: [`${SW(S)}十二长生`, `${S}十二长生`, `${SW(S)}长生在哪`, `${S}长生在${b('长生')}`, `${SW(S)}墓库`, '十二长生', '十二长生表', '长生沐浴冠带'],
    h1: `${SW(S)} · 十二长生`,
    sub: [`长生在${b('长生')}`, `帝旺在${b('帝旺')}`, `墓在${b('墓')}`],
    crumbs: ['十二长生', SW(S)],
    article: [
      p(`十二长生以人一生的长成衰老为喻，说天干之气在十二地支中由生到旺、由旺到绝的循环。${SW(S)}${order.slice(0, 5).join('、')}；${order.slice(5).join('、')}。`, { class: 'tp-lead' }),
      h2(`${S}的十二长生`),
      table({ rows: [[{ html: '十二长生', th: true }, ...CHANGSHENG], [{ html: `${S}在`, th: true }, ...CHANGSHENG.map(b)]], bright: true }),
      p(dir),
      p(`${S}的临官即${a(toSha('禄神'), '禄神')}，帝旺即${a(toSha('羊刃'), '羊刃')}，长生即${a(toSha('学堂'), '学堂')}。`),
      h2('十二个阶段'),
      dl(CHANGSHENG.map((x) => [x, STAGE_GLOSS[x]]), 'tp-dl tp-dl--rows'),
      h2('在八字盘上怎么看'),
      p(STAGE_CHART),
      h2('十天干十二长生总表'),
      table({ head: ['天干＼地支', ...ZHI], rows: all, bright: true }),
    ],
    side: bigSide(S),
    app: { href: '../../bazi.html', text: '排一张八字，看日主星运 →' },
  };
}

// ---- Shensha ----

const TONE = { ji: '吉神', xiong: '凶煞', ping: '吉凶看配合' };
const twoRows = (k, keys, N, vals) => table({
  rows: [[{ html: k, th: true }, ...keys], [{ html: N, th: true }, ...vals]], bright: true,
});

function lookup(N) {
  const g = SHENSHA_GAN.find((r) => r.name === N);
  if (g) return [p(`${g.note}。`), twoRows('日干', GAN, N, GAN.map((s) => g.map[s]))];
  const z = SHENSHA_ZHI.find((r) => r.name === N);
  if (z) return [p(`${z.note}。`), twoRows(z.yearOnly ? '年支' : '年支或日支', ZHI, N, ZHI.map((s) => z.map[s]))];
  const sha = DAY_PILLAR_SHA.find((r) => r.name === N);
  switch (N) {
    case '天德贵人':
      return [p('正丁二申宫，三壬四辛同，五亥六甲上，七癸八寅逢，九丙十归乙，子巳丑庚中。'), twoRows('月支', ZHI, N, ZHI.map((s) => TIAN_DE[s]))];
    case '月德贵人':
      return [p('寅午戌月在丙，申子辰月在壬，亥卯未月在甲，巳酉丑月在庚。'), twoRows('月支', ZHI, N, ZHI.map((s) => YUE_DE[s]))];
    case '空亡': {
      const firsts = [0, 10, 20, 30, 40, 50];
      return [twoRows('旬', firsts.map((f) => `${jiaziName(f)}旬`), '空亡', firsts.map((f) => xunkong(0, f % 12).join('')))];
    }
    case '天赦':
      return [twoRows('季', ['春（寅卯辰月）', '夏（巳午未月）', '秋（申酉戌月）', '冬（亥子丑月）'], '日柱', ['寅', '巳', '申', '亥'].map((m) => TIAN_SHE[m]))];
    case '元辰': {
      // Asked of the chart itself: which day branch the engine marks for a year branch and a sex.
      const yuan = (z, sex) => ZHI.find((_, c) => pillarsOf([z, z, c, z], sex)[2].shensha.includes('元辰'));
      return [table({
        rows: [
          [{ html: '年支', th: true }, ...ZHI],
          [{ html: '男命', th: true }, ...ZHI.map((_, z) => yuan(z, 1))],
          [{ html: '女命', th: true }, ...ZHI.map((_, z) => yuan(z, 0))],
        ],
        bright: true,
      })];
    }
    case '阴差阳错':
      return [p(YINCHA.join('、'))];
    case '金神':
      return [p(JIN_SHEN.join('、'))];
    case '三奇贵人':
      return [p(`天上三奇 ${SAN_QI[0]}、地下三奇 ${SAN_QI[1]}、人中三奇 ${SAN_QI[2]}`)];
    default:
      if (sha) return [p(sha.pillars.join('、'))];
      throw new Error(`no lookup for ${N}`);
  }
}

function shensha([N, slug, L, M, lead]) {
  const tone = TONE[SHENSHA_RANK.find(([n]) => n === N)[1]];
  if (tone !== L) throw new Error(`${N}: tone ${L} differs from the engine's ${tone}`);
  // The written way of looking up must say what the engine's rule does.
  const g = SHENSHA_GAN.find((r) => r.name === N);
  const z = SHENSHA_ZHI.find((r) => r.name === N);
  const rule = g ? (g.daygan ? '以日干查四柱地支' : '以日干为主、兼以年干，查四柱地支')
    : z ? (z.yearOnly ? '以年支查四柱地支' : '以年支为主、兼以日支，查四柱地支') : M;
  if (rule !== M) throw new Error(`${N}: way ${M} differs from the engine's rule ${rule}`);
  const pg = titled(base('shensha', slug, '八字神煞', N), `${N}怎么查：查法表与含义`);
  const firstSentence = lead.slice(0, lead.indexOf('。') + 1);
  return {
    ...pg,
    headline: `八字神煞${N}：查法表与含义`,
    description: `八字神煞之${N}（${L}）：${M}。${firstSentence}本页列${N}的查法表与含义。`,
    keywords: [N, `${N}怎么查`, `${N}查法`, `八字${N}`, `${N}是什么意思`, '神煞', '八字神煞', '神煞查法'],
    h1: `${N} · 八字神煞`,
    sub: [L, M.split('，')[0]],
    crumbs: ['神煞', N],
    article: [
      p(lead, { class: 'tp-lead' }),
      dl([['吉凶', L], ['查法', M]]),
      h2(`${N}查法表`),
      ...lookup(N),
      note(`神煞诸家异说最多，本表取本站排盘所用的一说，排盘页标出的${N}与此表一致。`),
      h2('怎么看'),
      p(SHENSHA_HOW),
    ],
    side: bigSide(N),
    app: { href: '../../bazi.html', text: `排一张八字，看有没有${N} →` },
  };
}

export function baziPages() {
  return [
    ...Array.from({ length: 60 }, (_, j) => rizhu(j)),
    ...TEN_GODS.map(tenGod),
    ...GAN.map((_, i) => stages(i)),
    ...SHENSHA.map(shensha),
  ];
}
