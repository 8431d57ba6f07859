import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clockDate, clockOfInstant, civilOfClock } from '../../web/shared/calendar.js';
import { paipan } from '../../web/qimen/qimen.js';
import { wen } from '../../web/qimen/duan.js';
import {
  LEGEND, VERDICT_CLS, panHtml, wenHtml, gongHtml, geHtml, juHtml, zeHtml, termClock, weekdayOf,
} from '../../web/qimen/view.js';

const TZ = 480;
// A 甲子 day in 冬至, hour 丙寅: 阳遁一局, the worked example of the plate.
const EXAMPLE = clockDate(2024, 11, 26, 4, 0);
const plate = (opts, when = EXAMPLE, tz = TZ) => paipan(when, tz, opts);

// The cells of a board as {g, cls, tags, attrs} in board order.
function cells(html) {
  return [...html.matchAll(/<div class="([^"]*)"([^>]*)>(.*?)<\/div>/g)].map((m) => ({
    cls: m[1].split(' '),
    g: Number(/data-g="(\d)"/.exec(m[2])?.[1] ?? 5),
    attrs: m[2],
    tags: [...m[3].matchAll(/<i class="tag[^"]*">(.)<\/i>/g)].map((t) => t[1]).join(''),
    body: m[3],
  }));
}

test('tables of the views', () => {
  assert.match(LEGEND, /^上南下北 &middot; 左上八神.*<em>日<\/em><em>时<\/em>标日干.*星门旁小字为月令旺衰$/);
  assert.deepEqual(VERDICT_CLS, { 吉: 'is-ji', 小吉: 'is-ji', 平: '', 小凶: 'is-xiong', 凶: 'is-xiong' });
});

test('the rotating board: centre, seals, marks and tips where the example puts them', () => {
  const p = plate();
  const r = wen(p, '谋事');
  const board = cells(panHtml(p, r, 3));
  assert.deepEqual(board.map((c) => c.g), [4, 9, 2, 3, 5, 7, 8, 1, 6]);
  const mid = board[4];
  assert.deepEqual(mid.cls, ['gong', 'gong--mid']);
  assert.match(mid.attrs, /aria-label="中宫，地盘壬"/);
  assert.match(mid.body, /<span class="gong__mid">阳遁<b>一<\/b>局<\/span><span class="gong__di">壬<\/span><span class="gong__name">中五 · 寄坤<\/span>/);
  const at = Object.fromEntries(board.map((c) => [c.g, c]));
  // 日 in 艮 (甲 sought as 戊), 时 in 震, 空 once in 乾 for both branches, 马 in 坤; the gods sit in 震 and 艮.
  assert.deepEqual(board.map((c) => [c.g, c.tags]).filter(([, t]) => t), [[2, '马'], [3, '时用'], [8, '日用'], [6, '空']]);
  assert.ok(at[8].cls.includes('is-fu') && at[8].cls.includes('is-yong'));
  assert.deepEqual(at[3].cls, ['gong', 'is-sel', 'is-yong']);
  assert.match(at[3].attrs, /aria-pressed="true"/);
  assert.match(at[4].attrs, /aria-pressed="false"/);
  const tip = '兑宫（西） · 玄武 · 天芮（禽寄）（凶） · 景门（平） · 天盘己壬 加 地盘丁';
  assert.match(at[7].attrs, new RegExp(`title="${tip}" aria-label="${tip}"`));
  assert.match(at[7].body, /<b class="gong__star">天芮<small>禽<\/small><i class="st">休<\/i><\/b>/);
  assert.match(at[8].body, /<span class="gong__shen is-fu">值符<\/span><span class="gong__tian">戊<\/span>/);
  assert.match(at[8].body, /<b class="gong__men is-ji">开门<i class="st">休<\/i><\/b>/);
  assert.match(at[4].body, /<span class="gong__name">巽 · 东南<\/span><span class="gong__di">辛<\/span>/);
});

test('the flying board has nine buttons; the day family draws no 时 seal', () => {
  const fei = cells(panHtml(plate({ pan: '飞' })));
  assert.equal(fei.filter((c) => /role="button"/.test(c.attrs)).length, 9);
  assert.ok(!fei.some((c) => c.cls.includes('is-sel') || c.cls.includes('is-yong')));
  const ri = panHtml(plate({ jia: '日' }), null, null);
  assert.doesNotMatch(ri, /tag--shi/);
  assert.match(panHtml(plate({ jia: '月' })), /<i class="tag tag--shi">月<\/i>/);
});

