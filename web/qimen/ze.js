// The hour picker's controller. Its list is kept while its key holds, so that
// paging through plates does not reorder it; the key carries everything the
// list depends on, the present's slot included.

import { clockNow } from '../shared/calendar.js';
import { zeshi } from './zeshi.js';
import { zeHtml } from './view.js';
import { zeKey, zeSub, slotOf } from './flow.js';
import { pageScroller } from '../shared/page-scroll.js';

/** Mounts the picker; `page` holds win, el, state and render. */
export function mountZe(page) {
  const { win, el, state } = page;
  let key = null;
  let list = [];

  function renderZe() {
    const { jia } = state.opts;
    const off = jia === '月' || jia === '年';
    el.zeWrap.hidden = off;
    if (off) return;
    const now = clockNow();
    const k = zeKey(state, now);
    if (k !== key) {
      key = k;
      list = zeshi({ from: now, days: state.days, shi: state.shi, night: state.night, opts: { ...state.opts } });
    }
    const byDay = jia === '日';
    el.zeTitle.textContent = byDay ? '择日' : '择时';
    el.zeNight.closest('label').hidden = byDay;
    el.zeSub.textContent = zeSub(state, list.length);
    for (const b of el.zeDays.querySelectorAll('button[data-d]')) {
      b.setAttribute('aria-checked', String(Number(b.dataset.d) === state.days));
    }
    el.zeNight.checked = state.night;
    page.put(el.ze, zeHtml(list, slotOf(state.when, jia).getTime(), byDay));
  }

  el.ze.addEventListener('click', (e) => {
    const b = e.target.closest('.ze__row');
    const entry = b && list[Number(b.dataset.i)];
    if (!entry) return;
    state.when = new Date(entry.when.getTime());
    state.tzMin = null;
    state.sel = null;
    page.render();
    pageScroller(win.document).scrollTo({ top: 0, behavior: 'smooth' });
  });

  el.zeDays.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-d]');
    if (!b) return;
    state.days = Number(b.dataset.d);
    page.render();
  });

  el.zeNight.addEventListener('change', () => {
    state.night = el.zeNight.checked;
    page.render();
  });

  return { render: renderZe };
}
