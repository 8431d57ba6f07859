// The topic pages: what the generator makes from the engines' tables, and that
// the committed pages under web/ are exactly what it makes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { fileURLToPath } from 'node:url';
import { topicPages, writePages } from '../../tools/topic-pages.mjs';
import { cutDescription } from '../../tools/topics/template.mjs';
import { shortForm } from '../../tools/topics/zhouyi.mjs';

const WEB = new URL('../../web/', import.meta.url);
const pages = topicPages();
const byPath = new Map(pages.map((p) => [p.path, p]));
const html = (path) => {
  const p = byPath.get(path);
  assert.ok(p, `no page ${path}`);
  return p.html;
};
const text = (s) => s.replace(/<[^>]*>/g, '');
const section = (page, heading) => {
  const m = new RegExp(`<h2>${heading}</h2>([\\s\\S]*?)(?=<h2>|</article>)`).exec(html(page));
  assert.ok(m, `${page}: no section ${heading}`);
  return m[1];
};
const sideOf = (page) => /<nav class="(?:tp-side|grel)"[^>]*>([\s\S]*?)<\/nav>/.exec(html(page))[1];
const meta = (page, name) => new RegExp(`<meta (?:name|property)="${name}" content="([^"]*)">`).exec(html(page))?.[1];

test('the committed pages are exactly what the generator makes', () => {
  assert.deepEqual(writePages(pages, WEB, { check: true }), []);
});

