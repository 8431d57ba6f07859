import { test } from 'node:test';
import assert from 'node:assert/strict';
import { paipan, fortune, relatedPalaces } from '../../web/ziwei/ziwei.js';
import {
  POSITIONS, starNameMarkup, fullPalaceName, shortPalace, huaMarkup, timingLayers, palacesHtml, centerHtml, huaListHtml, fortuneHuaHtml,
} from '../../web/ziwei/view.js';

const birth = { year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next' };
const chart = paipan(birth);
const count = (html, re) => (html.match(re) ?? []).length;
const buttons = (html) => html.split('<button').slice(1);

test('small pieces', () => {
  assert.deepEqual(POSITIONS.map((p) => `${p.row}${p.col}`), ['43', '42', '41', '31', '21', '11', '12', '13', '14', '24', '34', '44']);
  assert.equal(starNameMarkup('左辅'), '<span class="noble-name">左辅</span>');
  assert.equal(starNameMarkup('紫微'), '<span class="">紫微</span>');
  assert.deepEqual(['兄弟', '命宫', '交友', '财帛'].map(fullPalaceName), ['兄弟宫', '命宫', '交友宫', '财帛宫']);
  assert.deepEqual(['交友', '官禄', '命宫'].map(shortPalace), ['友', '官', '命']);
  assert.equal(huaMarkup(''), '');
  assert.equal(huaMarkup('忌', true), '<span class="hua hua--flying">忌</span>');
  assert.deepEqual(timingLayers(null), { layers: [], fortuneMarks: [] });
  const t = fortune(chart, 4, 2026, 3);
  const { layers, fortuneMarks } = timingLayers(t);
  assert.deepEqual(layers.map((l) => l.mark), ['限', '年', '月']);
  assert.deepEqual(fortuneMarks.map((l) => l.key), ['decade', 'year', 'minor', 'month']);
});

test('palace buttons: labels, selection, relations and fixed-size marks', () => {
  const sel = chart.life;
  const html = palacesHtml(chart, { selected: sel, markedPalace: 3 });
  const list = buttons(html);
  assert.equal(list.length, 12);
  const related = relatedPalaces(sel);
  list.forEach((b, i) => {
    assert.equal(b.includes('is-selected'), i === sel);
    assert.equal(b.includes('is-related'), related.slice(1).includes(i));
    assert.match(b, new RegExp(`grid-row:${POSITIONS[i].row};grid-column:${POSITIONS[i].col}`));
  });
  assert.match(list[3], /is-taiji-mark/);
  // 财帛 at 酉 is the body palace without major stars.
  assert.match(list[9], /aria-label="乙酉 财帛 身宫，空宫，大限 86至95 岁"/);
  assert.match(list[1], /aria-label="己丑 命宫，太阳、太阴，大限 6至15 岁"/);
  // Every transformable star has a marks column of 1 + 1 + 3 slots, with or without layers.
  for (const h of [html, palacesHtml(chart, { timing: fortune(chart, 4, 2026, 3) })]) {
    const cols = h.match(/<span class="star-marks">.*?<\/span><\/span>(?=<span class="star|<\/span><span class="extra)/g) ?? [];
    assert.ok(cols.length > 10);
    for (const c of cols) {
      assert.equal(count(c, /class="flight-badge/g), 1);
      assert.equal(count(c, /class="timing-hua star-fortune/g), 3);
    }
  }
  // The selected palace's four flights land as badges.
  assert.equal(count(html, /class="flight-badge"/g), 4);
  assert.equal(count(palacesHtml(chart), /class="flight-badge"/g), 0);
  // 天府 is never transformed, so has no marks column.
  assert.doesNotMatch(list[0].match(/天府.*?<\/span><\/span>/)[0], /star-marks/);
});

test('layers colour the side column, cycles and the layer names', () => {
  const t = fortune(chart, 4, 2026, 3);
  const html = palacesHtml(chart, { timing: t });
  assert.equal(count(html, /palace-flow-layer--month/g), 12);
  assert.equal(count(html, /cycle-year/g), 24);
  assert.equal(count(html, /palace-fortune-name--minor is-life/g), 1);
  assert.equal(count(html, /palace-fortune-name--placeholder/g), 0);
  const list = buttons(html);
  assert.match(list[t.annual.life], /palace-fortune-name--year is-life" title="流年命宫"><span>年命<\/span>/);
  const plain = palacesHtml(chart);
  assert.equal(count(plain, /palace-fortune-name--placeholder/g), 12);
  assert.equal(count(plain, /title="生年岁前十二神"/g), 12);
  // The body palace and the 来因宫 both marked on a chart where they meet.
  let found = false;
  for (let h = 0; h < 24 && !found; h += 2) {
    const c = paipan({ ...birth, hour: h });
    if (c.body === c.laiyin) {
      found = true;
      assert.match(buttons(palacesHtml(c))[c.body], /<span class="body-mark">身<\/span><span class="laiyin-mark" title="来因宫：生年天干所在之宫">来因<\/span>/);
    }
  }
  assert.ok(found);
});

test('the centre and the lists', () => {
  assert.match(centerHtml(chart), /^<p class="center-kicker">本命盘<\/p><h2>紫微斗数<\/h2><p class="center-name" id="centerName"><\/p><p class="center-data">公历 1990年5月12日<br>08:30 · 辰时<br>农历 1990年四月十八<br>庚午年 · 阳男<\/p>$/);
  assert.match(centerHtml(chart, { mode: 'shi' }), /时盘/);
  assert.match(centerHtml(chart, { timing: fortune(chart, 4) }), /大限对照/);
  assert.match(centerHtml(chart, { timing: fortune(chart, 4, 2026) }), /2026年 · 流年对照/);
  assert.match(centerHtml(chart, { timing: fortune(chart, 4, 2026, 3) }), /2026年三月 · 流月对照/);
  assert.match(centerHtml(paipan({ ...birth, year: 1500 })), /公历（儒略） 1500年5月12日.*农历（官历） /);
  assert.match(centerHtml(paipan({ ...birth, year: 1644 })), /公历 1644年.*农历（官历） 1644年/);
  assert.match(huaListHtml(chart), /^<div class="hua-row"><span><span class="hua hua--natal">禄<\/span><span class="">太阳<\/span><\/span><small>命宫 · 丑<\/small><\/div>/);
  const f = fortuneHuaHtml(chart, timingLayers(fortune(chart, 4, 2026)).layers);
  assert.equal(count(f, /timing-subtitle/g), 2);
  assert.match(f, /<h3 class="timing-subtitle">流年 · 丙午<\/h3><div class="hua-row"><span><span class="timing-hua">年禄<\/span>/);
});

test('the centre at the first and last hours of the range; no lunar year 0', () => {
  const cases = [
    [{ year: 1, month: 1, day: 1, hour: 0, minute: 0 }, '公历（儒略） 1年1月1日<br>00:00 · 子时<br>农历（官历） 前1年冬月十八<br>庚申年 · 阳男'],
    [{ year: 3000, month: 12, day: 31, hour: 23, minute: 59 }, '公历 3000年12月31日<br>23:59 · 子时<br>农历 3000年冬月十五<br>庚申年 · 阳男'],
  ];
  for (const [when, data] of cases) {
    assert.ok(centerHtml(paipan({ ...birth, ...when })).endsWith(`<p class="center-data">${data}</p>`), JSON.stringify(when));
  }
});
