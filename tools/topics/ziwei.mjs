// The Zi Wei families: palaces, major stars, transformations.
import { GAN, ZHI } from '../../web/shared/ganzhi.js';
import {
  PALACE_NAMES, MAJOR_STARS, SIHUA, LIFE_MASTER, BODY_MASTER, MONTH_NAMES, majorStars, lifeBody, relatedPalaces,
} from '../../web/ziwei/ziwei.js';
import { BRIGHTNESS } from '../../web/ziwei/data.js';
import { cnNum } from '../../web/zhouyi/view.js';
import {
  a, p, h2, h3, dl, table, note, sideGroup,
} from './template.mjs';
import {
  PALACES, MINGGONG_PLACE, STARS, HUA, huaSources,
} from './texts.mjs';

const TOOL = { name: '紫微斗数', page: 'ziwei.html', href: '../../ziwei.html' };
const NOTICE = '星性、宫义、化义为传统书中通行之说，供参考；庙旺、四化、宫位依本站排盘之法';
const KINDS = ['化禄', '化权', '化科', '化忌'];
const mod12 = (n) => ((n % 12) + 12) % 12;

const palaceName = (i) => (PALACE_NAMES[i].endsWith('宫') ? PALACE_NAMES[i] : `${PALACE_NAMES[i]}宫`);
const starSlug = Object.fromEntries(MAJOR_STARS.map((s, i) => [s, STARS[i][0]]));
const toPalace = (i) => `../gong/${PALACES[i][0]}.html`;
const toStar = (s) => (starSlug[s] ? `../xing/${starSlug[s]}.html` : null);
const toHua = (h) => `../sihua/${HUA[h][0]}.html`;
const starLink = (s) => a(toStar(s), s);

function side(on) {
  return [
    sideGroup('十四主星', MAJOR_STARS.map((s) => ({ href: toStar(s), text: `${s}星`, on: on === s }))),
    sideGroup('十二宫', PALACE_NAMES.map((_, i) => ({ href: toPalace(i), text: palaceName(i), on: on === palaceName(i) })), 3),
    sideGroup('四化', KINDS.map((h) => ({ href: toHua(h), text: h, on: on === h }))),
  ];
}

function base(folder, slug, tail, item, first) {
  return {
    path: `ziwei/${folder}/${slug}.html`,
    seal: '紫微斗数',
    tool: TOOL,
    crumbItem: item,
    foot: NOTICE,
    title: `${first} · ${tail} · Vesmire`,
  };
}

// ---- Palaces ----