test('a second run writes nothing; a page changed by hand is written back', () => {
  const dir = mkdtempSync(join(tmpdir(), 'topic-pages-'));
  try {
    const root = pathToFileURL(`${dir}/`);
    const few = pages.filter((p) => /jiazi|01-qian|1920|lichun/.test(p.path));
    assert.equal(writePages(few, root).length, few.length);
    const file = join(dir, few[0].path);
    const before = statSync(file).mtimeMs;
    assert.deepEqual(writePages(few, root), []);
    assert.equal(statSync(file).mtimeMs, before);
    writeFileSync(file, 'edited');
    assert.deepEqual(writePages(few, root, { check: true }), [few[0].path]);
    assert.equal(readFileSync(file, 'utf8'), 'edited');
    assert.deepEqual(writePages(few, root), [few[0].path]);
    assert.equal(readFileSync(file, 'utf8'), few[0].html);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('every family has its number of pages, each at its own path', () => {
  const counts = {};
  for (const p of pages) {
    const family = p.path.split('/').slice(0, 2).join('/');
    counts[family] = (counts[family] ?? 0) + 1;
  }
  assert.deepEqual(counts, {
    'bazi/rizhu': 60, 'bazi/shishen': 10, 'bazi/changsheng': 10, 'bazi/shensha': 28,
    'ziwei/gong': 12, 'ziwei/xing': 14, 'ziwei/sihua': 4,
    'zhouyi/gua': 64, 'zhouyi/yao': 386, 'ganzhili/nian': 141, 'ganzhili/jieqi': 24,
  });
  assert.equal(byPath.size, 753);
  for (const path of ['bazi/rizhu/jiazi.html', 'bazi/rizhu/guihai.html', 'bazi/shishen/shishen.html',
    'zhouyi/gua/10-lv.html', 'zhouyi/gua/56-lv.html', 'zhouyi/yao/10-lv-chujiu.html', 'zhouyi/yao/56-lv-shangjiu.html',
    'zhouyi/yao/44-gou-jiusan.html', 'zhouyi/yao/01-qian-yongjiu.html', 'zhouyi/yao/02-kun-yongliu.html',
    'ganzhili/nian/1920.html', 'ganzhili/nian/2060.html', 'ganzhili/jieqi/shuangjiang.html']) {
    assert.ok(byPath.has(path), path);
  }
});

test('every page: head in order, no inline script, data that agrees with the title', () => {
  for (const { path, html: h, page } of pages) {
    const headTags = [.../<head>([\s\S]*?)<\/head>/.exec(h)[1].matchAll(/<(meta|link|title|script)\b[^>]*>/g)].map((m) => m[0]);
    assert.equal(headTags[0], '<meta charset="utf-8">', path);
    const scripts = headTags.filter((t) => t.startsWith('<script'));
    assert.deepEqual(scripts, [
      '<script type="application/ld+json">',
      '<script src="../../shared/theme.js">',
      '<script type="module" src="../../shared/language-ui.js">',
      '<script type="module" src="../../shared/dark-notice.js">',
      '<script type="module" src="../../shared/offline.js">',
    ], path);
    const sheets = headTags.filter((t) => t.includes('rel="stylesheet"')).map((t) => /href="([^"]*)"/.exec(t)[1]);
    const own = path.startsWith('zhouyi/gua/') ? '../gua.css' : '../../shared/topic.css';
    assert.deepEqual(sheets, ['../../shared/tokens.css', '../../shared/chrome.css', own], path);
    assert.doesNotMatch(h, /\son[a-z]+=|javascript:/i, path);
    assert.equal((h.match(/<script\b/g) ?? []).length, 5, path);

    const title = /<title>([^<]*)<\/title>/.exec(h)[1];
    assert.match(title, / · Vesmire$/, path);
    const description = meta(path, 'description');
    assert.ok([...description].length <= 150, path);
    assert.equal(description, cutDescription(page.description));
    assert.equal(meta(path, 'og:description'), description);
    assert.equal(meta(path, 'og:url'), `https://vesmire.app/${path}`);
    assert.doesNotMatch(meta(path, 'keywords'), /\s/);
    const [article, crumbs] = JSON.parse(/<script type="application\/ld\+json">([^<]*)<\/script>/.exec(h)[1]);
    assert.equal(article['@type'], 'Article');
    assert.equal(article.description, description);
    assert.equal(article.url, `https://vesmire.app/${path}`);
    assert.deepEqual(crumbs.itemListElement.map((e) => e.position), [1, 2, 3]);
    assert.equal(crumbs.itemListElement[2].item, article.url);
  }
});

test('only the description of 坤 is long enough to be cut', () => {
  const cut = pages.filter((p) => p.page.description !== cutDescription(p.page.description)).map((p) => p.path);
  assert.deepEqual(cut, ['zhouyi/gua/02-kun.html']);
  const d = meta('zhouyi/gua/02-kun.html', 'description');
  assert.equal([...d].length, 150);
  assert.ok(d.endsWith('…'));
  assert.equal(cutDescription('短'), '短');
});

test('every link of every page leads to a file of the site; side lists mark the page itself unlinked', () => {
  for (const { path, html: h } of pages) {
    const body = h.slice(h.indexOf('<body>'));
    for (const [, href] of body.matchAll(/href="([^"]*)"/g)) {
      const file = new URL(href.replace(/#.*$/, '') || path, new URL(path, WEB));
      const target = file.pathname.endsWith('/') ? new URL('index.html', file) : file;
      assert.ok(existsSync(fileURLToPath(target)), `${path}: ${href}`);
    }
    const side = sideOf(path);
    for (const [, li] of side.matchAll(/<li aria-current="page">([\s\S]*?)<\/li>/g)) assert.doesNotMatch(li, /<a /, path);
    const app = /<p class="(?:tp-side__app|grel__app)"><a href="([^"]*)">([^<]*)<\/a><\/p>/.exec(side);
    assert.ok(app, path);
    assert.match(app[1], /^\.\.\/\.\.\/[a-z]+\.html(#\d+)?$/, path);
    assert.ok(app[2].endsWith(' →'), path);
  }
});

test('the tool pages link only to topic pages that exist', () => {
  for (const tool of ['bazi.html', 'ziwei.html', 'zhouyi.html', 'ganzhili.html']) {
    const links = [...readFileSync(new URL(tool, WEB), 'utf8').matchAll(/href="((?:bazi|ziwei|zhouyi|ganzhili)\/[a-z]+\/[^"]+\.html)"/g)].map((m) => m[1]);
    assert.ok(links.length >= 30, tool);
    for (const href of links) assert.ok(byPath.has(href), `${tool}: ${href}`);
  }
});

test('hexagram pages: neighbours, line sections, no links to the line pages', () => {
  const qian = html('zhouyi/gua/01-qian.html');
  assert.match(sideOf('zhouyi/gua/01-qian.html'), /<span>上一卦<\/span><a href="\.\.\/gua\/64-weiji\.html">未济卦 · 火水未济<\/a>/);
  assert.match(sideOf('zhouyi/gua/64-weiji.html'), /<span>下一卦<\/span><a href="\.\.\/gua\/01-qian\.html">乾卦 · 乾为天<\/a>/);
  const sections = [...qian.matchAll(/<section class="gy"><h3>([^<]*)<\/h3>/g)].map((m) => m[1]);
  assert.deepEqual(sections, ['初九', '九二', '九三', '九四', '九五', '上九', '用九']);
  assert.equal([...html('zhouyi/gua/03-zhun.html').matchAll(/<section class="gy">/g)].length, 6);
  for (let n = 1; n <= 64; n++) {
    const p = pages.find((x) => x.path.startsWith(`zhouyi/gua/${String(n).padStart(2, '0')}-`));
    assert.doesNotMatch(p.html, /\/yao\//, p.path);
  }
  assert.match(html('zhouyi/yao/10-lv-chujiu.html'), /<a href="\.\.\/gua\/10-lv\.html">履卦<\/a> \/ 初九<\/nav>/);
  assert.match(html('zhouyi/yao/56-lv-chuliu.html'), /<a href="\.\.\/gua\/56-lv\.html">旅卦<\/a> \/ 初六<\/nav>/);
});

test('line pages: place, change and the extra lines of 乾 and 坤', () => {
  assert.equal(text(section('zhouyi/yao/01-qian-jiuwu.html', '爻位')).trim(),
    '九五是乾卦自下而上第五爻，阳爻，居五位（阳位），在上卦乾。阳爻居阳位，为当位（得正）。居上卦之中，为得中；既中且正，谓之中正。与九二同为阳爻，为无应（敌应）。');
  assert.match(section('zhouyi/yao/02-kun-liuer.html', '爻位'), /阴爻居阴位，为当位（得正）。居下卦之中，为得中；既中且正，谓之中正。与六五同为阴爻/);
  assert.match(section('zhouyi/yao/03-zhun-chujiu.html', '爻位'), /与六四阴阳相反，为有应。/);
  assert.match(section('zhouyi/yao/64-weiji-chuliu.html', '爻位'), /阴爻居阳位，为不当位（失正）。与九四阴阳相反/);
  const change = section('zhouyi/yao/01-qian-jiuwu.html', '此爻一变：乾卦之大有卦');
  assert.match(change, /九五由阳变阴，乾卦（乾为天）变为<a href="\.\.\/gua\/14-dayou\.html">大有卦（火天大有）<\/a>。/);
  assert.match(change, /之卦同位的六五爻辞为：<\/p>\s*<p data-classical><a href="\.\.\/yao\/14-dayou-liuwu\.html">厥孚交如，威如，吉。<\/a>/);

  const yong = html('zhouyi/yao/01-qian-yongjiu.html');
  assert.doesNotMatch(yong, /此爻一变/);
  assert.match(section('zhouyi/yao/01-qian-yongjiu.html', '爻位'), /用九是乾卦六爻皆九（老阳）时的占辞/);
  assert.match(section('zhouyi/yao/02-kun-yongliu.html', '爻位'), /用六是坤卦六爻皆六（老阴）时的占辞/);
  assert.equal(meta('zhouyi/yao/01-qian-yongjiu.html', 'keywords'), '乾卦用九,见群龙无首，吉,乾卦用九爻辞,乾卦用九白话,乾为天用九,周易,爻辞');
  assert.match(meta('zhouyi/yao/01-qian-chujiu.html', 'keywords'), /,乾卦一爻,周易,爻辞$/);
  assert.match(meta('zhouyi/yao/44-gou-jiusan.html', 'keywords'), /,姤卦三爻,/);
  assert.match(sideOf('zhouyi/yao/01-qian-chujiu.html'), /<h2>乾卦六爻与用九<\/h2>/);
  assert.match(sideOf('zhouyi/yao/02-kun-chuliu.html'), /<h2>坤卦六爻与用六<\/h2>/);
  assert.match(sideOf('zhouyi/yao/01-qian-chujiu.html'), /上一卦 未济卦/);
});

test('short form of a line text', () => {
  for (const [line, short] of [
    ['潜龙勿用。', '潜龙勿用'],
    ['一二三四五六七八九十一二三四五。后', '一二三四五六七八九十一二三…'],
    ['一二三四五六七八九十一二三四。后', '一二三四五六七八九十一二三四'],
    ['甲乙；丙丁。', '甲乙'],
    ['甲乙？丙丁。', '甲乙'],
  ]) assert.equal(shortForm(line), short, line);
});

test('year pages: the three birth-year cases, month table and side lists', () => {
  const birth = (y) => text(section(`ganzhili/nian/${y}.html`, `${y}年出生属什么：立春与春节两说`));
  assert.match(birth(2023), /2023年1月1日起至1月21日出生者，两说都还是壬寅虎年、属虎。1月22日春节至2月4日立春交节之前出生的人，以春节换年的民俗说法已属兔；八字年柱仍是上一年的壬寅，属虎。2月4日以后出生者，两说都属兔。/);
  assert.match(birth(1920), /1920年1月1日起至2月4日出生者，两说都还是己未羊年、属羊。2月5日立春至2月19日除夕之间出生的人，八字年柱已是庚申、属猴/);
  const same = pages.filter((p) => p.path.startsWith('ganzhili/nian/') && /立春与春节同在/.test(p.html));
  assert.ok(same.length > 0, 'a year with both on one day');
  for (const p of same) {
    const [, a] = /这一年立春与春节同在([^，]*)，/.exec(text(p.html));
    assert.match(p.page.description, new RegExp(`春节${a}，除夕[^，]*，立春${a} `));
  }
  assert.match(section('ganzhili/nian/1920.html', '农历1920年月大小'), /<th scope="row">腊月<\/th><td>1921年1月9日 星期日<\/td>/);
  assert.equal([...sideOf('ganzhili/nian/1920.html').split('<h2>年代')[0].matchAll(/<li/g)].length, 7);
  assert.equal([...sideOf('ganzhili/nian/2060.html').split('<h2>年代')[0].matchAll(/<li/g)].length, 7);
  assert.equal([...sideOf('ganzhili/nian/1984.html').split('<h2>年代')[0].matchAll(/<li/g)].length, 13);
  assert.match(sideOf('ganzhili/nian/1980.html'), /<li aria-current="page">1980年代<\/li>/);
  assert.doesNotMatch(sideOf('ganzhili/nian/1984.html'), /aria-current="page">1980年代/);
  for (const p of pages.filter((x) => x.path.startsWith('ganzhili/nian/'))) {
    const rows = [...section(p.path, `${p.path.slice(14, 18)}年二十四节气时间表`).matchAll(/<tr><th scope="row">/g)];
    assert.equal(rows.length, 24, p.path);
  }
  assert.match(section('ganzhili/nian/2023.html', '2023年二十四节气时间表'),
    /<tbody><tr><th scope="row"><a href="\.\.\/jieqi\/xiaohan\.html">小寒<\/a><\/th><td>1月5日 星期四<\/td>/);
  // Festivals stay in date order; 腊八 shows at most twice.
  const fest = section('ganzhili/nian/2023.html', '2023年的传统节日');
  const names = [...fest.matchAll(/<tr><th scope="row">([^<]*)<\/th>/g)].map((m) => m[1]);
  assert.ok(names.includes('春节') && names.includes('中秋') && !names.includes('元旦'));
  const starts = pages.filter((p) => p.path.startsWith('ganzhili/nian/'))
    .map((p) => /传统节日<\/h2>[\s\S]*?<tbody><tr><th scope="row">([^<]*)</.exec(p.html)[1]);
  assert.ok(starts.includes('小年') && starts.includes('腊八'));
});

test('term pages: place in the year, kind and the yearly table', () => {
  const dz = html('ganzhili/jieqi/dongzhi.html');
  assert.match(dz, /冬至是二十四节气的第22个，冬季第4气，太阳到达视黄经 270° 之时交节。/);
  assert.match(meta('ganzhili/jieqi/dongzhi.html', 'description'), /为农历十一月中气。/);
  assert.match(section('ganzhili/jieqi/lichun.html', '节与中气'), /换作寅月，年柱也在此刻换年。/);
  assert.doesNotMatch(section('ganzhili/jieqi/jingzhe.html', '节与中气'), /年柱/);
  assert.match(html('ganzhili/jieqi/lichun.html'), /<h1>立春 · 二十四节气第1<\/h1>\s*<p>黄经315° &middot; 节 &middot; 寅月之始 &middot; 多在/);
  assert.match(sideOf('ganzhili/jieqi/lichun.html'), /上一气 大寒[\s\S]*下一气 雨水/);
  assert.match(sideOf('ganzhili/jieqi/dahan.html'), /下一气 立春/);
  const rows = [...dz.matchAll(/<tr><th scope="row"><a href="\.\.\/nian\/(\d+)\.html">/g)].map((m) => +m[1]);
  assert.equal(rows.length, 141);
  assert.deepEqual([rows[0], rows[140]], [1920, 2060]);
});

test('day pillars', () => {
  const pairs = (slug) => text(section(`bazi/rizhu/${slug}.html`, '相合、相冲之柱'));
  assert.match(pairs('wuzi'), /戊为土，天干四冲（甲庚、乙辛、丙壬、丁癸）不及戊己，故无天克地冲之柱；地支子午相冲。/);
  assert.match(pairs('jiyou'), /己为土，天干四冲/);
  assert.match(pairs('gengchen'), /天干庚乙合金，地支辰酉合金，故与乙酉为天合地合。天干庚甲相冲，地支辰戌相冲，与甲戌为天克地冲。/);
  assert.match(pairs('jiazi'), /与庚午为天克地冲。/);

  const near = (slug) => [...sideOf(`bazi/rizhu/${slug}.html`).split('<h2>六十甲子')[0].matchAll(/<li[^>]*>(?:<a [^>]*>)?([^<]*)/g)].map((m) => m[1]);
  assert.deepEqual(near('jiazi').slice(0, 1).concat(near('jiazi').slice(-1)), ['己未日柱', '己巳日柱']);
  assert.deepEqual(near('guihai'), ['戊午日柱', '己未日柱', '庚申日柱', '辛酉日柱', '壬戌日柱', '癸亥日柱', '甲子日柱', '乙丑日柱', '丙寅日柱', '丁卯日柱', '戊辰日柱']);

  const sha = (slug) => section(`bazi/rizhu/${slug}.html`, '只论日柱的神煞');
  assert.match(sha('jiazi'), /甲子日柱不在魁罡、十恶大败、孤鸾、阴差阳错、金神、八专、九丑、六秀、十灵诸表之中。/);
  assert.match(sha('gengchen'), /庚辰日柱逢<a href="\.\.\/shensha\/kuigang\.html">魁罡<\/a>、<a href="\.\.\/shensha\/shiedabai\.html">十恶大败<\/a>。/);
  assert.match(sha('yihai'), /乙亥日柱逢十灵日。/);
  assert.match(sha('guihai'), /十恶大败<\/a>、<a href="\.\.\/shensha\/yinchayangcuo\.html">阴差阳错<\/a>。/);

  assert.match(section('bazi/rizhu/jiazi.html', '坐下藏干与十神'), /子中藏癸，本气癸水为甲木之<a href="\.\.\/shishen\/zhengyin\.html">正印<\/a>。/);
  assert.match(section('bazi/rizhu/jiazi.html', '干支关系'), /水生木，支生干，为坐下得生（义日）。/);
  assert.equal(/<title>([^<]*)</.exec(html('bazi/rizhu/jiazi.html'))[1], '甲子日柱：甲木坐子水，纳音海中金，自坐沐浴 · 八字六十甲子日柱 · Vesmire');
});

test('ten gods, stages and shensha', () => {
  assert.match(html('bazi/shishen/shishen.html'), /<h1>食神 · 八字十神<\/h1>/);
  assert.match(section('bazi/shishen/qisha.html', '怎样算是七杀'), /<dt>别称<\/dt><dd>偏官<\/dd>/);
  assert.doesNotMatch(section('bazi/shishen/bijian.html', '怎样算是比肩'), /别称/);
  assert.match(section('bazi/shishen/zhengyin.html', '十个日干的正印'), /<th scope="row">甲木日<\/th><td>癸<\/td><td>子<\/td><td>丑、辰<\/td>/);
  assert.match(section('bazi/shishen/zhengyin.html', '十神总表'), /<td class="is-on">正印<\/td>/);

  assert.match(section('bazi/changsheng/yi.html', '乙的十二长生'), /本站取「阳顺阴逆」之说，自长生之支起逆行十二支。另有「阴阳同生」一说/);
  assert.match(section('bazi/changsheng/jia.html', '甲的十二长生'), /甲为阳干，自长生之支起顺行十二支。/);
  assert.match(html('bazi/changsheng/yi.html'), /<title>乙木十二长生：长生在午、帝旺在寅 · 八字十二长生表 · Vesmire<\/title>/);
  assert.match(section('bazi/changsheng/jia.html', '十天干十二长生总表'), /<tr class="is-on"><th scope="row">甲<\/th>/);

  const table = (slug) => section(`bazi/shensha/${slug}.html`, `${/<h1>([^ ]*)/.exec(html(`bazi/shensha/${slug}.html`))[1]}查法表`);
  assert.match(table('yuanchen'), /<th scope="row">男命<\/th>[\s\S]*<th scope="row">女命<\/th>/);
  assert.match(table('yuanchen'), /<th scope="row">男命<\/th><td>未<\/td>/);
  assert.match(table('yuanchen'), /<th scope="row">女命<\/th><td>巳<\/td>/);
  assert.equal([...table('kongwang').split('</tr>')[0].matchAll(/<td>/g)].length, 6);
  assert.doesNotMatch(table('kuigang'), /<table/);
  assert.match(table('kuigang'), /<p>庚辰、庚戌、壬辰、戊戌<\/p>/);
  assert.match(table('sanqi'), /天上三奇 甲戊庚、地下三奇 乙丙丁、人中三奇 壬癸辛/);
  assert.match(table('tiande'), /正丁二申宫/);
  assert.match(html('bazi/shensha/tianyi.html'), /<p>吉神 &middot; 以日干为主、兼以年干<\/p>/);
  assert.match(sideOf('bazi/shensha/tianyi.html'), />排一张八字，看有没有天乙贵人 →</);
});

test('palaces, stars and transformations', () => {
  const withTables = pages.filter((p) => p.path.startsWith('ziwei/gong/') && /命宫速查/.test(p.html)).map((p) => p.path);
  assert.deepEqual(withTables, ['ziwei/gong/minggong.html']);
  assert.match(section('ziwei/gong/minggong.html', '在命盘中的位置'), /十二宫自命宫起，逆时针依次为：/);
  assert.match(section('ziwei/gong/fuqi.html', '在命盘中的位置'), /夫妻宫是自命宫起逆时针数的第三宫。/);
  assert.match(text(section('ziwei/gong/minggong.html', '三方四正')), /命宫的三方为官禄宫、财帛宫，对宫为迁移宫。/);
  assert.match(html('ziwei/gong/minggong.html'), /<th scope="row">正月<\/th><td>寅<\/td><td>丑<\/td>/);
  assert.match(meta('ziwei/gong/jiaoyou.html', 'description'), /^紫微斗数十二宫之交友宫（又称仆役宫、奴仆宫）：主朋友的多寡与助力、部属、同事。/);

  for (const s of ['tianfu', 'tianxiang', 'qisha']) assert.match(section(`ziwei/xing/${s}.html`, '生年四化'), /星不入生年四化/);
  assert.match(section('ziwei/xing/taiyin.html', '生年四化'), /太阴星于丁年化禄、戊年化权、庚年化科、癸年化科、乙年化忌|庚年化科[\s\S]*癸年化科/);
  const rows = section('ziwei/xing/ziwei.html', '落在十二宫时的同宫与对宫');
  assert.match(text(rows), /紫微星在子平独坐贪狼/);
  assert.match(text(rows), /紫微星在寅旺天府七杀/);

  assert.match(section('ziwei/sihua/huake.html', '十干化科'), /其中文昌、右弼、文曲、左辅不属十四主星，是辅星。/);
  for (const s of ['hualu', 'huaquan']) assert.match(section(`ziwei/sihua/${s}.html`, s === 'hualu' ? '十干化禄' : '十干化权'), /其中无不属十四主星。/);
  assert.match(section('ziwei/sihua/huaji.html', '十干四化表'), /<th scope="col" class="is-on">化忌<\/th>/);
  assert.match(section('ziwei/sihua/huaji.html', '四化从哪里来'), /那一宫便带化忌[\s\S]*「某宫忌入某宫」/);
});
