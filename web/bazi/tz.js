// Zone offsets as written and read aloud, and the fixed offsets a user picks
// by place. No daylight saving and no zone names: a birth under summer time
// takes the offset then in force.

const pad2 = (v) => String(v).padStart(2, '0');

/**
 * An offset in minutes east, bare: "+08:00", "-03:30"; zero reads "±00:00" so
 * it cannot pass for "+0". (chart-link.js's tzLabel is the link's form,
 * "UTC+08:00" with zero "UTC+00:00".)
 */
export function tzLabel(min) {
  const sign = min > 0 ? '+' : min < 0 ? '-' : '±';
  const a = Math.abs(min);
  return `${sign}${pad2(Math.floor(a / 60))}:${pad2(a % 60)}`;
}

/** "UTC+08:00": the form used wherever an offset is shown or read aloud. */
export function tzSay(min) {
  return `UTC${tzLabel(min)}`;
}

const zone = (min, where) => Object.freeze({ min, where });

// Half- and three-quarter-hour zones stay: rounding them to a neighbour moves
// the instant enough to change a pillar near a jie.
export const TZ_ZONES = Object.freeze([
  zone(-720, '国际日期变更线西'),
  zone(-660, '中途岛 · 帕果帕果'),
  zone(-600, '夏威夷 · 檀香山'),
  zone(-570, '马克萨斯群岛'),
  zone(-540, '阿拉斯加 · 安克雷奇'),
  zone(-480, '太平洋时间 · 洛杉矶 · 温哥华'),
  zone(-420, '山地时间 · 丹佛 · 凤凰城'),
  zone(-360, '中部时间 · 芝加哥 · 墨西哥城'),
  zone(-300, '东部时间 · 纽约 · 多伦多 · 波哥大'),
  zone(-240, '大西洋时间 · 圣地亚哥 · 加拉加斯'),
  zone(-210, '纽芬兰 · 圣约翰斯'),
  zone(-180, '圣保罗 · 布宜诺斯艾利斯 · 蒙得维的亚'),
  zone(-120, '中大西洋 · 南乔治亚'),
  zone(-60, '亚速尔群岛 · 佛得角'),
  zone(0, '格林尼治 · 伦敦 · 都柏林 · 里斯本'),
  zone(60, '中欧 · 柏林 · 巴黎 · 罗马 · 马德里'),
  zone(120, '东欧 · 雅典 · 开罗 · 约翰内斯堡'),
  zone(180, '莫斯科 · 伊斯坦布尔 · 利雅得 · 内罗毕'),
  zone(210, '德黑兰'),
  zone(240, '迪拜 · 巴库 · 第比利斯'),
  zone(270, '喀布尔'),
  zone(300, '卡拉奇 · 塔什干 · 叶卡捷琳堡'),
  zone(330, '新德里 · 孟买 · 加尔各答 · 科伦坡'),
  zone(345, '加德满都'),
  zone(360, '达卡 · 阿拉木图 · 鄂木斯克'),
  zone(390, '仰光'),
  zone(420, '曼谷 · 河内 · 雅加达 · 克拉斯诺亚尔斯克'),
  zone(480, '北京 · 上海 · 香港 · 台北 · 新加坡 · 珀斯'),
  zone(525, '尤克拉'),
  zone(540, '东京 · 首尔 · 平壤 · 雅库茨克'),
  zone(570, '阿德莱德 · 达尔文'),
  zone(600, '悉尼 · 墨尔本 · 布里斯班 · 关岛'),
  zone(630, '豪勋爵岛'),
  zone(660, '所罗门群岛 · 新喀里多尼亚 · 马加丹'),
  zone(720, '奥克兰 · 惠灵顿 · 斐济 · 堪察加'),
  zone(765, '查塔姆群岛'),
  zone(780, '努库阿洛法 · 萨摩亚 · 圣诞岛'),
  zone(840, '基里巴斯 · 莱恩群岛'),
]);

export const TZ_MIN = TZ_ZONES[0].min;
export const TZ_MAX = TZ_ZONES[TZ_ZONES.length - 1].min;

/** One line of a zone choice, offset first: "(UTC+08:00) 北京 · …". */
export function tzOption(row) {
  return `(${tzSay(row.min)}) ${row.where}`;
}

/** The row with exactly this offset, or null. */
export function zoneOf(min) {
  return TZ_ZONES.find((z) => z.min === min) ?? null;
}
