// HTML strings of the four-pillar chart: the chart table, the flow panel and
// the quick clash table. Pure (no DOM): the page and the embedded chart of the
// AI tools draw with the same functions, so both look alike.

import { GAN, ZHI, GAN_WX, ZHI_WX, jiaziName } from '../shared/ganzhi.js';
import { YEAR_MIN, YEAR_MAX, VERIFIED_MIN, VERIFIED_MAX } from '../shared/solar.js';
import { clockDate, civilOfClock, clockOfInstant } from '../shared/calendar.js';
import { esc } from '../shared/html.js';
import { paipan, PILLARS } from './bazi.js';
import { SHISHEN_NOTE, SHENSHA_TONE } from './data.js';
import { between, XC_OPTS, HE_SIDE } from './xingchong.js';
import { stepOfYear, liunian, liuyue, flowAt, liuri, liushi } from './dayun.js';

export const SHI_NAME = Object.freeze(ZHI.map((z) => `${z}时`));

const MINUTE = 60000;
const HOUR = 3600000;

/** Two-character name of a jiazi index. */
export const nameOf = (j) => jiaziName(j);

/** Whether a year can be a flow year: the last charted year has no months after it. */
export const yearOk = (y) => Number.isInteger(y) && y >= YEAR_MIN && y < YEAR_MAX;

const wxOf = (ch) => (GAN.includes(ch) ? GAN_WX[GAN.indexOf(ch)] : ZHI_WX[ZHI.indexOf(ch)]);

/** A large stem or branch in the look of the pinnable ones, not pinnable. */
export function benZi(pil, i, part) {
  const ch = part === 'g' ? pil.gan : pil.zhi;
  const wx = part === 'g' ? pil.ganWx : pil.zhiWx;
  return (
    `<span class="zi zi--still" data-k="${i}${part}" data-wx="${esc(wx)}">` +
    `<b>${esc(ch)}</b><span class="zi__wx">${esc(wx)}</span></span>`
  );
}

// The time board's pins, in the order the held row lists them.
export const PIN_ORDER = Object.freeze(['0g', '1g', '2g', '3g', '0z', '1z', '2z', '3z']);

/** The pinnable large characters of the time board, for gridHtml. */
export function pinZiOf(pins) {
  return (pil, i, part) => {
    const k = `${i}${part}`;
    const ch = part === 'g' ? pil.gan : pil.zhi;
    const wx = part === 'g' ? pil.ganWx : pil.zhiWx;
    const on = pins[k] === ch;
    const label = `${PILLARS[i]}${part === 'g' ? '天干' : '地支'} ${ch}，${on ? '已钉，点此释放' : '点此钉住'}`;
    return (
      `<button type="button" class="zi" data-pin data-k="${k}" data-zi="${esc(ch)}" data-wx="${esc(wx)}" ` +
      `aria-pressed="${on}" aria-label="${esc(label)}"><b>${esc(ch)}</b><span class="zi__wx">${esc(wx)}</span></button>`
    );
  };
}

const pinLabel = (k) => (k === '2g' ? '日主' : PILLARS[Number(k[0])].replace('柱', '') + (k[1] === 'g' ? '干' : '支'));

/** The held pins, each a button that releases it; '' when nothing is pinned. */
export function heldHtml(pins) {
  return PIN_ORDER.filter((k) => pins[k])
    .map((k) => {
      const ch = pins[k];
      const place = `grid-column:${Number(k[0]) + 1};grid-row:${k[1] === 'g' ? 1 : 2}`;
      return (
        `<button type="button" class="held" data-unpin="${k}" style="${place}" aria-label="${esc(`释放 ${pinLabel(k)} ${ch}`)}">` +
        `<span class="held__pos">${esc(pinLabel(k))}</span>` +
        `<span class="held__zi" data-wx="${esc(wxOf(ch))}">${esc(ch)}</span>` +
        '<span class="held__x" aria-hidden="true">✕</span></button>'
      );
    })
    .join('');
}

/** The walker's four pillars of a chart, the pinned characters marked. */
export function foundZhuHtml(chart, pins) {
  return chart.pillars
    .map((p, i) => {
      const b = (part, ch, wx) => `<b data-wx="${wx}"${pins[`${i}${part}`] ? ' class="is-pinned"' : ''}>${ch}</b>`;
      return `<span>${b('g', p.gan, p.ganWx)}${b('z', p.zhi, p.zhiWx)}</span>`;
    })
    .join('');
}

const small = (text) => `<span class="grid__cell--small">${esc(text)}</span>`;

