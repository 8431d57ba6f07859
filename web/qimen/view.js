// Views of a Qi Men plate: pure functions from a plate and its readings to
// HTML strings, shared by the page and the chart an AI host embeds, so both
// look exactly alike. Nothing here touches the page.

import { GAN } from '../shared/ganzhi.js';
import { civilAt, civilOfClock, clockOfInstant, gregDayNo } from '../shared/calendar.js';
import { esc } from '../shared/html.js';
import { GONG, STAR, STAR_JI, MEN, YUAN, LAYOUT, termAfter } from './qimen.js';
import { gongReading, SHEN_SAY, STAR_SAY } from './duan.js';

export const LEGEND =
  '上南下北 &middot; 左上八神、右上天盘干、中为九星八门、右下地盘干 &middot; <em>日</em><em>时</em>标日干、时干所落之宫 &middot; <b>空</b>为旬空、<b>马</b>为驿马 &middot; 朱书者吉门吉星 &middot; 星门旁小字为月令旺衰';

export const VERDICT_CLS = { 吉: 'is-ji', 小吉: 'is-ji', 平: '', 小凶: 'is-xiong', 凶: 'is-xiong' };

const NUMERALS = '〇一二三四五六七八九';
const WEEKDAY = '日一二三四五六';
const FOE_NOTE = '；此为忌神，逢凶失令反于我有利，故下列反论';

const cls = (...names) => names.filter(Boolean).join(' ');
const toneCls = (ji) => (ji.includes('吉') ? 'is-ji' : ji === '凶' ? 'is-xiong' : '');
const pad2 = (n) => String(n).padStart(2, '0');
const dun = (plate) => (plate.yang ? '阳遁' : '阴遁');
const yongGongs = (reading) => new Set((reading?.yong ?? []).map((u) => u.gong));

/** Star name as a reading writes it, with "（禽寄）" where 天芮 carries 天禽. */
export const starLabel = (plate, g) => STAR[plate.tian[g].star].name + (plate.tian[g].qin ? '（禽寄）' : '');

/** The hover tip of a palace cell. */
function tipOf(plate, g) {
  const t = plate.tian[g];
  const { gua, dir } = GONG[g];
  const shen = plate.shenNames[plate.shen[g]];
  const door = MEN[plate.men[g]];
  return `${gua}宫（${dir}） · ${shen} · ${starLabel(plate, g)}（${STAR_JI[t.star]}） · ${door.name}（${door.ji}） · `
    + `天盘${t.gan.join('')} 加 地盘${plate.di[g]}`;
}

function tagsOf(plate, g, yong) {
  const tags = [];
  if (plate.dayGong === g) tags.push('<i class="tag">日</i>');
  if (plate.jia !== '日' && plate.hourGong === g) tags.push(`<i class="tag tag--shi">${plate.jia}</i>`);
  if (plate.kong.some((k) => k.gong === g)) tags.push('<i class="tag tag--mute">空</i>');
  if (plate.ma.gong === g) tags.push('<i class="tag tag--mute">马</i>');
  if (yong.has(g)) tags.push('<i class="tag tag--yong">用</i>');
  return tags.join('');
}

function midCell(plate) {
  return `<div class="gong gong--mid" aria-label="中宫，地盘${plate.di[5]}">`
    + `<span class="gong__mid">${dun(plate)}<b>${NUMERALS[plate.ju]}</b>局</span>`
    + `<span class="gong__di">${plate.di[5]}</span>`
    + '<span class="gong__name">中五 · 寄坤</span></div>';
}

/** The nine cells of the board in LAYOUT order; `reading` marks the useful gods, `sel` the chosen palace. */
export function panHtml(plate, reading = null, sel = null) {
  const yong = yongGongs(reading);
  return LAYOUT.map((g) => {
    if (!plate.tian[g]) return midCell(plate);
    const t = plate.tian[g];
    const info = gongReading(plate, g);
    const tip = esc(tipOf(plate, g));
    const isFu = plate.fuAt === g;
    const shen = info.shen.name;
    const star = `<b class="${cls('gong__star', info.star.ji.includes('吉') && 'is-ji')}">${info.star.name}`
      + `${t.qin ? '<small>禽</small>' : ''}<i class="st">${info.star.state}</i></b>`;
    const door = `<b class="${cls('gong__men', info.men.ji === '吉' && 'is-ji')}">${info.men.name}`
      + `<i class="st">${info.men.state}</i></b>`;
    return `<div class="${cls('gong', isFu && 'is-fu', sel === g && 'is-sel', yong.has(g) && 'is-yong')}" data-g="${g}" `
      + `role="button" tabindex="0" aria-pressed="${sel === g}" title="${tip}" aria-label="${tip}">`
      + `<span class="gong__tags">${tagsOf(plate, g, yong)}</span>`
      + `<span class="gong__top"><span class="${cls('gong__shen', shen === '值符' && 'is-fu')}">${shen}</span>`
      + `<span class="gong__tian">${t.gan.join('')}</span></span>`
      + `<span class="gong__core">${star}${door}</span>`
      + `<span class="gong__foot"><span class="gong__name">${GONG[g].gua} · ${GONG[g].dir}</span>`
      + `<span class="gong__di">${plate.di[g]}</span></span></div>`;
  }).join('');
}

