// The flying-star AI tool `xuankong_feixing`: its declaration and its run,
// built from the link reader and the page's own views. No page loads this
// module; the service that hosts the tools collects `TOOLS`.

import { clockOfInstant } from '../shared/calendar.js';
import {
  GONG, LAYOUT, YUAN, NUM, STAR, STAR_SAY, JU,
  starState, jiNian, yunOfYear, yunSpan, yuanOf, yearStar, fly, chart, fengshuiYear,
} from './xuankong.js';
import { normalizeInput, linkQuery } from './link.js';
import { layersOf, panHtml, LAYER, LENS_DEFAULT, LEGEND } from './view.js';

/** Time chart: {nian, yun}; house chart: the house chart with `nian` (null without a year). */
export function chartOf(input) {
  if (input.mode === 'shi') return { nian: fly(yearStar(input.year)), yun: yunOfYear(input.year) };
  const nian = input.year === null ? null : fly(yearStar(input.year));
  return { ...chart(input.yun, input.zuo), nian };
}

/** The embedded board of a normalised input; without a year, the present one on the host's clock. */
export function viewOf(input, nowMs = Date.now()) {
  const year = input.year ?? fengshuiYear(nowMs, clockOfInstant(nowMs).getUTCFullYear());
  const layers = layersOf(input.mode, year, input);
  const shown = input.mode === 'zhai' && input.year === null
    ? LENS_DEFAULT.zhai
    : LAYER[input.mode].map((l) => l.key);
  const off = LAYER[input.mode].filter((l) => !shown.includes(l.key)).map((l) => ` off-${l.key}`).join('');
  return `<section class="pan"><div class="pan__grid is-${input.mode}${off}">${panHtml(input.mode, layers)}</div>` +
    `<p class="pan__legend">${LEGEND[input.mode]}</p></section>`;
}

const gongName = (k) => `${GONG[k].gua}（${GONG[k].dir}）`;
const yunName = (n) => `${yuanOf(n)}${NUM[n]}运`;
const way = (forward) => (forward ? '顺' : '逆');

function runShi(input) {
  const { year } = input;
  const c = chartOf(input);
  const yun = yunName(c.yun);
  const ruZhong = `${STAR[yearStar(year)].name}入中`;
  const gongs = LAYOUT.map((k) => {
    const s = c.nian[k];
    const say = STAR_SAY[s];
    return {
      gong: gongName(k),
      nian: STAR[s].name,
      ji: jiNian(s, c.yun),
      state: starState(s, c.yun),
      key: say.key,
      say: say.say,
      yi: say.yi,
    };
  });
  const summary = [
    `${year} 年（立春换年）：${yun}，${ruZhong}`,
    ...gongs.map((g) => `${g.gong}：${g.nian}，${g.ji}，${g.key} —— ${g.say}`),
  ];
  return { data: { year, yun, ruZhong, gongs }, summary };
}

function runZhai(input) {
  const c = chartOf(input);
  const { year, build } = input;
  const span = yunSpan(c.yun, build ?? year ?? 2024);
  const data = {
    zhai: `${c.zuo.name}山${c.xiang.name}向（坐${GONG[c.zuo.gong].gua}${YUAN[c.zuo.yuan]}，${c.zuo.deg}°）`,
    yun: `${yunName(c.yun)}（${span.from}–${span.to}）`,
  };
  if (build !== null) data.build = build;
  data.shanIn = `山星${NUM[c.shanIn.star]}入中${way(c.shanIn.forward)}飞`;
  data.xiangIn = `向星${NUM[c.xiangIn.star]}入中${way(c.xiangIn.forward)}飞`;
  if (c.ju) data.ju = `${c.ju}：${JU[c.ju]}`;
  data.ge = c.marks.map(([name, text]) => `${name}：${text}`);
  const now = year === null ? null : yunOfYear(year);
  const full = (s) => `${STAR[s].name}${STAR[s].alias}（${STAR[s].wx}，${starState(s, c.yun)}）`;
  data.gongs = LAYOUT.map((k) => {
    const g = c.gongs[k];
    const row = { gong: gongName(k), yun: NUM[g.yun], shan: full(g.shan), xiang: full(g.xiang) };
    if (c.nian) {
      const n = c.nian[k];
      row.nian = `${STAR[n].name}（${jiNian(n, now)}，${STAR_SAY[n].key}）`;
    }
    return row;
  });
  if (year !== null) {
    data.year = year;
    data.yearStar = `${STAR[yearStar(year)].name}入中`;
  }
  data.note = '沈氏玄空下卦；替卦未收，兼线过三度者只作参看';
  const summary = [
    `${data.zhai}，${data.yun}；${data.shanIn}，${data.xiangIn}`,
    data.ju ?? '不成四大格局',
    ...data.ge,
    ...data.gongs.map((g) => `${g.gong}：运${g.yun}　山${g.shan}　向${g.xiang}${g.nian ? `　流年${g.nian}` : ''}`),
    ...(year !== null ? [`${year} 年${data.yearStar}`] : []),
    data.note,
  ];
  return { data, summary };
}

