// The one directory of the tools. Pages never import another tool's code;
// moving between tools goes through this list.
import { toSimplified } from './language.js';

const art = (id, name, note, aliases) => Object.freeze({ id, name, note, aliases, href: `${id}.html` });

export const ARTS = Object.freeze([
  art('meihua', '梅花易数', '观物取象 · 体用生克', '梅花 梅花易數 meihua meihuayishu mhys 起卦'),
  art('liuyao', '六爻纳甲', '八宫纳甲 · 世应动变', '六爻 六爻納甲 纳甲 六亲 六神 世应 铜钱 摇卦 liuyao ly nj'),
  art('bazi', '四柱八字', '刑冲速查 · 定字寻时', '八字 四柱 bazi sizhu szbz 生辰 命理'),
  art('ziwei', '紫微斗数', '十二宫垣 · 生年四化', '紫微 紫薇 紫微斗數 ziwei ziweidoushu zwds 星盘'),
  art('xuankong', '玄空飞星', '三元九运 · 山向飞星', '玄空 飞星 玄空飛星 xuankong xuankongfeixing xkfx 风水 風水'),
  art('qimen', '奇门遁甲', '时家转盘 · 拆补定局', '奇门 奇門遁甲 qimen qimendunjia qmdj 九宫'),
  art('liuren', '大六壬', '月将加时 · 四课三传', '六壬 大六壬 六壬神课 六壬神課 liuren daliuren dlr 九宗门 四课 三传 月将'),
  art('ganzhili', '干支历法', '农历节气 · 干支纪日', '干支 历法 干支曆法 ganzhi ganzhili gzlf 日历 月历 农历 節氣 节气'),
  art('zhouyi', '周易速查', '六十四卦 · 白话对照', '周易 易经 易經 zhouyi yijing zysc 六十四卦 卦辞'),
  art('zhiyingbi', '掷硬币', '五朝古钱 · 一掷字背', '掷硬币 擲硬幣 硬币 抛硬币 掷钱 古钱 古錢 字背 正反 coin zhiyingbi zyb 半两 半兩 五铢 五銖 开元通宝 開元通寶 宋元通宝 永乐通宝 永樂通寶'),
]);

// Tone marks, full-width letters and Traditional characters all fold to the
// plain Simplified lower-case form.
function fold(text) {
  return toSimplified(String(text)).normalize('NFKD').replace(/\p{M}/gu, '').toLowerCase().replace(/\s+/g, '');
}

const HAY = ARTS.map((a) => fold(`${a.name} ${a.note} ${a.aliases}`));

export function searchArts(query) {
  const terms = String(query ?? '').split(/\s+/).map(fold).filter(Boolean);
  return ARTS.filter((a, i) => terms.every((t) => HAY[i].includes(t)));
}
