// The timing layers' controller: the decade, year and month rows of the
// timing dialog with their arrows and wheel, the way back to the natal chart
// and the toggle's badge. It changes `state.timing` and the selection follows.

import { clockNow } from '../shared/calendar.js';
import { GAN, GAN_WX, ZHI, ZHI_WX } from '../shared/ganzhi.js';
import { WHEEL_STEP } from '../shared/dial.js';
import { keepInPlace } from '../shared/step-place.js';
import { decadePeriods } from './ziwei.js';
import { MOVES, followPalace, timingOf, doujunOf, fortuneBadge } from './flow.js';

const wxOf = (ch) => {
  const g = GAN.indexOf(ch);
  if (g >= 0) return GAN_WX[g];
  const z = ZHI.indexOf(ch);
  return z >= 0 ? ZHI_WX[z] : '';
};
const gzHtml = (text) => [...text].map((ch) => `<span data-wx="${wxOf(ch)}">${ch}</span>`).join('');

/** Mounts the timing rows; `page` holds el, state and render. */
export function mountTiming(page) {
  const { el, state } = page;
  const wheelSums = { decade: 0, year: 0, month: 0 };

  function tryMove(kind, dir) {
    try {
      return MOVES[kind](state.chart, state.timing, dir, clockNow().getUTCFullYear());
    } catch {
      return null;
    }
  }

  function applyMove(kind, dir) {
    const next = tryMove(kind, dir);
    if (!next) return false;
    state.timing = next;
    state.selected = followPalace(timingOf(state.chart, next));
    return true;
  }

  function render() {
    const chart = state.chart;
    const timing = timingOf(chart, state.timing);
    const P = chart.palaces;
    el.fortuneState.textContent = fortuneBadge(chart, timing);
    el.fortuneToggle.classList.toggle('is-active', Boolean(timing));
    el.decadeNote.textContent = `${chart.bureau.name} · ${chart.bureau.number}岁起限 · ${chart.forward ? '顺' : '逆'}行`;
    el.fortuneBack.disabled = !timing;
    const first = decadePeriods(chart)[0];
    const rows = [];
    const row = (kind, label, on, main, sub) => {
      const prev = tryMove(kind, -1) ? '' : ' disabled';
      const next = tryMove(kind, 1) ? '' : ' disabled';
      rows.push(`<div class="fortune-row" data-fortune="${kind}"><span class="fortune-label">${label}</span>`
        + `<span class="fortune-mid" aria-live="polite"><span class="fortune-main${on ? '' : ' is-off'}">${main}</span><small>${sub}</small></span>`
        + `<span class="fortune-arrows"><button type="button" class="fortune-nav" data-nav="-1" aria-label="上一个${label}"${prev}>‹</button>`
        + `<button type="button" class="fortune-nav" data-nav="1" aria-label="下一个${label}"${next}>›</button></span></div>`);
    };
    if (timing) {
      const d = timing.period;
      row('decade', '大限', true, `<em>${P[d.index].name}</em>${gzHtml(timing.decade.ganzhi)}`,
        `${d.ages[0]}–${d.ages[1]}岁 · ${d.years[0]}–${d.years[1]}`);
    } else {
      row('decade', '大限', false, '本命', `首限 ${first.ages[0]}–${first.ages[1]}岁`);
    }
    if (timing?.annual) {
      const a = timing.annual;
      row('year', '流年', true, `<em>${a.year}</em>${gzHtml(a.ganzhi)}`, `${a.age}岁 · 流命 ${ZHI[a.life]}`);
    } else {
      row('year', '流年', false, '未选', timing ? `${timing.period.years[0]}–${timing.period.years[1]}年` : '先选大限');
    }
    if (timing?.monthly) {
      const m = timing.monthly;
      row('month', '流月', true, `<em>${m.name}</em>${gzHtml(m.ganzhi)}`, `月命 ${ZHI[m.life]} · 斗君 ${ZHI[doujunOf(chart, timing)]}`);
    } else {
      row('month', '流月', false, '未选', timing?.annual ? `斗君 · ${ZHI[doujunOf(chart, timing)]}` : '先选流年');
    }
    el.fortuneRows.innerHTML = rows.join('');
  }

  el.fortuneRows.addEventListener('click', (e) => {
    const b = e.target.closest?.('.fortune-nav');
    if (!b || b.disabled) return;
    const kind = b.closest('.fortune-row').dataset.fortune;
    const dir = Number(b.dataset.nav);
    const find = () => el.fortuneRows.querySelector(`[data-fortune="${kind}"] [data-nav="${dir}"]`);
    let moved = false;
    keepInPlace(page.doc, find, () => {
      moved = applyMove(kind, dir);
      if (moved) page.render();
    });
    if (!moved) return;
    const rowEl = el.fortuneRows.querySelector(`[data-fortune="${kind}"]`);
    const same = rowEl.querySelector(`[data-nav="${dir}"]`);
    (same.disabled ? rowEl.querySelector(`[data-nav="${-dir}"]`) : same).focus();
  });
  el.fortuneRows.addEventListener('wheel', (e) => {
    const rowEl = e.target.closest?.('.fortune-row');
    if (!rowEl) return;
    e.preventDefault();
    const kind = rowEl.dataset.fortune;
    if (e.deltaY === 0) return;
    wheelSums[kind] += e.deltaY;
    let moved = false;
    while (Math.abs(wheelSums[kind]) >= WHEEL_STEP) {
      const dir = wheelSums[kind] > 0 ? -1 : 1;
      wheelSums[kind] -= Math.sign(wheelSums[kind]) * WHEEL_STEP;
      if (applyMove(kind, dir)) moved = true;
    }
    if (moved) page.render();
  }, { passive: false });
  el.fortuneBack.addEventListener('click', () => {
    state.timing = { decade: null, year: null, month: null };
    state.selected = null;
    page.render();
    el.fortuneRows.querySelector('[data-nav="1"]')?.focus();
  });

  return { render };
}
