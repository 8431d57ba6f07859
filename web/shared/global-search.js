// Space searches the tools and the I Ching from any page; Escape goes back.
// The hint sits in the page's crown (the portal's header), the dialog at the
// end of the body.
import { searchArts } from './navigation.js';
import { languageHref } from './language-route.js';
import { ORNAMENTS } from './ornaments.js';

const ORNAMENT_KEY = 'shared.ornament.v1';
const STYLES = ['xiangyun', 'juancao'];
const DEFAULT_STYLE = 'juancao';

function readStyle(storage) {
  try {
    const value = storage?.getItem(ORNAMENT_KEY);
    return STYLES.includes(value) ? value : DEFAULT_STYLE;
  } catch {
    return DEFAULT_STYLE;
  }
}

const svgOf = (style, mirrored) => `<svg viewBox="0 0 42 14" fill="none" stroke="currentColor" stroke-width="1" stroke-linecap="round"${mirrored ? ' transform="scale(-1 1)"' : ''}>${ORNAMENTS[style]}</svg>`;

// An empty box lists the ten tools and nothing else, as the index would.
function toolsOnly() {
  const items = searchArts('').map((a) => ({
    id: `art-${a.id}`, kind: 'art', name: a.name, note: a.note, href: a.href, classical: false,
  }));
  return { items, total: items.length };
}

const isComposing = (event) => event.isComposing || event.keyCode === 229;

function isEditable(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]')) return true;
  return el.isContentEditable;
}

