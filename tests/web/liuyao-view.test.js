// The six-line views: heading, board rows, reading, useful god and texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { paipan, parseCivil } from '../../web/liuyao/liuyao.js';
import {
  POS, LEGEND, LABELS, escape, glyph, figureHtml, headOf, linesHtml, useText, readingHtml, hexTextHtml,
} from '../../web/liuyao/view.js';

const worked = paipan([7, 8, 9, 6, 6, 7], parseCivil('2026-10-29T15:20'), 480);
const still = paipan([8, 7, 7, 7, 7, 7], parseCivil('2026-10-29T15:20'), 480);
const count = (html, needle) => html.split(needle).length - 1;

test('escape, glyph, figure and the fixed texts', () => {
  assert.equal(escape(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
  assert.equal(glyph(1, false), '<span class="yao" aria-label="阳爻"><i></i><i></i></span>');
  assert.equal(glyph(0, true), '<span class="yao yao--yin yao--moving" aria-label="阴爻"><i></i><i></i></span>');
  const fig = figureHtml([1, 0, 1, 0, 0, 1], [2]);
  assert.equal(count(fig, 'gua-fig__yao--yang'), 3);
  assert.equal(count(fig, 'gua-fig__yao--moving'), 1);
  // Top line first: the first figure row is the top (yang) line.
  assert.ok(fig.indexOf('gua-fig__yao gua-fig__yao--yang"') < fig.indexOf('gua-fig__yao"'));
  assert.equal(count(fig, '<span></span>'), 3 + 3 * 2);
  assert.deepEqual(POS, ['初爻', '二爻', '三爻', '四爻', '五爻', '上爻']);
  assert.equal(LEGEND, '上爻在上 · ○ 老阳、× 老阴 · 朱色标动爻与世应 · 变卦六亲随本宫');
  assert.equal(count(LABELS, '<span>'), 7);
});

test('headOf of a moving and of a still chart', () => {
  const h = headOf(worked);
  assert.deepEqual([h.baseName, h.basePalace, h.changedName, h.changedPalace, h.changeArrow, h.textLabel],
    ['山火贲', '艮宫 · 土 · 一世 · 六合', '天雷无妄', '巽宫 · 四世 · 六冲', '之', '3 爻动']);
  assert.ok(h.changedFigure.includes('gua-fig'));
  const s = headOf(still);
  assert.deepEqual([s.basePalace, s.changedName, s.changedPalace, s.changeArrow, s.textLabel, s.changedFigure],
    ['乾宫 · 金 · 一世', '静卦', '六爻安静，无变卦', '·', '静卦', '']);
});

test('board rows: top first, classes, labels and cells', () => {
  const html = linesHtml(worked, 4, '妻财');
  const rows = html.split('<button').slice(1);
  assert.equal(rows.length, 6);
  assert.ok(rows[0].includes('data-line="5"') && rows[5].includes('data-line="0"'));
  assert.ok(rows[1].startsWith(' type="button" class="chart-row is-selected is-moving is-use"'));
  assert.ok(rows[1].includes('aria-pressed="true"') && rows[0].includes('aria-pressed="false"'));
  assert.ok(rows[1].includes('aria-label="五爻 妻财丙子水 动爻"'));
  assert.ok(rows[5].includes('aria-label="初爻 官鬼己卯木 静爻 世"'));
  assert.ok(rows[1].includes('<span class="move">× →</span>') && rows[3].includes('<span class="move">○ →</span>'));
  assert.ok(rows[1].includes('<small>回头生 · 化空</small>'));
  assert.ok(rows[1].includes('<small>死 · 临日</small>'));
  // Still lines show the changed Na Jia too when any line moves.
  assert.ok(rows[0].includes('<span class="najia transformed">兄弟<span class="wx wx--tu">壬戌土</span></span>'));
  assert.ok(rows[4].includes('<span class="hidden-spirit">父母<span class="wx wx--huo">丙午火</span></span>'));
  assert.ok(rows[0].includes('<span class="hidden-spirit">—</span>'));
  const quiet = linesHtml(still, null, '');
  assert.equal(count(quiet, '<span class="najia transformed">—</span>'), 6);
  assert.equal(count(quiet, 'is-selected'), 0);
});

test('useText: shown, hidden, absent, none chosen', () => {
  assert.equal(useText(still, '妻财'), '妻财：伏于二爻之下。财物、经营、求财等，常取妻财爻。');
  assert.equal(useText(worked, '官鬼'), '官鬼：初爻、上爻。功名、职务、病患、忧虑等，常取官鬼爻。');
  assert.equal(useText(worked, ''), '按占事选择用神；点盘中任一爻查看细节。');
  const qian = paipan([7, 7, 7, 7, 7, 7], parseCivil('2026-10-29T15:20'), 480);
  assert.equal(useText(qian, '兄弟'), '兄弟：五爻。同辈、竞争、合伙等，常取兄弟爻。');
});

test('readingHtml of a moving line, of the world line and of none', () => {
  const r = readingHtml(worked, 2);
  assert.equal(r.title, '三爻 · 九三');
  assert.equal(r.state, '老阳');
  for (const part of ['<dt>六神</dt><dd>螣蛇</dd>', '<dd>妻财己亥水</dd>', '<dd>水在戌月为死</dd>',
    '<dd>未见临日、临月、日冲、日合、旬空、月破</dd>', '<dd>子孙丙申金</dd>', '<dt>动变</dt><dd>兄弟庚辰土 · 回头克、化破</dd>',
    '<dd>世在初爻，应在四爻。</dd>']) assert.ok(r.html.includes(part), part);
  const w = readingHtml(worked, 0);
  assert.equal(w.state, '少阳 · 世爻');
  assert.ok(w.html.includes('世爻，代表自身与所处之位。') && !w.html.includes('动变'));
  assert.ok(w.html.includes('此爻下无缺亲伏神'));
  assert.equal(readingHtml(worked, 3).state, '老阴 · 应爻');
  const none = readingHtml(worked, null);
  assert.equal(none.title, '爻解');
  assert.ok(none.html.includes('line-facts__empty'));
});

test('hexTextHtml: judgement, vernacular and each moving line', () => {
  const html = hexTextHtml(worked);
  assert.ok(html.startsWith('<p><strong>山火贲</strong>\u3000<span data-classical>'));
  assert.equal(count(html, 'class="moving-text"'), 3);
  assert.ok(html.includes('<strong>九三</strong>') && html.includes('<strong>六四</strong>') && html.includes('<strong>六五</strong>'));
  assert.equal(count(hexTextHtml(still), 'moving-text'), 0);
});