const ROWS = [
  ['主神', (p) => {
    const note = SHISHEN_NOTE[p.zhu];
    const title = note ? ` title="${esc(`${p.zhu}：${note}`)}"` : '';
    return `<span class="grid__cell--zhu"${title}>${esc(p.zhu)}</span>`;
  }],
  ['天干', (p, i, zi) => zi(p, i, 'g')],
  ['地支', (p, i, zi) => zi(p, i, 'z')],
  ['藏干', (p) =>
    `<div class="cang">${p.cang
      .map((c) => `<span data-wx="${esc(c.wx)}"><b>${esc(c.gan)}</b>${esc(c.wx)}</span>`)
      .join('')}</div>`],
  ['藏神', (p) =>
    `<div class="cang">${p.cang
      .map((c) => {
        const note = SHISHEN_NOTE[c.shishen];
        return `<span${note ? ` title="${esc(note)}"` : ''}>${esc(c.shishen)}</span>`;
      })
      .join('')}</div>`],
  ['主坐', (p) => small(p.xingyun)],
  ['自坐', (p) => small(p.zizuo)],
  ['纳音', (p) => small(p.nayin)],
  ['神煞', (p) => {
    const list = p.shensha.length
      ? p.shensha.map((s) => `<span data-tone="${esc(SHENSHA_TONE[s] ?? 'ping')}">${esc(s)}</span>`).join('')
      : '<span>—</span>';
    return `<div class="sha">${list}</div>`;
  }],
];

function flowClass(i) {
  if (i < 4) return '';
  return i === 4 ? ' grid__flow grid__flow--first' : ' grid__flow';
}

/**
 * Cells of the chart table for pillar records (a caption column, then one
 * column per pillar); `zi(pillar, column, part)` draws the large characters.
 */
export function gridHtml(pillars, zi) {
  let html = '<div class="grid__cap"></div>';
  pillars.forEach((p, i) => {
    const sub = p.sub !== undefined && p.sub !== null && p.sub !== '' ? `<small>${esc(p.sub)}</small>` : '';
    html += `<div class="grid__head${flowClass(i)}">${esc(p.label)}${sub}</div>`;
  });
  for (const [cap, cell] of ROWS) {
    html += `<div class="grid__cap">${esc(cap)}</div>`;
    pillars.forEach((p, i) => {
      html += `<div class="grid__cell${flowClass(i)}">${p.empty ? small('—') : cell(p, i, zi)}</div>`;
    });
  }
  return html;
}

// The machine's clock: instants to clock dates (the face in the UTC fields).
// `tz` fixes the clock at an offset instead; the page always uses the machine's.
const faceAt = clockOfInstant;

const sameDay = (rec, face) =>
  rec.y === face.getUTCFullYear() && rec.m === face.getUTCMonth() && rec.d === face.getUTCDate();

const shiOfFace = (face) => Math.floor((face.getUTCHours() + 1) / 2) % 12;

const real = (step) => step && step.jiazi !== null;

/** Index of the first step that counts (the childhood span only when not empty). */
export function firstStep(luck) {
  return luck.steps.findIndex((s) => real(s) || (s.from !== null && s.from <= s.to));
}

function luckCol(luck, idx) {
  const step = idx !== null && idx >= 0 ? luck.steps[idx] : null;
  if (!step) return { label: '大运', jiazi: null, sub: '' };
  if (step.jiazi === null) return { label: '大运', jiazi: null, sub: '童限' };
  return { label: '大运', jiazi: step.jiazi, sub: step.from !== null ? String(step.from) : `第 ${idx + 1} 步` };
}

/**
 * Flow state of a luck record and a selection (null: the present), seen at
 * `nowMs`. Flow days and hours follow the machine's clock, or the clock of
 * `tz` minutes east when given.
 */