function palace(i) {
  const [slug, alias, items, lead] = PALACES[i];
  const P = palaceName(i);
  const aliases = alias ? alias.split('、') : [];
  const [, four, eight, six] = relatedPalaces(i);
  const order = `<ol class="tp-order">${PALACE_NAMES.map((_, k) => (k === i
    ? `<li class="is-on">${palaceName(k)}</li>`
    : `<li>${a(toPalace(k), palaceName(k))}</li>`)).join('')}</ol>`;
  const position = i === 0
    ? [p('十二宫自命宫起，逆时针依次为：'), order,
      p('命宫一定，其余十一宫随之排定；大限、流年另以所行之宫为命宫，再依同一次序排出一套「运限十二宫」。')]
    : [p(`${P}是自命宫起逆时针数的第${cnNum(i + 1)}宫。十二宫的次序为：`), order];
  const placeTable = (key) => table({
    head: ['生月＼生时', ...ZHI.map((z) => `${z}时`)],
    rows: MONTH_NAMES.map((m, k) => [{ html: m, th: true }, ...ZHI.map((_, t) => ZHI[lifeBody(k + 1, t)[key]])]),
    bright: true,
  });
  const mingOnly = i === 0 ? [
    h2('安命宫、身宫'),
    p(MINGGONG_PLACE),
    h3('命宫速查'),
    placeTable('life'),
    h3('身宫速查'),
    placeTable('body'),
    h2('命主与身主'),
    p('命主随命宫地支而定，身主随生年地支而定，书中多谓命主看先天禀性、身主看后天作为。'),
    table({
      rows: [
        [{ html: '地支', th: true }, ...ZHI],
        [{ html: '命主', th: true }, ...LIFE_MASTER.map(starLink)],
        [{ html: '身主', th: true }, ...BODY_MASTER.map(starLink)],
      ],
      bright: true,
    }),
  ] : [];
  return {
    ...base('gong', slug, '紫微斗数十二宫', P, `${P}看什么：宫义、三方四正与位置`),
    headline: `紫微斗数${P}：宫义、三方四正与位置`,
    description: `紫微斗数十二宫之${P}${aliases.length ? `（又称${aliases.join('、')}）` : ''}：主${items[0]}、${items[1]}。本页列${P}的宫义、在命盘中的位置、三方四正，以及看${P}时的要点。`,
    keywords: [P, `紫微斗数${P}`, `${P}看什么`, `${P}代表什么`, ...aliases, '紫微斗数', '十二宫', '三方四正'],
    h1: `${P} · 紫微斗数十二宫`,
    sub: items.slice(0, 2),
    crumbs: ['十二宫', P],
    article: [
      p(lead, { class: 'tp-lead' }),
      h2(`${P}看什么`),
      `<ul class="tp-ul">${items.map((t) => `<li>${t}</li>`).join('')}</ul>`,
      h2('在命盘中的位置'),
      ...position,
      h2('三方四正'),
      p(`斗数看一宫，不只看本宫，还要合看三方与对宫：${P}的三方为${a(toPalace(eight), palaceName(eight))}、${a(toPalace(four), palaceName(four))}，对宫为${a(toPalace(six), palaceName(six))}。四宫之星合参，力量相互牵动，本宫无主星时，借对宫之星来看。`),
      ...mingOnly,
      h2(`主星入${P}`),
      p(`${P}落在哪一支、坐哪几颗主星，要看命宫所在与紫微所落；十四主星各自的庙旺与同宫组合见各星之页：${MAJOR_STARS.map(starLink).join('、')}。`),
    ],
    side: side(P),
    app: { href: '../../ziwei.html', text: `排一张紫微命盘，看${P}坐什么星 →` },
  };
}

// ---- Major stars ----

// Brightness rows start at 寅; pages show them from 子.
const grade = (S, z) => BRIGHTNESS[S][mod12(z - 2)];

function star(si) {
  const S = MAJOR_STARS[si];
  const [slug, E, D, Q, lead] = STARS[si];
  const hua = [];
  SIHUA.forEach((row, s) => row.forEach((name, k) => { if (name === S) hua.push(`${GAN[s]}年${KINDS[k]}`); }));
  const huaText = hua.length
    ? `${S}星于${hua.join('、')}。生年天干一定，此四化即落在命盘中${S}星所在之宫，终身不移。十干四化全表见${a('../sihua/hualu.html', '四化')}。`
    : `${S}星不入生年四化：十个年干所化的禄权科忌都不落在${S}星上，其吉凶多看同宫与三方四正之星。`;
  const rows = ZHI.map((z, b) => {
    let stars = null;
    for (let w = 0; w < 12 && !stars; w++) {
      const all = majorStars(w);
      if (all.find((x) => x.name === S).branch === b) stars = all;
    }
    const co = stars.filter((x) => x.branch === b && x.name !== S).map((x) => starLink(x.name));
    const opp = stars.filter((x) => x.branch === mod12(b + 6)).map((x) => starLink(x.name));
    return [{ html: `${S}星在${z}`, th: true }, grade(S, b), co.join('、') || '独坐', opp.join('、') || '空宫'];
  });
  return {
    ...base('xing', slug, '紫微斗数十四主星', `${S}星`, `${S}星坐命：五行化气、庙旺与十二宫同宫`),
    headline: `紫微斗数${S}星：五行化气、庙旺与十二宫同宫`,
    description: `紫微斗数十四主星之${S}星：${D}，五行属${E}，化气为${Q}。本页列${S}星的星性、生年四化、十二宫庙旺利陷，以及落在子至亥各宫时同宫、对宫的主星组合。`,
    keywords: [`${S}星`, `${S}星坐命`, `${S}坐命`, `${S}星在命宫`, `${S}星庙旺`, `${S}化${Q}`, '紫微斗数', '十四主星', '紫微斗数主星'],
    h1: `${S}星 · ${D}`,
    sub: [`五行${E}`, `化气为${Q}`, '紫微斗数十四主星'],
    crumbs: ['十四主星', `${S}星`],
    article: [
      p(lead, { class: 'tp-lead' }),
      h2('星性'),
      dl([['五行', E], ['斗分', D], ['化气', Q]]),
      h2('生年四化'),
      p(huaText),
      h2('十二宫庙旺利陷'),
      p('由强到弱分庙、旺、得、利、平、不、陷七等；同一颗星落在不同宫位，力量大不相同。'),
      table({ rows: [[{ html: '宫', th: true }, ...ZHI], [{ html: '庙旺', th: true }, ...ZHI.map((_, b) => grade(S, b))]], bright: true }),
      h2('落在十二宫时的同宫与对宫'),
      p(`十四主星的位置全由紫微一星决定，故${S}星落在哪一宫，与它同宫、隔宫相对的主星也就随之确定。对宫为空宫时，斗数借对宫之星来看。`),
      table({ head: ['所在', '庙旺', '同宫主星', '对宫主星'], rows }),
    ],
    side: side(S),
    app: { href: '../../ziwei.html', text: `排一张紫微命盘，看${S}星落在哪一宫 →` },
  };
}

