// The three tabs (象意起卦, 时辰起卦, 历史卦例): switching resets the plate and
// the region of the tab that opens, moves the focus and, on the time tab,
// casts the present.

import { tabBeside } from './flow.js';

const TABS = { xiang: 'tabXiang', shi: 'tabShi', li: 'tabLi' };
const PANES = { xiang: 'paneXiang', shi: 'paneShi', li: 'paneLi' };
export const HASH = { xiang: '', shi: '#shi', li: '#li' };

/** Mounts the tabs; `page` holds doc, win, el, state and the other controllers. Returns `switchTab`. */
export function mountTabs(page) {
  const { doc, win, el, state } = page;

  function switchTab(mode, { restoring = false } = {}) {
    state.mode = mode;
    for (const [m, id] of Object.entries(TABS)) {
      el[id].setAttribute('aria-selected', String(m === mode));
      el[id].tabIndex = m === mode ? 0 : -1;
      el[PANES[m]].hidden = m !== mode;
    }
    el.xiangField.hidden = mode !== 'xiang';
    el.cast.hidden = mode !== 'shi';
    page.plate.alert('');
    page.journal.clear();
    page.plate.reset();
    if (mode === 'xiang') {
      page.tiles.clear();
      page.picker.clear();
    } else if (mode === 'li') {
      page.journal.render();
    } else {
      state.when.follow = true;
      page.when.render();
    }
    page.journal.syncSave();
    if (restoring) return;
    const url = new URL(win.location.href);
    win.history.replaceState(null, '', url.pathname + url.search + HASH[mode]);
    if (mode === 'xiang') page.tiles.focus();
    else if (mode === 'shi') el.cast.focus();
    if (mode === 'shi') page.plate.cast();
  }

  for (const [m, id] of Object.entries(TABS)) {
    el[id].addEventListener('click', () => {
      if (state.mode !== m) switchTab(m);
    });
  }
  doc.querySelector('.mode').addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    const to = tabBeside(state.mode, e.key);
    switchTab(to);
    el[TABS[to]].focus();
  });

  return switchTab;
}