function mount(doc) {
  const win = doc.defaultView;
  const host = doc.querySelector('.crown__extra, .gate');
  if (!host) return;
  let storage = null;
  try {
    storage = win.localStorage;
  } catch {
    storage = null;
  }
  let style = readStyle(storage);

  // ---- Hint ----
  const hint = doc.createElement('span');
  hint.className = 'global-search-hint';
  const ornament = () => {
    const span = doc.createElement('span');
    span.className = 'global-search-orn';
    span.setAttribute('aria-hidden', 'true');
    return span;
  };
  const ornaments = [ornament(), ornament()];
  const paintOrnaments = () => {
    ornaments.forEach((o, i) => {
      o.dataset.style = style;
      o.innerHTML = svgOf(style, i === 1);
    });
  };
  paintOrnaments();
  const trigger = doc.createElement('button');
  trigger.type = 'button';
  trigger.className = 'global-search-trigger';
  trigger.setAttribute('aria-haspopup', 'dialog');
  trigger.setAttribute('aria-controls', 'globalSearch');
  trigger.setAttribute('aria-keyshortcuts', 'Space');
  trigger.innerHTML = '按 <kbd>空格</kbd> 搜索术数与卦';
  hint.append(ornaments[0], trigger, ornaments[1]);
  host.append(hint);
  for (const o of ornaments) {
    o.addEventListener('click', () => {
      style = style === 'juancao' ? 'xiangyun' : 'juancao';
      paintOrnaments();
      try {
        storage?.setItem(ORNAMENT_KEY, style);
      } catch {
        // Only this page remembers it.
      }
    });
  }

  // ---- Dialog ----
  const dialog = doc.createElement('dialog');
  dialog.id = 'globalSearch';
  dialog.className = 'global-search';
  dialog.setAttribute('aria-labelledby', 'globalSearchTitle');
  dialog.innerHTML = '<div class="global-search__head"><h2 id="globalSearchTitle">搜索术数与卦</h2></div>'
    + '<input id="globalSearchInput" class="global-search__input" type="text" role="combobox" aria-label="搜索术数与卦"'
    + ' aria-autocomplete="list" aria-expanded="false" aria-controls="globalSearchResults"'
    + ' placeholder="术名、卦名或经文，如 水天需、水天 需" autocomplete="off" spellcheck="false" autofocus>'
    + '<p id="globalSearchStatus" class="global-search__status" role="status"></p>'
    + '<div id="globalSearchResults" class="global-search__results" role="listbox" aria-label="搜索结果"></div>';
  doc.body.append(dialog);
  const input = dialog.querySelector('input');
  const status = dialog.querySelector('.global-search__status');
  const list = dialog.querySelector('.global-search__results');
  const routed = doc.documentElement.hasAttribute('data-language-route');
  let rows = [];
  let selected = -1;
  let returnTo = null;
  let overflow = '';

  const hrefOf = (href) => (routed ? languageHref(href, win.location.href, doc.documentElement.lang) : href);
  const currentPath = win.location.pathname;

  function select(index) {
    if (!rows.length) {
      selected = -1;
      input.removeAttribute('aria-activedescendant');
      return;
    }
    selected = ((index % rows.length) + rows.length) % rows.length;
    rows.forEach((row, i) => row.setAttribute('aria-selected', i === selected ? 'true' : 'false'));
    input.setAttribute('aria-activedescendant', rows[selected].id);
    rows[selected].scrollIntoView({ block: 'nearest' });
  }

  // The index carries the whole text of the classic: it is fetched once the
  // page has loaded, so that the page's load does not wait for it. A query
  // typed before it is there is answered when it comes.
  let searchGlobal = null;
  let fetching = null;
  const fetchIndex = () => {
    fetching ??= import('./global-search-index.js').then(
      (index) => {
        searchGlobal = index.searchGlobal;
        if (dialog.open) render();
      },
      () => {
        fetching = null; // asked again at the next query
      },
    );
  };
  if (doc.readyState === 'complete') fetchIndex();
  else win.addEventListener('load', fetchIndex, { once: true });

  function render() {
    const blank = input.value.trim() === '';
    if (!searchGlobal && !blank) {
      fetchIndex();
      rows = [];
      list.replaceChildren();
      status.textContent = '';
      select(0);
      return;
    }
    const { items, total } = searchGlobal ? searchGlobal(input.value) : toolsOnly();
    rows = items.map((item, i) => {
      const a = doc.createElement('a');
      a.id = `globalSearch-${item.id}`;
      a.className = 'global-search__result';
      a.setAttribute('role', 'option');
      a.tabIndex = -1;
      a.href = hrefOf(item.href);
      const name = doc.createElement('span');
      name.className = 'global-search__name';
      name.textContent = item.name;
      const note = doc.createElement('span');
      note.className = 'global-search__note';
      note.textContent = item.note;
      if (item.classical) note.dataset.classical = '';
      const go = doc.createElement('span');
      go.className = 'global-search__go';
      const here = item.kind === 'art' && currentPath.endsWith(`/${item.href}`);
      go.textContent = item.kind !== 'art' ? '查看经文' : here ? '当前' : '前往';
      if (here) a.setAttribute('aria-current', 'page');
      a.append(name, note, go);
      a.addEventListener('pointermove', () => {
        if (selected !== i) select(i);
      });
      return a;
    });
    list.replaceChildren(...rows);
    if (!rows.length) status.textContent = '未找到结果，试试「八字」「水天需」「潜龙勿用」或拼音。';
    else if (blank) status.textContent = '';
    else status.textContent = `共 ${total} 项结果${total > rows.length ? `，显示前 ${rows.length} 项` : ''}`;
    select(0);
  }

  function open() {
    if (dialog.open) {
      input.focus();
      input.select();
      return;
    }
    returnTo = doc.activeElement;
    overflow = doc.body.style.overflow;
    input.value = '';
    dialog.showModal();
    doc.body.style.overflow = 'hidden';
    input.setAttribute('aria-expanded', 'true');
    render();
    input.focus();
  }

  dialog.addEventListener('close', () => {
    doc.body.style.overflow = overflow;
    input.setAttribute('aria-expanded', 'false');
    returnTo?.focus?.({ preventScroll: true });
    returnTo = null;
  });
  dialog.addEventListener('click', (event) => {
    if (event.target !== dialog) return;
    const r = dialog.getBoundingClientRect();
    const inside = event.clientX >= r.left && event.clientX <= r.right && event.clientY >= r.top && event.clientY <= r.bottom;
    if (!inside) dialog.close();
  });
  input.addEventListener('input', render);
  input.addEventListener('keydown', (event) => {
    if (isComposing(event)) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      select(selected + (event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter' && selected >= 0) {
      event.preventDefault();
      rows[selected].click();
    }
  });
  trigger.addEventListener('click', open);

  // A jump within the same page (another hexagram of the reader) reloads it,
  // because pages read their state only when they load.
  list.addEventListener('click', (event) => {
    const a = event.target.closest('a');
    if (!a || event.defaultPrevented) return;
    const to = new URL(a.href, win.location.href);
    const here = win.location;
    if (to.origin !== here.origin || to.pathname !== here.pathname || to.search !== here.search) return;
    event.preventDefault();
    if (to.hash !== here.hash) win.history.pushState({ ...(win.history.state ?? {}), globalSearch: true }, '', to.href);
    win.location.reload();
  });
  const enteredBySearch = Boolean(win.history.state?.globalSearch);
  win.addEventListener('popstate', (event) => {
    if (enteredBySearch || event.state?.globalSearch) win.location.reload();
  });

  // ---- Global keys ----
  function goBack() {
    const ref = doc.referrer;
    let sameOrigin = false;
    try {
      sameOrigin = Boolean(ref) && new URL(ref).origin === win.location.origin;
    } catch {
      sameOrigin = false;
    }
    if (sameOrigin && win.history.length > 1) {
      win.history.back();
      return;
    }
    const path = win.location.pathname;
    if (path.endsWith('/') || path.endsWith('/index.html')) return;
    win.location.href = hrefOf('./');
  }

  doc.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || isComposing(event) || event.repeat) return;
    if (event.metaKey || event.ctrlKey || event.altKey) return;
    if (doc.querySelector('dialog[open]')) return;
    const el = event.target;
    if (isEditable(el) && !el.closest('[data-global-shortcuts]')) {
      if (event.key === 'Escape' && el.closest('[data-esc-back]') && el.value === '') {
        event.preventDefault();
        goBack();
      }
      return;
    }
    if (event.key === ' ' && !event.shiftKey) {
      if (el?.closest?.('[role="menu"], [role="listbox"]')) return;
      event.preventDefault();
      open();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      goBack();
    }
  });
}

if (typeof document !== 'undefined') mount(document);
