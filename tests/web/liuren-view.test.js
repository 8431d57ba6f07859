import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildChart, paipan } from '../../web/liuren/liuren.js';
import {
  LEGEND, POSITIONS, earthHtml, lessonsHtml, transmissionsHtml, factsHtml, readingHtml, reasonHtml, ruleName,
  recordHtml, colored, zoneText, clockText,
} from '../../web/liuren/view.js';
import { clockOfCivil } from '../../web/shared/calendar.js';

const ZHI = '子丑寅卯辰巳午未申酉戌亥';
// 2026-10-29 15:20 at UTC+08:00: 丙子日, 卯将加申时, 涉害 · 见机, transmissions 子 未 寅.
const chart = paipan(clockOfCivil(2026, 10, 29, 15, 20), { tzMin: 480 });

const buttons = (html, cls) => [...html.matchAll(new RegExp(`<button [^>]*class="${cls}[^"]*"[^>]*>`, 'g'))].map((m) => m[0]);
const attr = (tag, name) => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1];
const textOf = (html) => html.replace(/<[^>]*>/g, '');

test('the board layout runs clockwise from 子 at the bottom, around the centre', () => {
  assert.deepEqual(POSITIONS.map((p) => p.join('')), ['42', '41', '31', '21', '11', '12', '13', '14', '24', '34', '44', '43']);
  const cells = new Set(POSITIONS.map((p) => p.join('')));
  for (const mid of ['22', '23', '32', '33']) assert.ok(!cells.has(mid));
  assert.ok(LEGEND.includes('<em>初中末</em>标三传'));
});

test('the palaces: position, labels, marks, void and horse', () => {
  const html = earthHtml(chart, 5, '2026-10-29 15:20');
  const cells = buttons(html, 'palace');
  assert.equal(cells.length, 12);
  assert.deepEqual(cells.map((b) => attr(b, 'data-base')), ZHI.split('').map((_, i) => String(i)));
  assert.equal(attr(cells[0], 'style'), 'grid-row:4;grid-column:2');
  // 巳 carries 子, the initial transmission, in the selected palace.
  assert.equal(attr(cells[5], 'class'), 'palace is-selected');
  assert.equal(attr(cells[5], 'aria-pressed'), 'true');
  assert.equal(attr(cells[4], 'aria-pressed'), 'false');
  assert.equal(attr(cells[5], 'aria-label'), '地盘巳，天盘子水，螣蛇，初传');
  // 申 and 酉 are void; 卯 above 申, 寅 (the horse) above 未.
  assert.equal(attr(cells[1], 'aria-label'), '地盘丑，天盘申金，玄武，旬空');
  assert.match(html, /<span class="palace__marks">末<\/span><span class="palace__general">六合<\/span><span class="palace__sky" data-wx="木">寅<\/span><span class="palace__earth">地<span data-wx="土">未<\/span><\/span><span class="palace__empty">马<\/span><\/button>/);
  assert.match(html, /<div class="earth__center"><p class="center__date">2026-10-29 15:20<\/p><p class="center__pillar"><span><span data-wx="火">丙<\/span><span data-wx="水">子<\/span>日 <span data-wx="金">申<\/span>时<\/span><\/p><h2>见机<\/h2><p>卯将 · 太冲<\/p><p class="center__date">昼贵亥 · 天将顺布<\/p><\/div>$/);
  // Clock text is escaped.
  assert.ok(earthHtml(chart, 0, '<b>').includes('&lt;b&gt;'));
});

test('one palace carrying the middle and the final transmission is marked 中末', () => {
  let found = null;
  for (let day = 0; day < 60 && !found; day++) {
    for (let m = 0; m < 12 && !found; m++) {
      for (let h = 0; h < 12 && !found; h++) {
        const c = buildChart({ day, month: m, hour: h });
        if (c.transmissions[1].zhi === c.transmissions[2].zhi && c.transmissions[0].zhi !== c.transmissions[1].zhi) found = c;
      }
    }
  }
  assert.ok(found);
  const base = found.transmissions[1].base;
  const cell = buttons(earthHtml(found, 0, ''), 'palace')[base];
  assert.match(attr(cell, 'aria-label'), /，中末传$/);
  assert.match(earthHtml(found, 0, ''), new RegExp(`data-base="${base}"[^>]*><span class="palace__marks">中末</span>`));
});

test('lessons and transmissions point at their earth branch', () => {
  const lessons = buttons(lessonsHtml(chart, 5), 'lesson');
  assert.deepEqual(lessons.map((b) => attr(b, 'aria-label')),
    ['第1课，丙上子，上克下', '第2课，子上未，上克下', '第3课，子上未，上克下', '第4课，未上寅，上克下']);
  assert.deepEqual(lessons.map((b) => ZHI[attr(b, 'data-base')]), ['巳', '子', '子', '未']);
  assert.deepEqual(lessons.map((b) => attr(b, 'class')), ['lesson is-selected', 'lesson', 'lesson', 'lesson']);
  assert.ok(lessonsHtml(chart, 5).startsWith('<button type="button" class="lesson is-selected" data-base="5" data-i="0" aria-label="第1课，丙上子，上克下"><span>螣蛇</span><span class="lesson__upper" data-wx="水">子</span><span class="lesson__lower" data-wx="火">丙</span><span>上克下</span></button>'));
  const html = transmissionsHtml(chart, 0);
  const t = buttons(html, 'transmission');
  assert.deepEqual(t.map((b) => attr(b, 'aria-label')), ['初传子，官鬼，螣蛇', '中传未，子孙，太常', '末传寅，父母，六合']);
  assert.deepEqual(t.map((b) => attr(b, 'data-i')), ['0', '1', '2']);
  assert.ok(html.includes('<span class="transmission__label">初传</span><span>官鬼</span><span class="transmission__zhi" data-wx="水">子</span><span>螣蛇</span><span class="transmission__dun">遁<span data-wx="火">丙</span></span>'));
  // A void transmission says so.
  const voided = buildChart({ day: 0, month: 6, hour: 3 });
  assert.match(transmissionsHtml(voided, 0), /aria-label="中传亥，父母，朱雀，旬空">.*<span class="transmission__dun">旬空<\/span>/);
});

