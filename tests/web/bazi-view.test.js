import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gridHtml, benZi, flowOf, flowPanelHtml, xcHtml, yearOk, nameOf, SHI_NAME } from '../../web/bazi/view.js';
import { paipan, pillarsOf } from '../../web/bazi/bazi.js';
import { dayun, dayunOrder, liuyue } from '../../web/bazi/dayun.js';
import { clockDate, clockOfCivil } from '../../web/shared/calendar.js';

const BIRTH = clockDate(1990, 4, 12, 8, 30);
const NATAL = paipan(BIRTH, 1, 480).pillars.map((p) => p.jiazi);
// 2026-12-13 09:00 at UTC+8.
const NOW = Date.UTC(2026, 11, 13, 1, 0);
const TZ = 480;

const count = (html, re) => (html.match(re) ?? []).length;

function fullColumns(f, sex = 1) {
  const P = pillarsOf(NATAL, sex, f.cols.map((c) => ({ label: c.label, jiazi: c.jiazi ?? 0 })));
  f.cols.forEach((c, i) => {
    P[4 + i].sub = c.sub;
    if (c.jiazi === null) P[4 + i].empty = true;
  });
  return P;
}

test('the chart table has a head row and nine rows; flow columns carry their classes', () => {
  const f = flowOf(dayun(BIRTH, 480, 1), null, 1, NOW, TZ);
  const P = fullColumns(f);
  const html = gridHtml(P, benZi);
  assert.equal(count(html, /class="grid__cap"/g), 10);
  assert.equal(count(html, /class="grid__head/g), 9);
  assert.equal(count(html, /class="grid__cell[ "]/g), 81);
  assert.equal(count(html, /grid__flow--first/g), 10);
  assert.equal(count(html, /class="grid__cell grid__flow"/g), 36);
  for (const cap of ['主神', '天干', '地支', '藏干', '藏神', '主坐', '自坐', '纳音', '神煞']) {
    assert.ok(html.includes(`<div class="grid__cap">${cap}</div>`), cap);
  }
  assert.ok(html.includes('data-k="2g"'));
  assert.ok(html.includes('<div class="grid__head grid__flow">流年<small>2026</small></div>'));
  // The day pillar is the day master, not a ten god, so it gets no gloss.
  assert.match(html, /<span class="grid__cell--zhu">元男<\/span>/);
  assert.match(html, /<span class="grid__cell--zhu" title="[^"]+：[^"]+">/);
});

test('an empty column shows a dash in every row, and texts are escaped', () => {
  const P = pillarsOf(NATAL, 1, [{ label: '流年', jiazi: 0 }]);
  P[4].empty = true;
  P[4].sub = '<b>x</b>';
  const html = gridHtml(P, benZi);
  assert.ok(html.includes('&lt;b&gt;x&lt;/b&gt;'));
  assert.ok(!html.includes('<b>x</b>'));
  assert.equal(count(html, /grid__flow--first"><span class="grid__cell--small">—<\/span>/g), 9);
});

test('the flow state of the present follows the clock of the offset given', () => {
  const luck = dayun(BIRTH, 480, 1);
  const f = flowOf(luck, null, 1, NOW, TZ);
  assert.deepEqual(f.sel, { year: 2026, month: 10, step: 3, day: null, hour: null });
  assert.equal(f.atNow, true);
  assert.deepEqual(f.cols.map((c) => [c.label, c.jiazi === null ? null : nameOf(c.jiazi), c.sub]), [
    ['大运', '甲申', '2018'],
    ['流年', '丙午', '2026'],
    ['流月', '庚子', '大雪'],
    ['流日', '辛酉', '12/13'],
    ['流时', '癸巳', '巳时'],
  ]);
  assert.equal(SHI_NAME[f.hour], '巳时');
});

test('a chosen month opens on its jie: the first hour after the jie, in the day that holds it', () => {
  const luck = dayun(BIRTH, 480, 1);
  for (const month of [0, 5, 11]) {
    const f = flowOf(luck, { year: 2030, month, step: null, day: null, hour: null }, 1, NOW, TZ);
    const jie = liuyue(2030)[month];
    assert.equal(f.atNow, false);
    assert.equal(f.cols[2].jiazi, jie.jiazi);
    const h = f.hours[f.hour];
    assert.ok(h.ok);
    assert.ok(h.at > jie.ms && h.at - jie.ms <= 2 * 3600000, `month ${month}`);
    // Hours before the jie on its day are not part of the month.
    assert.ok(f.hours.slice(0, f.hour).every((x) => !x.ok));
  }
});

test('a remembered hour outside the month falls back to the first hour that lies in it', () => {
  const luck = dayun(BIRTH, 480, 1);
  const f = flowOf(luck, { year: 2030, month: 3, step: null, day: 0, hour: 0 }, 1, NOW, TZ);
  assert.ok(f.hours[f.hour].ok);
  assert.equal(f.hours.findIndex((h) => h.ok), f.hour);
});

test('the flow panel of a chart without a birth: no start, step unchosen, only › enabled', () => {
  const luck = dayunOrder(NATAL[0], NATAL[1], 1);
  const html = flowPanelHtml(flowOf(luck, null, 1, NOW, TZ));
  assert.ok(html.includes('<p class="flow__note">顺行 · 1900–2100 间无此八字，不计起运之岁</p>'));
  const step = html.match(/<div class="flow__row" data-flow="step">.*?<\/div>/)[0];
  assert.ok(step.includes('>—</span>') && step.includes('未择'));
  assert.match(step, /data-nav="-1"[^>]*disabled/);
  assert.doesNotMatch(step, /data-nav="1"[^>]*disabled/);
  assert.match(html, /data-now hidden>回到此刻/);
  assert.ok(!html.includes('岁</span>'));
});

test('the flow panel of a birth: ages, the start note, nav limits and the now button', () => {
  const luck = dayun(BIRTH, 480, 1);
  const html = flowPanelHtml(flowOf(luck, { year: 1995, month: 0, step: 0, day: null, hour: null }, 1, NOW, TZ));
  assert.ok(html.includes('8 岁 3 月起运 · 顺行'));
  const step = html.match(/data-flow="step">.*?<\/div>/)[0];
  assert.ok(step.includes('童限') && step.includes('<span>1990–1997</span> · <span>1岁</span>'));
  assert.match(step, /data-nav="-1"[^>]*disabled/);
  assert.ok(html.includes('<span class="flow__sub"><span>1995</span> · <span>6岁</span></span>'));
  assert.doesNotMatch(html, /data-now hidden/);

  const before = flowPanelHtml(flowOf(luck, { year: 1985, month: 0, step: null, day: null, hour: null }, 1, NOW, TZ));
  const row = before.match(/data-flow="step">.*?<\/div>/)[0];
  assert.ok(row.includes('尚未出生'));
  assert.match(row, /data-nav="-1"[^>]*disabled/);
  assert.doesNotMatch(row, /data-nav="1"[^>]*disabled/);
  const after = flowPanelHtml(flowOf(luck, { year: 2200, month: 0, step: null, day: null, hour: null }, 1, NOW, TZ));
  const late = after.match(/data-flow="step">.*?<\/div>/)[0];
  assert.ok(late.includes('已过所排诸运'));
  assert.match(late, /data-nav="1"[^>]*disabled/);

  const edge = flowPanelHtml(flowOf(luck, { year: 2999, month: 11, step: null, day: null, hour: null }, 1, NOW, TZ));
  assert.match(edge.match(/data-flow="year">.*?<\/div>/)[0], /data-nav="1"[^>]*disabled/);
  assert.match(edge.match(/data-flow="month">.*?<\/div>/)[0], /data-nav="1"[^>]*disabled/);
});

test('a flow year shows an age only from the year of birth on', () => {
  const luck = dayun(BIRTH, 480, 1);
  const cases = [[1988, '<span>1988</span>'], [1989, '<span>1989</span>'], [1990, '<span>1990</span> · <span>1岁</span>'],
    [1991, '<span>1991</span> · <span>2岁</span>']];
  for (const [year, sub] of cases) {
    const html = flowPanelHtml(flowOf(luck, { year, month: 0, step: null, day: null, hour: null }, 1, NOW, TZ));
    const row = html.match(/data-flow="year">.*?<\/div>/)[0];
    assert.ok(row.includes(`<span class="flow__sub">${sub}</span>`), `${year}: ${row}`);
  }
});

test('the childhood span of a birth before 立春 of year 1 starts at year 1, its age that of year 1', () => {
  const luck = dayun(clockOfCivil(1, 1, 1), 480, 0);
  const html = flowPanelHtml(flowOf(luck, { year: 1, month: 0, step: 0, day: null, hour: null }, 0, NOW, TZ));
  const step = html.match(/data-flow="step">.*?<\/div>/)[0];
  assert.ok(step.includes('<span class="flow__sub"><span>1–7</span> · <span>2岁</span></span>'), step);
  const year = html.match(/data-flow="year">.*?<\/div>/)[0];
  assert.ok(year.includes('<span class="flow__sub"><span>1</span> · <span>2岁</span></span>'), year);
});

test('guessed births are listed with the one in use pressed', () => {
  const luck = { ...dayun(BIRTH, 480, 1), guess: { list: [clockDate(1930, 4, 3, 8), BIRTH], idx: 1 } };
  const html = flowPanelHtml(flowOf(luck, null, 1, NOW, TZ));
  assert.ok(html.includes('title="径输八字无生辰，按八字在可排年限内寻得"><span>反推生辰</span>'));
  assert.ok(html.includes('data-guess="0" aria-pressed="false">1930-05-03 辰时</button>'));
  assert.ok(html.includes('data-guess="1" aria-pressed="true">1990-05-12 辰时</button>'));
});

test('quick clash table: natal only leaves the flow sections empty', () => {
  const html = xcHtml(pillarsOf(NATAL, 1));
  assert.equal(count(html, /<p class="xc__none">无刑冲合会。<\/p>/g), 2);
  assert.ok(html.startsWith('<section class="xc__sec"><h3 class="xc__head">本命之内<small>'));
});

test('quick clash keys light the right columns when a flow column is empty', () => {
  // 庚午 辛巳 丁丑 甲辰 with an empty luck column and 流年 子: 子午 clash across.
  const P = pillarsOf(NATAL, 1, [
    { label: '大运', jiazi: 0 },
    { label: '流年', jiazi: 48 }, // 壬子
    { label: '流月', jiazi: 48 },
  ]);
  P[4].empty = true;
  const html = xcHtml(P, 'cross:子午相冲');
  const cross = html.slice(html.indexOf('本命与运岁'));
  const item = cross.match(/<li class="xc__item is-clash"[^>]*data-key="cross:子午相冲"[^>]*>/)[0];
  assert.match(item, /aria-pressed="true"/);
  assert.match(item, /data-lit="0z 5z 6z"/);
  assert.ok(!/data-lit="[^"]*4[gz]/.test(html));
  // Inside the flow columns, 壬子 twice is a 伏吟, which lights both parts.
  assert.match(html, /data-key="b:壬子伏吟" aria-pressed="false" data-lit="5g 5z 6g 6z"/);
});

test('yearOk keeps the last chartable year out', () => {
  assert.deepEqual([0, 1, 2999, 3000, 1.5].map(yearOk), [false, true, true, false, false]);
});
