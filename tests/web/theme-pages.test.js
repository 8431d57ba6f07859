// Every root page that exists keeps the common head (the classic theme script
// before any style sheet, modules and sheets in their order, no inline script)
// and its own title, structured-data name and crown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';

const WEB = new URL('../../web/', import.meta.url);

const TOOLS = {
  'bazi.html': ['四柱八字在线排盘 · 大运流年与刑冲速查 · Vesmire', '四柱八字排盘', '四柱八字', '四柱八字', '刑冲速查 · 十二节换月 · 定字寻时', [['本盘', 'crownBazi'], ['节令', 'crownJie']]],
  'ziwei.html': ['紫微斗数在线排盘 · 四化飞星与大限流年 · Vesmire', '紫微斗数排盘', '紫微斗数', '紫微斗数', '十二宫垣 · 星曜庙旺 · 生年四化 · 大限流年', []],
  'qimen.html': ['奇门遁甲在线排盘 · 起局与择时 · Vesmire', '奇门遁甲排盘', '奇门遁甲', '奇门遁甲', '时日月年四家 · 转盘飞盘 · 拆补置闰 · 天地人神四盘', [['此局', 'crownJu'], ['时柱', 'crownShi']]],
  'liuren.html': ['大六壬在线排盘 · 四课三传与十二天将 · Vesmire', '大六壬排盘', '大六壬课', '大六壬', '月将加时 · 四课三传 · 九宗门', [['日辰', 'crownDay'], ['月将', 'crownMonth'], ['课体', 'crownType']]],
  'xuankong.html': ['玄空飞星排盘 · 九运宅盘与流年飞星 · Vesmire', '玄空飞星排盘', '玄空飞星', '玄空飞星', '三元九运 · 二十四山 · 山向飞星 · 流年紫白', [['当运', 'crownYun'], ['流年', 'crownYear']]],
  'meihua.html': ['梅花易数在线起卦 · 时间起卦与体用生克 · Vesmire', '梅花易数起卦', '梅花易數', '梅花易数', '观物取象 · 年月日时 · 体用生克', [['今日', 'nowDate'], ['时辰', 'nowShi'], ['干支', 'nowGz']]],
  'liuyao.html': ['六爻在线排盘 · 纳甲装卦与世应六亲 · Vesmire', '六爻排盘', '六爻纳甲', '六爻纳甲', '八宫纳甲 · 世应动变 · 六亲六神', [['月建', 'crownMonth'], ['日辰', 'crownDay'], ['旬空', 'crownEmpty']]],
  'zhouyi.html': ['周易六十四卦速查 · 原文与白话对照 · Vesmire', '周易速查', '周易速查', '周易速查', '六十四卦 · 卦辞爻辞 · 彖传象传 · 白话对照', []],
  'ganzhili.html': ['干支历法万年历 · 农历与节气查询 · Vesmire', '干支历法万年历', '干支纪历', '干支历法', '农历 · 节气 · 干支纪日 · 建除', [['今日', 'crownToday'], ['节令', 'crownTerm']]],
  'zhiyingbi.html': ['在线掷硬币 · 古钱正反面随机 · Vesmire', '在线掷硬币', '古钱一掷', '掷硬币', '半两 · 五铢 · 开元 · 宋元 · 永乐', []],
};
const SITE = {
  'shuoming.html': ['使用说明与隐私 · Vesmire', null, '说明', '使用说明与隐私', '本站是什么 · 资料存在哪里 · 使用条款', []],
  'xiazai.html': ['App 下载 · 安卓、Mac 与 Windows · Vesmire', null, '下载', '下载 App', '安卓 · Mac · Windows', []],
};
const MODULES = ['shared/language-ui.js', 'shared/guide-ui.js', 'shared/dark-notice.js', 'shared/offline.js'];

const present = ['index.html', ...Object.keys(TOOLS), ...Object.keys(SITE)].filter((f) => existsSync(new URL(f, WEB)));

const attr = (tag, name) => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1] ?? null;
const hasAttr = (tag, name) => new RegExp(`\\s${name}(?=[\\s=>/])`).test(tag);
const text = (html) => html.replace(/<[^>]*>/g, '').trim();

function headOf(html) {
  const head = /<head>([\s\S]*?)<\/head>/.exec(html);
  assert.ok(head, 'no head');
  return [...head[1].matchAll(/<(script|link|meta|title)\b[^>]*>/g)].map((m) => ({ name: m[1], tag: m[0] }));
}

test('there is a root page to check', () => {
  assert.ok(present.includes('index.html'));
});