export function flowOf(luck, sel, sex, nowMs = Date.now(), tz) {
  const now = flowAt(nowMs);
  const s = sel
    ? { year: sel.year, month: sel.month, step: sel.step ?? null, day: sel.day ?? null, hour: sel.hour ?? null }
    : { year: now.year, month: now.month, step: luck.start ? stepOfYear(luck, now.year) : null, day: null, hour: null };
  const months = liuyue(s.year);
  const ri = liuri(s.year, s.month, tz);
  const atNow = s.year === now.year && s.month === now.month && s.day === null;

  const defMs = atNow ? nowMs : (Math.floor(ri.from / MINUTE) + 1) * MINUTE;
  const defFace = faceAt(defMs, tz);
  const defAt = faceAt(defMs + HOUR, tz);
  let defDay = ri.days.findIndex((d) => sameDay(d, defAt));
  if (defDay < 0) defDay = 0;

  const day = s.day !== null && s.day >= 0 && s.day < ri.days.length ? s.day : defDay;
  const hours = liushi(ri.days[day], ri.from, ri.to, tz);
  let hour = s.hour !== null ? s.hour : day === defDay ? shiOfFace(defFace) : null;
  if (hour === null || !hours[hour]?.ok) {
    const first = hours.findIndex((h) => h.ok);
    hour = first >= 0 ? first : null;
  }

  // A day that overlaps its month by less than a minute has no hour of its
  // own: its 流日 still shows, 流时 stays empty.
  let dayJ = ri.days[day].jiazi;
  let hourJ = null;
  let anchor = null;
  if (hour !== null) {
    const ms = atNow && s.hour === null ? nowMs : hours[hour].at;
    const anchorMs = Math.floor(ms / MINUTE) * MINUTE;
    const face = faceAt(anchorMs, tz);
    // The offset in force at the instant itself: inside an hour the zone
    // repeats, the face alone cannot tell the two passes apart.
    const chart = paipan(face, sex ?? 1, Number.isFinite(tz) ? tz : Math.round((face.getTime() - anchorMs) / MINUTE));
    dayJ = chart.pillars[2].jiazi;
    hourJ = chart.pillars[3].jiazi;
    anchor = face;
  }
  const dayDate = anchor ? civilOfClock(anchor) : civilOfDay(ri.days[day]);

  const month = months[s.month];
  const cols = [
    luckCol(luck, s.step),
    { label: '流年', jiazi: liunian(s.year), sub: String(s.year) },
    { label: '流月', jiazi: month.jiazi, sub: month.name },
    { label: '流日', jiazi: dayJ, sub: `${dayDate.m}/${dayDate.d}` },
    { label: '流时', jiazi: hourJ, sub: hour !== null ? SHI_NAME[hour] : '' },
  ];
  return {
    luck,
    sel: { year: s.year, month: s.month, step: s.step, day: s.day, hour: s.hour },
    months,
    now,
    cols,
    ri,
    day,
    hours,
    hour,
    atNow,
    tz,
  };
}

// Civil (Julian before the reform) reading of a flow day record.
function civilOfDay(rec) {
  return civilOfClock(clockDate(rec.y, rec.m, rec.d));
}

const gzHtml = (j) => {
  if (j === null || j === undefined) return '—';
  const g = GAN[j % 10];
  const z = ZHI[j % 12];
  return `<span data-wx="${GAN_WX[j % 10]}">${g}</span><span data-wx="${ZHI_WX[j % 12]}">${z}</span>`;
};

// Each part of a row's note ("2018–2027", "29岁") keeps to one line; a narrow
// panel wraps only between the parts.
const noteHtml = (note) =>
  note ? note.split(' · ').map((part) => `<span>${esc(part)}</span>`).join(' · ') : '';

function rowHtml(kind, label, pillar, note, prevOff, nextOff) {
  const nav = (dir, glyph, words, off) =>
    `<button type="button" class="flow__nav" data-nav="${dir}" aria-label="${esc(words + label)}"${off ? ' disabled' : ''}>${glyph}</button>`;
  return (
    `<div class="flow__row" data-flow="${kind}">` +
    `<span class="flow__label">${esc(label)}</span>` +
    `<span class="flow__gz" aria-live="polite">${pillar}</span>` +
    `<span class="flow__sub">${noteHtml(note)}</span>` +
    nav(-1, '‹', '上一个', prevOff) +
    nav(1, '›', '下一个', nextOff) +
    '</div>'
  );
}