test('the question reading: head, one row a god, signed factors, the foe note', () => {
  const p = plate();
  const w = wenHtml(p, wen(p, '谋事'));
  assert.equal(w.sub, '谋事 · 不专一事，看我与事两干 · 日干甲落艮宫为求测之人');
  assert.match(w.html, /^<p class="wen__head"><b class="wen__v">平<\/b><span>时干丙落东，值符天蓬落东北，值使休门落东<\/span><\/p>/);
  const rows = [...w.html.matchAll(/<div class="wen__row" data-g="(\d)" role="button" tabindex="0">/g)].map((m) => m[1]);
  assert.deepEqual(rows, ['3', '8', '3']);
  assert.match(w.html, /<b>值符天蓬<\/b><i class="wen__tag is-ji">吉<\/i><span class="wen__at">艮宫 · 东北<\/span>/);
  assert.match(w.html, /<li class="is-up">开门吉<\/li>.*<li class="is-down">天蓬凶<\/li>/);
  assert.doesNotMatch(w.html, /wen__list--whole/);

  const ill = wenHtml(p, wen(p, '疾病')).html;
  assert.match(ill, /<p class="wen__why">天芮为病症；此为忌神，逢凶失令反于我有利，故下列反论<\/p>/);
  // A zero-point relation to the asker is listed without a sign.
  const zero = wenHtml(p, { ...wen(p, '谋事'), extra: [{ pt: 0, say: '<x>' }, { pt: -1, say: '星伏吟' }] }).html;
  assert.match(zero, /<ul class="wen__list wen__list--whole"><li>&lt;x&gt;<\/li><li class="is-down">星伏吟<\/li><\/ul>$/);
});

test('the palace reading: roles, captions by plate style, omens and the 另见 row', () => {
  const p = plate();
  const g = gongHtml(p, 8);
  assert.equal(g.sub, '艮宫 · 东北 · 土 · 日干（求测之人）、值符');
  const captions = [...g.html.matchAll(/<dt>([^<]*)<\/dt>/g)].map((m) => m[1]);
  assert.deepEqual(captions, ['八神', '九星', '八门', '克应', '另见']);
  assert.match(g.html, /<b class="jie__name is-xiong">天蓬<\/b><i class="jie__ji">凶<\/i><span class="jie__meta">水 · 水令相<\/span>/);
  assert.match(g.html, /<span class="jie__meta">金 · 水令休 · 得生<\/span><span class="jie__say">开张、事业、出行，宜见官谋职。宫生门：吉门大利，凶门祸难避<\/span>/);
  assert.match(g.html, /<span class="jie__meta">天盘戊 加 地盘丙<\/span>/);

  assert.equal(gongHtml(p, 3).sub, '震宫 · 东 · 木 · 时干（所问之事）、值使');
  // 坤: 驿马, and 入墓 but not 门迫 under 另见.
  const kun = gongHtml(p, 2).html;
  assert.match(kun, /<dt>另见<\/dt><dd><span class="jie__say">驿马：主动、远行、变动快；入墓：乙奇临坤宫入墓，奇而无光<\/span>/);
  const qian = gongHtml(p, 6).html;
  assert.match(qian, /旬空：事多虚而不实，待出空方应/);
  // 兑 carries two heaven stems: two omen rows.
  assert.equal([...gongHtml(p, 7).html.matchAll(/<dt>克应<\/dt>/g)].length, 2);

  const fei = gongHtml(plate({ pan: '飞' }), 5);
  assert.deepEqual([...fei.html.matchAll(/<dt>([^<]*)<\/dt>/g)].map((m) => m[1]).slice(0, 3), ['九神', '九星', '九门']);
  assert.equal(gongHtml(plate({ jia: '日' }), plate({ jia: '日' }).dayGong).sub.includes('所问之事'), false);
});

test('the pattern list counts its tones; a plate without marks says so', () => {
  const ge = geHtml(plate());
  assert.equal(ge.sub, '6 样 · 吉 1 凶 5');
  const rows = [...ge.html.matchAll(/<li class="([^"]*)"><span class="ge__where">([^<]*)<\/span><em class="ge__name">([^<]*)<\/em>/g)]
    .map((m) => [m[1], m[2], m[3]]);
  assert.deepEqual(rows[0], ['ge__row is-ji', '艮宫', '青龙返首']);
  assert.deepEqual(rows.map((r) => r[1]), ['艮宫', '震宫', '离宫', '坤宫', '坤宫', '兑宫']);
  // A 甲 hour: both 伏吟 marks stand first, placed 全盘.
  const fu = geHtml(plate({}, clockDate(2024, 11, 26, 0, 30)));
  assert.match(fu.html, /^<li class="ge__row"><span class="ge__where">全盘<\/span><em class="ge__name">星伏吟<\/em>/);
  const none = geHtml(plate({}, clockDate(2020, 0, 14, 5, 0)));
  assert.deepEqual(none, {
    sub: '此局无显格',
    html: '<li class="ge__row"><span class="ge__say">无伏吟反吟，亦无常引之吉凶格。看值符值使与日时两干所落之宫即可。</span></li>',
  });
});

const juRows = (html) => [...html.matchAll(/<div><dt>([^<]*)<\/dt><dd>([^<]*)<\/dd><\/div>/g)].map((m) => [m[1], m[2]]);