const factorLi = (f) => `<li${f.pt > 0 ? ' class="is-up"' : f.pt < 0 ? ' class="is-down"' : ''}>${esc(f.say)}</li>`;

/** The question reading: `sub` for the rule, `html` for the pane. */
export function wenHtml(plate, reading) {
  const me = reading.me;
  const sub = `${reading.shi.key} · ${reading.shi.say} · 日干${GAN[plate.day % 10]}落${GONG[me].gua}宫为求测之人`;
  const gods = reading.yong.map((u) => `${u.name}落${GONG[u.gong].dir}`).join('，');
  let html = `<p class="wen__head"><b class="${cls('wen__v', VERDICT_CLS[reading.verdict])}">${reading.verdict}</b>`
    + `<span>${esc(gods)}</span></p>`;
  for (const u of reading.yong) {
    html += `<div class="wen__row" data-g="${u.gong}" role="button" tabindex="0">`
      + `<p class="wen__name"><b>${esc(u.name)}</b><i class="${cls('wen__tag', VERDICT_CLS[u.verdict])}">${u.verdict}</i>`
      + `<span class="wen__at">${GONG[u.gong].gua}宫 · ${GONG[u.gong].dir}</span></p>`
      + `<p class="wen__why">${esc(u.why)}${u.foe ? FOE_NOTE : ''}</p>`
      + `<ul class="wen__list">${u.factors.map(factorLi).join('')}</ul></div>`;
  }
  if (reading.extra.length) {
    html += `<ul class="wen__list wen__list--whole">${reading.extra.map(factorLi).join('')}</ul>`;
  }
  return { sub, html };
}

function jieRow(caption, { name, ji, meta, say }) {
  return `<div class="jie__row"><dt>${caption}</dt><dd>`
    + (name ? `<b class="${cls('jie__name', toneCls(ji))}">${esc(name)}</b><i class="jie__ji">${ji}</i>` : '')
    + (meta ? `<span class="jie__meta">${esc(meta)}</span>` : '')
    + `<span class="jie__say">${esc(say)}</span></dd></div>`;
}

/** The palace reading of palace g: `sub` for the rule, `html` for the list. */
export function gongHtml(plate, g) {
  const { gua, dir, wx } = GONG[g];
  const roles = [];
  if (plate.dayGong === g) roles.push('日干（求测之人）');
  if (plate.jia !== '日' && plate.hourGong === g) roles.push(`${plate.jia}干（所问之事）`);
  if (plate.fuAt === g) roles.push('值符');
  if (plate.menTo === g) roles.push('值使');
  const sub = `${gua}宫 · ${dir} · ${wx}${roles.length ? ` · ${roles.join('、')}` : ''}`;
  if (!plate.tian[g]) return { sub, html: '' };

  const fei = plate.pan === '飞';
  const r = gongReading(plate, g);
  const rows = [
    jieRow(fei ? '九神' : '八神', { name: r.shen.name, ji: r.shen.ji, say: SHEN_SAY[r.shen.name].say }),
    jieRow('九星', {
      name: starLabel(plate, g),
      ji: r.star.ji,
      meta: `${r.star.wx} · ${plate.yueWx}令${r.star.state}`,
      say: STAR_SAY[plate.tian[g].star],
    }),
    jieRow(fei ? '九门' : '八门', {
      name: r.men.name,
      ji: r.men.ji,
      meta: `${r.men.wx} · ${plate.yueWx}令${r.men.state} · ${r.men.gong.name}`,
      say: `${r.men.say}。${r.men.gong.say}`,
    }),
    ...r.keying.map((k) => jieRow('克应', { name: k.name, ji: k.ji, meta: `天盘${k.tian} 加 地盘${k.di}`, say: k.say })),
  ];
  const more = [];
  if (r.kong) more.push('旬空：事多虚而不实，待出空方应');
  if (r.ma) more.push('驿马：主动、远行、变动快');
  for (const m of r.marks) if (m.name !== '门迫') more.push(`${m.name}：${m.say}`);
  if (more.length) rows.push(jieRow('另见', { say: more.join('；') }));
  return { sub, html: rows.join('') };
}

/** The pattern list: whole-plate marks, then the palace marks. */
export function geHtml(plate) {
  const rows = [
    ...plate.marks.whole.map((m) => ({ ...m, where: '全盘' })),
    ...plate.marks.gongs.map((m) => ({ ...m, where: `${GONG[m.gong].gua}宫` })),
  ];
  if (!rows.length) {
    return {
      sub: '此局无显格',
      html: '<li class="ge__row"><span class="ge__say">无伏吟反吟，亦无常引之吉凶格。看值符值使与日时两干所落之宫即可。</span></li>',
    };
  }
  const j = rows.filter((m) => m.ji === '吉').length;
  return {
    sub: `${rows.length} 样 · 吉 ${j} 凶 ${rows.length - j}`,
    html: rows.map((m) => `<li class="${cls('ge__row', m.ji === '吉' && 'is-ji')}"><span class="ge__where">${m.where}</span>`
      + `<em class="ge__name">${esc(m.name)}</em><span class="ge__say">${esc(m.say)}</span></li>`).join(''),
  };
}