/** The flow panel of a flow state. */
export function flowPanelHtml(f) {
  const { luck, sel, months, ri, day, hours, hour } = f;
  // No age before the year of birth.
  const age = (y) => (luck.birthYear !== null && luck.birthYear !== undefined && y >= luck.birthYear ? ` · ${y - luck.birthYear + 1}岁` : '');
  const dir = luck.forward ? '顺' : '逆';
  const note = luck.start
    ? `${luck.start.years} 岁 ${luck.start.months} 月起运 · ${dir}行`
    : `${dir}行 · ${VERIFIED_MIN}–${VERIFIED_MAX} 间无此八字，不计起运之岁`;

  let html = '';
  if (luck.guess) {
    const buttons = luck.guess.list
      .map((d, i) => {
        const text = `${clockYmdOf(d)} ${SHI_NAME[shiOfFace(d)]}`;
        return `<button type="button" class="flow__page" data-guess="${i}" aria-pressed="${i === luck.guess.idx}">${esc(text)}</button>`;
      })
      .join('');
    html += `<p class="flow__guess" title="径输八字无生辰，按八字在可排年限内寻得"><span>反推生辰</span>${buttons}</p>`;
  }
  html += `<p class="flow__note">${esc(note)}</p><div class="flow__rows">`;

  // Luck step row.
  const first = firstStep(luck);
  const last = luck.steps.length - 1;
  const stepIdx = sel.step !== null && sel.step >= 0 ? sel.step : null;
  const beforeAll = luck.start && first >= 0 && sel.year < luck.steps[first].from;
  if (stepIdx !== null) {
    const step = luck.steps[stepIdx];
    const pillar = step.jiazi === null ? '童限' : gzHtml(step.jiazi);
    const words = step.from !== null ? `${step.from}–${step.to}${age(step.from)}` : `第 ${stepIdx + 1} 步`;
    html += rowHtml('step', '大运', pillar, words, stepIdx <= first, stepIdx >= last);
  } else {
    const words = !luck.start ? '未择' : beforeAll ? '尚未出生' : '已过所排诸运';
    html += rowHtml('step', '大运', '—', words, !luck.start || beforeAll, Boolean(luck.start) && !beforeAll);
  }

  html += rowHtml('year', '流年', gzHtml(liunian(sel.year)), `${sel.year}${age(sel.year)}`, !yearOk(sel.year - 1), !yearOk(sel.year + 1));

  const month = months[sel.month];
  const jie = faceAt(month.ms, f.tz);
  const jc = civilOfClock(jie);
  html += rowHtml(
    'month', '流月', gzHtml(month.jiazi), `${month.name} ${jc.m}/${jc.d}`,
    sel.month === 0 && !yearOk(sel.year - 1), sel.month === 11 && !yearOk(sel.year + 1),
  );

  const dayRec = ri.days[day];
  const dc = civilOfDay(dayRec);
  html += rowHtml('day', '流日', gzHtml(dayRec.jiazi), `${dc.m}/${dc.d}`, false, false);
  html += rowHtml(
    'hour', '流时', hour !== null ? gzHtml(hours[hour].jiazi) : '—', hour !== null ? SHI_NAME[hour] : '', false, false,
  );
  html += '</div>';
  const hidden = f.atNow && sel.hour === null ? ' hidden' : '';
  html += `<button type="button" class="ghost flow__now" data-now${hidden}>回到此刻</button>`;
  return html;
}

function clockYmdOf(d) {
  const c = civilOfClock(d);
  return `${String(c.y).padStart(4, '0')}-${String(c.m).padStart(2, '0')}-${String(c.d).padStart(2, '0')}`;
}

const XC_SECTIONS = [
  ['a', '本命之内'],
  ['b', '运岁之内'],
  ['cross', '本命与运岁'],
];

function splitText(text) {
  const chars = [...text];
  let n = 0;
  while (n < chars.length && (GAN.includes(chars[n]) || ZHI.includes(chars[n]))) n++;
  const zi = chars
    .slice(0, n)
    .map((c) => `<b data-wx="${wxOf(c)}">${esc(c)}</b>`)
    .join('');
  const rest = esc(chars.slice(n).join('')).replace(/（[^（）]*）/g, (m) => `<small>${m}</small>`);
  return `<span class="xc__zi">${zi}</span><span class="xc__ming">${rest}</span>`;
}

/**
 * The quick clash table for the full column list (four natal pillars, then
 * the flow columns); `picked` is the key of the selected relation.
 */
export function xcHtml(full, picked = null) {
  const flowCols = [];
  for (let i = 4; i < full.length; i++) if (!full[i].empty) flowCols.push(i);
  const rel = between(full.slice(0, 4), flowCols.map((i) => full[i]), XC_OPTS);
  const column = {
    a: (k) => k,
    b: (k) => flowCols[k],
    cross: (k) => (k < 4 ? k : flowCols[k - 4]),
  };

  let html = '';
  for (const [group, title] of XC_SECTIONS) {
    const list = rel[group];
    html += `<section class="xc__sec"><h3 class="xc__head">${title}${list.length ? `<small>${list.length} 条</small>` : ''}</h3>`;
    if (!list.length) {
      html += '<p class="xc__none">无刑冲合会。</p></section>';
      continue;
    }
    const item = (r) => {
      const key = `${group}:${r.text}`;
      const parts = r.part === 'gz' ? ['g', 'z'] : [r.part];
      const lit = r.at.flatMap((k) => parts.map((p) => `${column[group](k)}${p}`)).join(' ');
      const clash = HE_SIDE[r.kind] ? '' : ' is-clash';
      return (
        `<li class="xc__item${clash}" tabindex="0" role="button" data-key="${esc(key)}" ` +
        `aria-pressed="${key === picked}" data-lit="${esc(lit)}">${splitText(r.text)}</li>`
      );
    };
    const half = (cap, items) =>
      `<div class="xc__half"><p class="xc__cap">${cap}</p>` +
      (items.length ? `<ul class="xc__list">${items.map(item).join('')}</ul>` : '<p class="xc__none">—</p>') +
      '</div>';
    html +=
      '<div class="xc__split">' +
      half('合 · 会', list.filter((r) => HE_SIDE[r.kind])) +
      half('刑 · 冲', list.filter((r) => !HE_SIDE[r.kind])) +
      '</div></section>';
  }
  return html;
}