test('facts: void, horse, general by term or by hand, zone with a true minus', () => {
  assert.equal(factsHtml(chart), '<div><dt>旬空</dt><dd>申、酉</dd></div><div><dt>日马</dt><dd>寅</dd></div>'
    + '<div><dt>月将</dt><dd>卯将太冲 · 霜降换将</dd></div><div><dt>时区</dt><dd>UTC+08:00</dd></div>');
  const byHand = paipan(clockOfCivil(2026, 10, 29, 15, 20), { tzMin: -210, month: 0 });
  assert.match(factsHtml(byHand), /<dd>子将神后 · 手择<\/dd>.*<dd>UTC\u221203:30<\/dd>/);
  assert.deepEqual([0, -210, 345, -840].map(zoneText), ['UTC+00:00', 'UTC\u221203:30', 'UTC+05:45', 'UTC\u221214:00']);
});

test('the reading of a palace', () => {
  const r = readingHtml(chart, 5);
  assert.equal(r.selection, '子临巳');
  assert.equal(textOf(r.html), '天地天盘子水，临地盘巳火；天克地。天将螣蛇：惊疑、纠缠、虚惊与变化。'
    + '六亲官鬼，以日干丙为我。遁干丙子所在旬，子遁丙。课传第1课 · 初传');
  assert.match(readingHtml(chart, 0).html, /<dt>课传<\/dt><dd>第2课 · 第3课 · 中传<\/dd>/);
  // 申 over 丑: void; 寅 over 未 is the horse.
  assert.match(readingHtml(chart, 1).html, /地生天。.*旬空，无本旬遁干。.*<dd>旬空<\/dd>/);
  assert.match(readingHtml(chart, 7).html, /<dd>第4课 · 末传 · 日马<\/dd>/);
  assert.match(readingHtml(chart, 3).html, /天盘戌土，临地盘卯木；地克天。.*<dd>未入四课三传。<\/dd>/);
  // The other relations.
  assert.match(readingHtml(chart, 11).html, /天盘午火，临地盘亥水；地克天。/);
  assert.match(readingHtml(chart, 10).html, /天盘巳火，临地盘戌土；天生地。/);
  assert.match(readingHtml(chart, 4).html, /天盘亥水，临地盘辰土；地克天。/);
});

test('reasons and the rule name', () => {
  assert.equal(reasonHtml(chart).match(/<li>/g).length, 5);
  assert.ok(reasonHtml(chart).startsWith('<li>卯将加申时，天盘顺布十二支。</li>'));
  assert.equal(ruleName(chart), '涉害取深浅');
  assert.equal(ruleName(paipan(clockOfCivil(2026, 10, 29, 15, 20), { tzMin: 480, shehai: 'meng' })), '涉害取孟仲');
});

test('colouring of single characters and longer texts', () => {
  assert.equal(colored('甲', 'x'), '<span class="x" data-wx="木">甲</span>');
  assert.equal(colored('遁<'), '<span>遁&lt;</span>');
});

test('a saved row escapes the user\'s text and names its actions', () => {
  const rec = { id: 'i"d', clock: [88, 3, 4, 5, 6], tzMin: 480, opts: {}, question: '<img src=x onerror=alert(1)>', note: 'a&b' };
  const html = recordHtml(rec, chart, false);
  assert.ok(!html.includes('<img'));
  assert.match(html, /<strong translate="no">&lt;img src=x onerror=alert\(1\)&gt;<\/strong><p>88-03-04 05:06 · 丙子日 · 见机 · 子未寅<\/p><p translate="no">a&amp;b<\/p>/);
  assert.match(html, /data-action="open" data-id="i&quot;d" aria-label="复盘 &lt;img src=x onerror=alert\(1\)&gt; 88-03-04 05:06">复盘</);
  const bare = recordHtml({ ...rec, question: '', note: '' }, null, true, '日期须在 1—3000 年内。');
  assert.match(bare, /<strong>未题占事<\/strong><p>88-03-04 05:06 · 日期须在 1—3000 年内。<\/p><\/div>/);
  assert.deepEqual([...bare.matchAll(/data-action="(\w+)"/g)].map((m) => m[1]), ['confirm', 'cancel']);
  assert.match(bare, /aria-label="确认删除 未题占事 88-03-04 05:06">确认删除</);
  assert.equal(clockText([2026, 1, 2, 3, 4]), '2026-01-02 03:04');
});