/** "M月D日 HH:mm" of an instant, on the given zone's clock or else the machine's. */
export function termClock(ms, tzMin) {
  const c = Number.isFinite(tzMin) ? civilAt(ms, tzMin) : civilOfClock(clockOfInstant(ms));
  return `${c.m}月${c.d}日 ${pad2(c.h)}:${pad2(c.mi)}`;
}

function whyRow(plate) {
  const yuan = YUAN[plate.yuan];
  switch (plate.jia) {
    case '日':
      return ['定元', `${plate.yang ? '冬至' : '夏至'}后甲子起，六十日一元，今属${yuan}`];
    case '月':
      return ['定元', `五年一元，符头之年支定${yuan}，只用阴遁`];
    case '年':
      return ['定元', `六十年一元，今属${yuan}（1984—2043 为下元），只用阴遁`];
    default:
      if (plate.ding === '置闰') {
        const shift = plate.juTerm.index !== plate.term.index ? `，节气已是${plate.term.name}` : '';
        return ['符头', `${plate.fuName}日 · 用${plate.juTerm.name}${plate.run ? '（闰）' : ''}${yuan}${shift}`];
      }
      return ['符头', `${plate.fuName}日（${plate.fuName[1]}支，定${yuan}）`];
  }
}

/** The ju box: `html` rows and the note on when the ju changes (时家 under 拆补 only). */
export function juHtml(plate, tzMin) {
  const gua = (g) => GONG[g].gua;
  const rows = [
    ['节气', `${plate.term.name} · ${termClock(plate.term.ms, tzMin)} 交`],
    ['遁局', `${plate.jia}家${plate.pan}盘 · ${dun(plate)}${plate.ju}局 · ${YUAN[plate.yuan]}`],
    whyRow(plate),
    ['起柱', `${plate.jia}柱${plate.pillarName}${plate.jia === '时' ? ` · ${plate.dayName}日` : ''}`],
    ['旬首', `${plate.xunName}，遁于${plate.xunYi} · 落${gua(plate.xunGong)}${plate.pan !== '飞' && plate.xunGong === 5 ? '（中五寄坤）' : ''}`],
    ['值符', `${STAR[plate.zhiFu].name} · 加${plate.jia}干落${gua(plate.fuAt)}宫`],
    ['值使', `${MEN[plate.zhiShi].name} · 走${plate.steps}步落${gua(plate.menTo)}宫`],
    ['旬空', plate.kong.map((k) => `${k.zhi}（${gua(k.gong)}）`).join(' ')],
    ['驿马', `${plate.ma.zhi}（${gua(plate.ma.gong)}）`],
  ];
  let note = '';
  if (plate.jia === '时' && plate.ding !== '置闰') {
    const next = termAfter(plate.ms);
    if (next) note = `下一气${next.name}在 ${termClock(next.ms, tzMin)}，届时换局`;
  }
  return { html: rows.map(([dt, dd]) => `<div><dt>${dt}</dt><dd>${dd}</dd></div>`).join(''), note };
}

/** Weekday character (日 for Sunday) of a clock date. */
export function weekdayOf(date) {
  const n = gregDayNo(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
  return WEEKDAY[(((n + 4) % 7) + 7) % 7];
}

/** The hour picker's rows; `cur` is the slot being charted (ms) and `byDay` the day family's list. */
export function zeHtml(list, cur, byDay) {
  if (!list.length) return '<li class="ze__none">此间无可列之时</li>';
  return list.map((e, i) => {
    const c = civilOfClock(e.when);
    let when = `${c.m}月${c.d}日 周${weekdayOf(e.when)}`;
    if (byDay) {
      when += `<b>${e.dayName}日</b>`;
    } else {
      const h = e.when.getUTCHours();
      when += `<b>${e.hourName[1]}时</b><i>${pad2(h === 0 ? 23 : h - 1)}–${pad2(h + 1)}点</i>`;
    }
    const main = `${e.main.name}落${e.main.dir}${e.ge.length ? ` · ${e.ge.join('、')}` : ''}`;
    const score = e.score > 0 ? `+${e.score}` : String(e.score);
    return `<li><button type="button" class="${cls('ze__row', e.when.getTime() === cur && 'is-cur')}" data-i="${i}">`
      + `<span class="ze__when">${when}</span><span class="ze__main">${esc(main)}</span>`
      + `<span class="${cls('ze__v', VERDICT_CLS[e.verdict])}">${e.verdict}<small>${score}</small></span></button></li>`;
  }).join('');
}