// The chart kind as normalizeInput derives it, for the filling of the year.
const kindOf = (args) => args?.mode ?? (args && Object.hasOwn(args, 'zuo') ? 'zhai' : 'shi');

export const TOOLS = [
  {
    name: 'xuankong_feixing',
    title: '玄空飞星排盘',
    description: [
      '玄空飞星（风水飞星盘、沈氏玄空、九宫飞星、Flying Stars Feng Shui / Xuan Kong）。',
      '用于「看房子、办公室的风水」「某坐向（如坐子向午）的飞星盘」「八运、九运宅」「旺山旺向还是上山下水」「今年流年飞星、九宫各方位吉凶、五黄二黑在哪」之类问题。',
      '玄空飞星（沈氏玄空，下卦）：宅盘（mode=zhai）按宅运与坐山排运盘、山星、向星，判旺山旺向、上山下水、双星到坐到向、伏吟反吟、合十、三般卦，可叠流年紫白；',
      '时盘（mode=shi）给某年流年九星飞布与各星吉凶。',
      '宅运给 yun（1–9，现存住宅多为八运 2004–2023、九运 2024–2043）或建成之年 build；坐山给山名（「子」「子山午向」）或坐方罗盘度数。',
      '替卦（兼向起星）未收：坐向兼线过三度者只可作下卦参看。',
      '时盘不给 year 即按 tz 取用户所在地此刻所在之年（立春换年）；tz 未给时按北京时间，宅盘未给 year 不叠流年。',
    ].join(''),
    inputSchema: {
      type: 'object',
      properties: {
        mode: {
          type: 'string',
          enum: ['zhai', 'shi'],
          description: 'zhai 宅盘（须 zuo 与 yun/build）；shi 流年时盘（year 可省取今年）。不给则有 zuo 即宅盘',
        },
        zuo: {
          type: ['string', 'number'],
          description: '坐山：二十四山名（「子」「坐子」「子山午向」）、八方说法（「坐北朝南」「大门朝东」，取该方正中一山）或坐方罗盘度数（北 0°、顺时针）',
        },
        yun: { type: 'integer', minimum: 1, maximum: 9, description: '宅运 1–9' },
        build: { type: 'integer', description: '建成（入住）之年，由此定宅运；与 yun 二选一' },
        year: { type: 'integer', description: '流年（公历年，以立春换年）；宅盘可选，时盘不给即取用户所在地此刻所在之年' },
        tz: {
          type: ['integer', 'string'],
          description: '用户所在地时区，相对 UTC 的分钟数（东为正），如北京 480；也可写 +08:00。默认 480；只在时盘不给 year、取今年时用',
        },
        lang: {
          type: 'string',
          enum: ['hans', 'hant'],
          description: '简体 hans（默认）或繁体 hant：用户用繁体字时取 hant，文字结果、盘面与深链页面皆出繁体',
        },
      },
      additionalProperties: false,
    },
    now: { key: 'year', kind: 'year', when: (args) => kindOf(args) === 'shi' },
    run(args) {
      const input = normalizeInput(args ?? {});
      const { data, summary } = input.mode === 'shi' ? runShi(input) : runZhai(input);
      return {
        data,
        summary: summary.join('\n'),
        html: viewOf(input),
        link: { art: 'xuankong', query: linkQuery(input) },
      };
    },
  },
];
