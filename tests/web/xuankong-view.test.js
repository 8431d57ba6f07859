// Flying-star views: the layers of both charts, the board's cells and marks,
// the compass geometry, the star list and the two side panels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  layersOf, luopanSvg, panHtml, starsHtml, shiHtml, zhaiHtml, C, LAYER, LENS_DEFAULT,
} from '../../web/xuankong/view.js';
import { SHAN, shanIndex, LAYOUT } from '../../web/xuankong/xuankong.js';

const house = (yun, name, build = null) => ({ yun, build, zuo: shanIndex(name) });
// Cells of a board as their markup, in LAYOUT order.
const cellsOf = (html) => html.split(/(?=<div class="gong)/).filter(Boolean);
const first = (html, cls) => new RegExp(`class="${cls}[^"]*"[^>]*>([^<]*)<`).exec(html)?.[1];

test('the layers of a time chart and of a house chart', () => {
  const shi = layersOf('shi', 2026, null);
  assert.equal(shi.yun, 9);
  assert.equal(shi.stars.yun[5], 9);
  assert.equal(shi.stars.nian[5], 1);
  assert.equal(shi.c, undefined);
  const zhai = layersOf('zhai', 2026, house(8, '子'));
  assert.equal(zhai.yun, 8);
  assert.deepEqual(Object.keys(zhai.stars).sort(), ['nian', 'shan', 'xiang', 'yun']);
  // Period 8, 子山午向, palaces (period / mountain / facing) in board order.
  assert.deepEqual(LAYOUT.map((k) => `${zhai.stars.yun[k]}/${zhai.stars.shan[k]}/${zhai.stars.xiang[k]}`),
    ['7/3/4', '3/8/8', '5/1/6', '6/2/5', '8/4/3', '1/6/1', '2/7/9', '4/9/7', '9/5/2']);
  assert.equal(layersOf('zhai', null, house(8, '子')).stars.nian, undefined);
  // Within one layer every star stands in exactly one palace.
  for (const layers of [shi, zhai, layersOf('zhai', 1999, house(5, '坤'))]) {
    for (const stars of Object.values(layers.stars)) {
      assert.deepEqual(Object.values(stars).sort(), [1, 2, 3, 4, 5, 6, 7, 8, 9]);
    }
  }
});

test('the layer tables', () => {
  assert.deepEqual(LAYER.shi.map((l) => `${l.key} ${l.label} ${l.pip}`), ['yun 运星 tl-ring', 'nian 流年 mid']);
  assert.deepEqual(LAYER.zhai.map((l) => `${l.key} ${l.label} ${l.pip}`), ['shan 山星 tl', 'xiang 向星 tr', 'yun 运星 mid-ring', 'nian 流年 br']);
  assert.deepEqual(LENS_DEFAULT, { shi: ['yun', 'nian'], zhai: ['shan', 'xiang', 'yun'] });
});

test('the house board: numerals, seals, prosperous stars and the centre flow', () => {
  const cells = cellsOf(panHtml('zhai', layersOf('zhai', 2026, house(8, '子'))));
  assert.equal(cells.length, 9);
  const li = cells[1];
  const kan = cells[7];
  assert.match(li, /^<div class="gong is-xiang" title="山星八白左辅（土） · 旺\n向星八白左辅（土） · 旺\n运星三碧\n流年五黄" aria-label="离宫 南。山星八白左辅（土） · 旺，向星八白左辅（土） · 旺，运星三碧，流年五黄">/);
  assert.match(li, /<i class="gong__tag gong__tag--xiang">向<\/i>/);
  assert.match(li, /<b class="gong__shan is-wang">八<\/b><b class="gong__xiang is-wang">八<\/b>/);
  assert.match(kan, /^<div class="gong is-zuo"/);
  assert.match(kan, /<i class="gong__tag">坐<\/i>/);
  assert.match(cells[4], /^<div class="gong gong--mid"/);
  assert.equal(first(cells[4], 'gong__flow'), '山四顺 · 向三逆');
  assert.equal(cells.filter((c) => c.includes('gong__flow')).length, 1);
  assert.equal(first(kan, 'gong__name'), '坎 · 北');
  assert.equal(first(kan, 'gong__nian'), '六');
  // The period's star is never marked in the annual layer of a house chart.
  const year2032 = cellsOf(panHtml('zhai', layersOf('zhai', 2032, house(8, '子'))));
  assert.ok(year2032.some((c) => first(c, 'gong__nian') === '八'));
  assert.ok(year2032.every((c) => !/gong__nian[^"]*is-wang/.test(c)));
  // Without a year the annual numerals stay empty.
  assert.ok(cellsOf(panHtml('zhai', layersOf('zhai', null, house(8, '子')))).every((c) => first(c, 'gong__nian') === ''));
});

test('the time board: the annual star large, marked when it is the period star', () => {
  const cells = cellsOf(panHtml('shi', layersOf('shi', 2026, null)));
  // 2026: period 9, 一白 in the centre, 九紫 in 巽.
  assert.match(cells[0], /^<div class="gong" title="流年九紫右弼 · 大吉\n运星八白"/);
  assert.match(cells[0], /<span class="gong__yun">八<\/span><b class="gong__nian is-wang">九<\/b>/);
  assert.equal(cells.filter((c) => c.includes('is-wang')).length, 1);
  assert.equal(first(cells[4], 'gong__nian'), '一');
  assert.doesNotMatch(cells.join(''), /gong__tag|gong__flow/);
});

test('the compass: geometry, marks and needle', () => {
  const bare = luopanSvg();
  assert.equal((bare.match(/<circle class="lp__rim"/g) ?? []).length, 3);
  assert.equal((bare.match(/<line class="lp__rim"/g) ?? []).length, 8);
  assert.equal((bare.match(/<g class="lp__shan" data-i="\d+" role="radio" aria-checked="false" tabindex="-1"/g) ?? []).length, 24);
  assert.doesNotMatch(bare, /is-zuo|is-xiang|transform/);
  // North at the bottom, south at the top, east on the left.
  const textAt = (name) => new RegExp(`<text x="([\\d.]+)" y="([\\d.]+)">${name}</text>`).exec(bare).slice(1).map(Number);
  assert.deepEqual(textAt('子'), [C, C + 132]);
  assert.deepEqual(textAt('午'), [C, C - 132]);
  assert.deepEqual(textAt('卯'), [C - 132, C]);
  assert.deepEqual(textAt('酉'), [C + 132, C]);
  assert.match(bare, /<text class="lp__gua" x="160.00" y="253.00">坎<\/text>/);
  assert.match(bare, /aria-label="子山，坎宫天元阴"/);
  assert.match(bare, /aria-label="壬山，坎宫地元阳"/);
  assert.match(bare, /<line x1="160.00" y1="224.00" x2="160.00" y2="96.00"\/><circle cx="160.00" cy="224.00" r="3.4"\/>/);
  // Every coordinate carries two decimals.
  for (const [, v] of bare.matchAll(/ (?:x|y|x1|y1|x2|y2|cx|cy)="([^"]*)"/g)) assert.match(v, /^-?\d+\.\d\d$/);
  // The 子 wedge: outer arc from 352.5° to 7.5° at radius 152, inner back at 112.
  const wedge = /data-i="1"[^>]*><path d="([^"]*)"/.exec(bare)[1];
  assert.equal(wedge, 'M179.84 310.70A152 152 0 0 1 140.16 310.70L145.38 271.04A112 112 0 0 0 174.62 271.04Z');

  const sat = luopanSvg(shanIndex('卯'));
  assert.match(sat, /<g class="lp__shan is-zuo" data-i="7" role="radio" aria-checked="true"/);
  assert.match(sat, /<g class="lp__shan is-xiang" data-i="19" role="radio" aria-checked="false"/);
  assert.match(sat, /<g class="lp__needle" id="needle" aria-hidden="true" transform="rotate\(90 160 160\)">/);
});

test('the star list: tones by chart, the shown layers and where each star fell', () => {
  const zhai = layersOf('zhai', 2026, house(8, '子'));
  const { sub, html } = starsHtml(zhai, ['shan', 'xiang', 'nian']);
  assert.equal(sub, '各星所落 · 山向年 · 旺衰以八运论');
  const rows = html.split(/(?=<li )/);
  assert.equal(rows.length, 9);
  assert.match(rows[7], /^<li class="xing is-ji"><b class="xing__num">八<\/b>/);
  assert.match(rows[7], /<i class="xing__ji">大吉<\/i><span class="xing__state">旺<\/span><span class="xing__key">正财 · 置业 · 土<\/span>/);
  assert.match(rows[7], /<span title="山星落离宫（南）"><small>山<\/small>离<\/span><span title="向星落离宫（南）"><small>向<\/small>离<\/span><span title="年星落震宫（东）"><small>年<\/small>震<\/span>/);
  assert.match(rows[4], /^<li class="xing is-dax">/);
  assert.match(rows[3], /^<li class="xing">.*<i class="xing__ji">平<\/i>/);
  assert.match(rows[0], /主人缘、姻缘、升迁与智慧，利谈婚论嫁、求职谋事。宜作卧室、书房、会客之所。/);
  // The time chart judges by the annual tone; the centre is 中.
  const shi = starsHtml(layersOf('shi', 2026, null), ['yun', 'nian']);
  assert.equal(shi.sub, '各星所落 · 运年 · 旺衰以九运论');
  assert.match(shi.html, /<span title="年星落中宫"><small>年<\/small>中<\/span>/);
  assert.equal((shi.html.match(/class="xing is-ji"/g) ?? []).length, 5);
});

test('the time-chart panel: period line and the palaces by tone', () => {
  const { line, html } = shiHtml(layersOf('shi', 2026, null), 2026);
  assert.equal(line, '2026 年属<em>下元九运</em>（2024—2043） · 一白入中');
  assert.equal(html,
    '<p class="ju__mark"><em>大凶</em>南（五黄五黄煞）</p>' +
    '<p class="ju__mark"><em>凶</em>西南（七赤破财）、西（三碧是非）、西北（二黑病符）</p>' +
    '<p class="ju__mark"><em>吉</em>东（八白正财）、中宫（一白桃花）、东北（四绿文昌）、北（六白偏财）</p>' +
    '<p class="ju__mark"><em>大吉</em>东南（九紫喜庆）</p>');
  // 平 only for 五黄 in period 5.
  const p5 = shiHtml(layersOf('shi', 1950, null), 1950);
  assert.equal(p5.line, '1950 年属<em>中元五运</em>（1944—1963） · 五黄入中');
  assert.match(p5.html, /<em>平<\/em>中宫（五黄五黄煞）/);
  assert.doesNotMatch(p5.html, /大凶/);
});

test('the house-chart panel: built year, the present note, stars at sitting and facing, patterns', () => {
  const a = zhaiHtml(layersOf('zhai', 2026, house(8, '子', 2010)), house(8, '子', 2010), 2026);
  assert.equal(a.line, '2010 年建成，<em>下元八运宅</em>（2004—2023）<br><span>2026 年已属九运：当令旺星为九，本宅旺星八已退。</span>');
  assert.equal(a.sub, '坐宫 山九向七 · 向宫 山八向八');
  assert.equal(a.html, '<p class="ju__name">双星到向</p><p class="ju__say">山向两旺星同到向首 —— 旺财；丁星须向前见山方能收，否则人丁不旺。</p>' +
    '<p class="ju__mark"><em>立极</em>子属坎宫天元；山星四入中顺飞，向星三入中逆飞。</p>');
  const b = zhaiHtml(layersOf('zhai', 2030, house(9, '子')), house(9, '子'), 2030);
  assert.equal(b.line, '<em>下元九运宅</em>（2024—2043）<br><span>2030 年亦属九运，本宅正当令。</span>');
  assert.match(b.html, /<p class="ju__mark"><em>山星反吟<\/em>五黄入中逆飞，九宫山星各落对宫。<\/p><p class="ju__mark"><em>立极<\/em>/);
  const c = zhaiHtml(layersOf('zhai', 2026, house(8, '丑')), house(8, '丑'), 2026);
  assert.match(c.html, /^<p class="ju__name">旺山旺向<\/p>.*<em>向星反吟<\/em>.*<em>运山合十<\/em>/);
});