for (const file of present) {
  const html = readFileSync(new URL(file, WEB), 'utf8');

  test(`${file}: common head in order, no inline script`, () => {
    assert.match(html, /^<!doctype html>\s*<html lang="zh-Hans">/i);
    const tags = headOf(html);
    assert.match(tags[0].tag, /^<meta charset="utf-8">$/);
    const scripts = tags.filter((t) => t.name === 'script');
    for (const s of scripts) {
      assert.ok(attr(s.tag, 'src') || attr(s.tag, 'type') === 'application/ld+json', `inline script ${s.tag}`);
    }
    assert.doesNotMatch(html, /<[a-z][^>]*\son[a-z]+\s*=/i, 'inline event handler');
    assert.doesNotMatch(html, /javascript:/i);

    const theme = tags.findIndex((t) => t.name === 'script' && attr(t.tag, 'src') === 'shared/theme.js');
    assert.ok(theme >= 0, 'no theme script');
    assert.ok(!hasAttr(tags[theme].tag, 'defer') && !hasAttr(tags[theme].tag, 'async') && !attr(tags[theme].tag, 'type'));
    const sheets = tags.map((t, i) => [t, i]).filter(([t]) => t.name === 'link' && attr(t.tag, 'rel') === 'stylesheet');
    assert.ok(sheets.length >= 2 && sheets.every(([, i]) => i > theme), 'a style sheet before the theme script');
    assert.deepEqual(sheets.slice(0, 2).map(([t]) => attr(t.tag, 'href')), ['shared/tokens.css', 'shared/chrome.css']);

    const modules = tags.map((t, i) => [t, i]).filter(([t]) => t.name === 'script' && attr(t.tag, 'type') === 'module');
    assert.ok(modules.every(([, i]) => i > theme && i < sheets[0][1]), 'modules between the theme script and the sheets');
    const order = modules.map(([t]) => attr(t.tag, 'src'));
    const expected = [...MODULES, file === 'xiazai.html' ? 'xiazai/android.js' : 'shared/account-ui.js'];
    // Every page loads all of them, in this order; the help page has no account client.
    assert.deepEqual(order, file === 'shuoming.html' ? MODULES : expected, `module order ${order}`);
    if (file === 'shuoming.html' || file === 'xiazai.html') {
      // The help and download pages carry no global search.
      assert.ok(!html.includes('global-search'), 'global search on the help or download page');
    } else {
      assert.ok(sheets.some(([t]) => attr(t.tag, 'href') === 'shared/global-search.css'), 'no global-search sheet');
      assert.match(html, /<script type="module" src="shared\/global-search\.js"><\/script>\s*<\/body>/, 'global search last in the body');
    }

    const themeColor = tags.find((t) => t.name === 'meta' && attr(t.tag, 'name') === 'theme-color');
    if (file === 'meihua.html') assert.equal(themeColor, undefined);
    else assert.equal(attr(themeColor?.tag ?? '', 'content'), '#FFF5E4');
    for (const [name, content] of [['darkreader-lock', null], ['color-scheme', 'only light']]) {
      const meta = tags.find((t) => t.name === 'meta' && attr(t.tag, 'name') === name);
      assert.ok(meta, name);
      assert.equal(attr(meta.tag, 'content'), content, name);
    }
  });

  const row = TOOLS[file] ?? SITE[file];
  test(`${file}: title, structured data and crown`, () => {
    const title = /<title>([^<]*)<\/title>/.exec(html)?.[1];
    assert.equal(title, row ? row[0] : 'Vesmire · 在线排盘与周易速查');
    const ld = [...html.matchAll(/<script type="application\/ld\+json">([\s\S]*?)<\/script>/g)].map((m) => JSON.parse(m[1]));
    if (file === 'shuoming.html') assert.equal(ld.length, 0);
    else assert.equal(ld.length, 1);
    if (file === 'index.html') {
      assert.equal(ld[0]['@type'], 'WebSite');
      assert.equal(ld[0].name, 'Vesmire');
      assert.deepEqual(ld[0].alternateName, ['vesmire', 'Vesmire排盘']);
      assert.deepEqual(ld[0].inLanguage, ['zh-Hans', 'zh-Hant']);
      return;
    }
    if (TOOLS[file]) {
      assert.equal(ld[0]['@type'], 'WebApplication');
      assert.equal(ld[0].name, row[1]);
      assert.equal(ld[0].applicationCategory, 'LifestyleApplication');
    }
    const [, , seal, h1, sub, now] = row;
    const crown = /<header class="crown">([\s\S]*?)<\/header>/.exec(html)?.[1];
    assert.ok(crown, 'no crown');
    const id = /<div class="crown__id">([\s\S]*?)<div class="crown__extra"/.exec(crown)?.[1] ?? crown;
    const back = /^<a ([^>]*)>\s*<svg ([^>]*)>\s*<path ([^>]*)>/.exec(id);
    assert.ok(back, 'the crown starts with the back arrow');
    const cls = (tag) => (attr(` ${tag}`, 'class') ?? '').split(/\s+/);
    assert.ok(cls(back[1]).includes('crown__back'));
    assert.deepEqual(['href', 'tabindex', 'aria-hidden'].map((a) => attr(` ${back[1]}`, a)), ['./', '-1', 'true']);
    assert.equal(attr(` ${back[2]}`, 'viewBox'), '0 0 14 24');
    assert.equal(attr(` ${back[3]}`, 'd'), 'M12 2 2 12l10 10');
    const sealTag = /<\/a><a ([^>]*)>([\s\S]*?)<\/a>/.exec(id);
    assert.ok(sealTag, 'the seal must follow the arrow with no white space');
    assert.ok(['seal', 'seal--home'].every((c) => cls(sealTag[1]).includes(c)));
    assert.deepEqual(['href', 'aria-label', 'title'].map((a) => attr(` ${sealTag[1]}`, a)),
      ['./', '返回Vesmire首页', '返回Vesmire首页']);
    // A glyph written in Traditional on purpose carries translate="no".
    assert.equal([...sealTag[2].matchAll(/<i(?:\s[^>]*)?>([^<]*)<\/i>/g)].map((m) => m[1]).join(''), seal);
    assert.equal(text(/<h1[^>]*>([\s\S]*?)<\/h1>/.exec(id)?.[1] ?? ''), h1);
    assert.equal(text(/<p(?:\s[^>]*)?>([\s\S]*?)<\/p>/.exec(id)?.[1] ?? ''), sub);
    const pairs = [...crown.matchAll(/<dt>([^<]*)<\/dt>\s*<dd[^>]*\sid="([^"]+)"[^>]*>([^<]*)<\/dd>/g)];
    assert.deepEqual(pairs.map((m) => [m[1], m[2]]), now);
    for (const m of pairs) assert.equal(m[3], '—');
  });
}
