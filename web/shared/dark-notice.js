// A dark-mode extension that recolours the page in spite of its refusal gets
// a quiet notice at the bottom; dismissing it holds on this device.
export const DARK_NOTICE_TEXT = '识别到深色插件，建议关闭深色插件使用，以获得更好的视觉效果';
const DISMISSED_KEY = 'shared.darkNotice.v1';
const QUIET_MS = 300;

const NO_STORAGE = Object.freeze({ getItem: () => null, setItem: () => {} });

function invertAmount(filter) {
  let most = 0;
  for (const m of String(filter).matchAll(/invert\(\s*([^)]*)\)/gi)) {
    const arg = m[1].trim();
    let v = 1;
    if (arg !== '') {
      v = Number.parseFloat(arg);
      if (Number.isNaN(v)) continue;
      if (arg.endsWith('%')) v /= 100;
    }
    most = Math.max(most, v);
  }
  return most;
}

// rgb()/rgba() in comma or space syntax → [r, g, b, a], else null.
function parseRgb(value) {
  const m = /^rgba?\(\s*([^)]*)\)$/i.exec(String(value).trim());
  if (!m) return null;
  const parts = m[1].split(/\s*[,/]\s*|\s+/).filter(Boolean);
  if (parts.length !== 3 && parts.length !== 4) return null;
  const rgb = parts.slice(0, 3).map(Number);
  if (rgb.some((n) => Number.isNaN(n))) return null;
  let a = 1;
  if (parts.length === 4) {
    a = Number.parseFloat(parts[3]);
    if (Number.isNaN(a)) return null;
    if (parts[3].endsWith('%')) a /= 100;
  }
  return [...rgb, a];
}

function luminance([r, g, b]) {
  const lin = (c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function darkened({ backgrounds = [], filters = [], blends = [] } = {}) {
  if (filters.some((f) => invertAmount(f) >= 0.5)) return true;
  if (blends.some((b) => b === 'difference' || b === 'exclusion')) return true;
  for (const bg of backgrounds) {
    const c = parseRgb(bg);
    if (c && c[3] > 0.5) return luminance(c) < 0.4;
  }
  return false;
}

export function mountDarkNotice(doc, storage) {
  const win = doc.defaultView;
  const store = storage ?? NO_STORAGE;
  if (win.matchMedia?.('(forced-colors: active)').matches) return;
  try {
    if (store.getItem(DISMISSED_KEY)) return;
  } catch {
    // Unreadable: the notice may show.
  }
  let notice = null;
  let dismissed = false;
  let timer = 0;
  let observer = null;

  function sample() {
    const body = doc.body;
    if (!body) return null;
    const root = doc.documentElement;
    const rs = win.getComputedStyle(root);
    const bs = win.getComputedStyle(body);
    const blends = [...root.children, ...body.children]
      .filter((el) => el !== notice)
      .map((el) => win.getComputedStyle(el).mixBlendMode);
    return { backgrounds: [bs.backgroundColor, rs.backgroundColor], filters: [rs.filter, bs.filter], blends };
  }

  function build() {
    notice = doc.createElement('div');
    notice.className = 'dark-notice';
    notice.setAttribute('role', 'status');
    const text = doc.createElement('span');
    text.textContent = DARK_NOTICE_TEXT;
    const close = doc.createElement('button');
    close.type = 'button';
    close.className = 'dark-notice__close';
    close.textContent = '×';
    close.setAttribute('aria-label', '不再提示');
    close.addEventListener('click', () => {
      try {
        store.setItem(DISMISSED_KEY, '1');
      } catch {
        // Gone for this page only.
      }
      dismissed = true;
      clearTimeout(timer);
      observer?.disconnect();
      notice.remove();
    });
    notice.append(text, close);
  }

  function check() {
    if (dismissed) return;
    const s = sample();
    if (!s) return;
    if (darkened(s)) {
      if (!notice) build();
      if (!notice.isConnected) doc.body.append(notice);
    } else {
      notice?.remove();
    }
  }

  function later() {
    clearTimeout(timer);
    timer = win.setTimeout(check, QUIET_MS);
  }

  function begin() {
    check();
    win.setTimeout(check, 1500);
    win.setTimeout(check, 5000);
    observer = new win.MutationObserver(later);
    observer.observe(doc.documentElement, { attributes: true, childList: true });
    if (doc.head) observer.observe(doc.head, { childList: true });
    if (doc.body) observer.observe(doc.body, { attributes: true, childList: true });
  }

  if (doc.readyState === 'complete') begin();
  else win.addEventListener('load', begin, { once: true });
}

if (typeof document !== 'undefined') {
  let storage = NO_STORAGE;
  try {
    storage = window.localStorage ?? NO_STORAGE;
  } catch {
    storage = NO_STORAGE;
  }
  mountDarkNotice(document, storage);
}