test('the ju box of the example, at a given zone', () => {
  const ju = juHtml(plate(), TZ);
  assert.deepEqual(juRows(ju.html), [
    ['节气', '冬至 · 12月21日 17:20 交'],
    ['遁局', '时家转盘 · 阳遁1局 · 上元'],
    ['符头', '甲子日（子支，定上元）'],
    ['起柱', '时柱丙寅 · 甲子日'],
    ['旬首', '甲子，遁于戊 · 落坎'],
    ['值符', '天蓬 · 加时干落艮宫'],
    ['值使', '休门 · 走2步落震宫'],
    ['旬空', '戌（乾） 亥（乾）'],
    ['驿马', '申（坤）'],
  ]);
  assert.equal(ju.note, '下一气小寒在 1月5日 10:32，届时换局');
  // The same instants one hour west.
  assert.match(juHtml(plate(), 420).html, /冬至 · 12月21日 16:20 交/);
});

test('without a zone the term times are read on the machine clock', () => {
  const p = plate();
  const c = civilOfClock(clockOfInstant(p.term.ms));
  const hh = String(c.h).padStart(2, '0');
  const mm = String(c.mi).padStart(2, '0');
  assert.equal(termClock(p.term.ms), `${c.m}月${c.d}日 ${hh}:${mm}`);
  assert.match(juHtml(p).html, new RegExp(`冬至 · ${c.m}月${c.d}日 ${hh}:${mm} 交`));
});

test('why the ju, by family and method', () => {
  const row3 = (p) => juRows(juHtml(p, TZ).html)[2];
  // 置闰 on 2020-01-06 still uses the row of 冬至 while the term in force is already 小寒.
  const shifted = plate({ ding: '置闰' }, clockDate(2020, 0, 6, 7, 0));
  assert.deepEqual(row3(shifted), ['符头', `${shifted.fuName}日 · 用冬至${['上元', '中元', '下元'][shifted.yuan]}，节气已是小寒`]);
  assert.equal(juHtml(shifted, TZ).note, '');
  const leap = plate({ ding: '置闰' }, clockDate(2021, 11, 11, 23, 0));
  assert.ok(leap.run);
  assert.match(row3(leap)[1], /^..日 · 用大雪（闰）.元$/);
  const ri = plate({ jia: '日' });
  assert.deepEqual(row3(ri), ['定元', `冬至后甲子起，六十日一元，今属${['上元', '中元', '下元'][ri.yuan]}`]);
  assert.deepEqual(row3(plate({ jia: '月' })), ['定元', '五年一元，符头之年支定下元，只用阴遁']);
  assert.deepEqual(row3(plate({ jia: '年' })), ['定元', '六十年一元，今属下元（1984—2043 为下元），只用阴遁']);
  assert.deepEqual(juRows(juHtml(plate({ jia: '年' }), TZ).html)[3], ['起柱', '年柱甲辰']);
  assert.equal(juHtml(plate({ jia: '日' }), TZ).note, '');
  // A 旬首 in the centre of the rotating plate lodges with 坤.
  const mid = plate({}, clockDate(2020, 0, 2, 19, 0));
  assert.equal(mid.xunGong, 5);
  assert.match(juRows(juHtml(mid, TZ).html)[4][1], /落中（中五寄坤）$/);
  assert.doesNotMatch(juRows(juHtml(plate({ pan: '飞' }, clockDate(2020, 0, 2, 19, 0)), TZ).html)[4][1], /寄坤/);
});

test('picker rows: date, weekday, double hour span, verdict and score', () => {
  const entry = (h, score, verdict, ge = []) => ({
    when: clockDate(2026, 2, 15, h), dayName: '戊子', hourName: h === 0 ? '壬子' : '丁巳', score, verdict,
    main: { name: '值符天冲', dir: '东南' }, ge,
  });
  const html = zeHtml([entry(0, 3, '小吉', ['青龙返首', '天遁']), entry(10, -2, '小凶')], clockDate(2026, 2, 15, 10).getTime(), false);
  assert.equal(weekdayOf(clockDate(2026, 2, 15)), '日');
  assert.match(html, /^<li><button type="button" class="ze__row" data-i="0"><span class="ze__when">3月15日 周日<b>子时<\/b><i>23–01点<\/i><\/span><span class="ze__main">值符天冲落东南 · 青龙返首、天遁<\/span><span class="ze__v is-ji">小吉<small>\+3<\/small><\/span><\/button><\/li>/);
  assert.match(html, /class="ze__row is-cur" data-i="1"><span class="ze__when">3月15日 周日<b>巳时<\/b><i>09–11点<\/i>.*<span class="ze__v is-xiong">小凶<small>-2<\/small>/);
  assert.match(zeHtml([{ ...entry(12, 0, '平') }], 0, true), /<b>戊子日<\/b><\/span>.*<span class="ze__v">平<small>0<\/small>/);
  assert.equal(zeHtml([], 0, false), '<li class="ze__none">此间无可列之时</li>');
});