// ---- Transformations ----

function sihua(k) {
  const H = KINDS[k];
  const [slug, M, lead] = HUA[H];
  const list = GAN.map((g, s) => `${g}年${SIHUA[s][k]}${H}`);
  const met = [...new Set(SIHUA.map((row) => row[k]))];
  const outside = met.filter((s) => !MAJOR_STARS.includes(s));
  const rows = GAN.map((g, s) => [{ html: g, th: true }, ...SIHUA[s].map((name, c) => (c === k ? { html: starLink(name), on: true } : starLink(name)))]);
  return {
    ...base('sihua', slug, '紫微斗数四化', H, `${H}：十干${H}表与化义`),
    headline: `紫微斗数${H}：十干${H}表与化义`,
    description: `紫微斗数四化之${H}：主${M}。十干${H}：${list.join('、')}。本页列${H}的化义、十干四化表，以及生年四化、宫干飞化、自化与运限四化的看法。`,
    keywords: [H, `紫微斗数${H}`, `${H}是什么意思`, `十干${H}`, '四化', '十干四化表', '生年四化', '宫干飞化', '紫微斗数'],
    h1: `${H} · 紫微斗数四化`,
    sub: [`主${M}`, '十干四化表'],
    crumbs: ['四化', H],
    article: [
      p(lead, { class: 'tp-lead' }),
      h2(`十干${H}`),
      p(`${GAN.map((g, s) => `${g}年${starLink(SIHUA[s][k])}${H}`).join('、')}。`),
      p(`会${H}的星有：${met.map(starLink).join('、')}；其中${outside.length ? `${outside.join('、')}不属十四主星，是辅星` : '无不属十四主星'}。`),
      h2('十干四化表'),
      p(`甲干起，每干化出禄、权、科、忌四星。本页所讲的${H}一列朱书。`),
      table({ head: ['年干', ...KINDS.map((h, c) => (c === k ? { html: h, on: true } : h))], rows }),
      note('四化以戊、庚、壬三干异说最多：戊干化科有作太阳者，庚干的化科、化忌诸家所取不一，壬干化科有作天府者。本站取上表，排盘页同用此表。'),
      h2('四化从哪里来'),
      ...huaSources(H, H[1]).map(([term, text]) => p(`<b>${term}</b>：${text}`)),
    ],
    side: side(H),
    app: { href: '../../ziwei.html', text: `排一张紫微命盘，看${H}落在哪一宫 →` },
  };
}

export function ziweiPages() {
  return [
    ...PALACE_NAMES.map((_, i) => palace(i)),
    ...MAJOR_STARS.map((_, i) => star(i)),
    ...KINDS.map((_, k) => sihua(k)),
  ];
}
