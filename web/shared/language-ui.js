// The script switcher and the page painter. Pages write Simplified text; the
// painter shows every text node and accessible label in the chosen script and
// keeps doing so for whatever the page adds later.
import {
  LANGUAGE_KEY, displayText, loadTraditional, normalizeLanguage, readLanguage, traditionalReady,
} from './language.js';
import { languageHref } from './language-route.js';

const PAINTED_ATTRIBUTES = ['title', 'aria-label', 'aria-description', 'aria-valuetext', 'placeholder', 'alt'];
const SKIPPED_ELEMENTS = new Set(['script', 'style', 'code', 'pre']);
const CJK = /[\u3400-\u9fff]/;

const LABELS = {
  'zh-Hans': { text: '简体', aria: '当前为简体，点击切换为繁体' },
  'zh-Hant': { text: '繁體', aria: '目前為繁體，點擊切換為簡體' },
};

const NO_STORAGE = Object.freeze({
  getItem: () => null,
  setItem: () => {},
  removeItem: () => {},
});

const controllers = new WeakMap();

function skipsItself(el) {
  if (SKIPPED_ELEMENTS.has(el.localName)) return true;
  const editable = el.getAttribute('contenteditable');
  if (editable !== null && editable.toLowerCase() !== 'false') return true;
  const translate = el.getAttribute('translate');
  if (translate !== null && translate.toLowerCase() === 'no') return true;
  return el.classList?.contains('language-picker') ?? false;
}

function inSkippedSubtree(el) {
  for (let e = el; e; e = e.parentElement) if (skipsItself(e)) return true;
  return false;
}

/** Text in the script `doc` shows, for what the painter never reaches: a native dialog, a field's value. */
export function inPageScript(doc, text) {
  return displayText(text, doc.documentElement.getAttribute('lang'));
}

/** The window's own confirm, asked in the page's script. */
export function confirmInScript(win, question) {
  return win.confirm(inPageScript(win.document, question));
}

function preferredLanguages(win) {
  const nav = win?.navigator;
  if (!nav) return [];
  if (nav.languages?.length) return [...nav.languages];
  return nav.language ? [nav.language] : [];
}

export function mountLanguage(doc, storage) {
  const existing = controllers.get(doc);
  if (existing) return existing;

  const win = doc.defaultView ?? globalThis;
  const root = doc.documentElement;
  const store = storage ?? NO_STORAGE;
  const route = root.hasAttribute('data-language-route')
    ? normalizeLanguage(root.getAttribute('data-language-route')) : null;

  // Per node: key ("text" or an attribute name) -> {source, output}.
  const memory = new WeakMap();
  let language = 'zh-Hans';
  let wanted = route ?? readLanguage(store, preferredLanguages(win));
  let active = true;
  let requests = 0;

  const observer = new win.MutationObserver(onMutations);
  const observe = () => observer.observe(root, {
    subtree: true, childList: true, characterData: true,
    attributes: true, attributeFilter: [...PAINTED_ATTRIBUTES, 'href'],
  });

  // A value is re-read as a new source whenever the page wrote something other
  // than what the painter last put there, so conversions never stack.
  function paintValue(node, key, current, write, classical) {
    if (current == null || !CJK.test(current)) return;
    let entries = memory.get(node);
    if (!entries) {
      entries = new Map();
      memory.set(node, entries);
    }
    const last = entries.get(key);
    const source = last && last.output === current ? last.source : current;
    const output = displayText(source, language, { classical });
    entries.set(key, { source, output });
    if (output !== current) write(output);
  }

  function paintText(node, classical) {
    paintValue(node, 'text', node.data, (v) => { node.data = v; }, classical);
  }

  function relink(a) {
    const raw = a.getAttribute('href');
    const base = raw.startsWith('#') ? win.location.href : doc.baseURI;
    const next = languageHref(raw, base, language);
    if (next !== raw) a.setAttribute('href', next);
  }

  function paintElement(el, classical) {
    if (route && el.localName === 'a' && el.hasAttribute('href')) relink(el);
    for (const name of PAINTED_ATTRIBUTES) {
      if (el.hasAttribute(name)) {
        paintValue(el, name, el.getAttribute(name), (v) => el.setAttribute(name, v), classical);
      }
    }
    if (el.localName === 'textarea') return;
    for (let child = el.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) paintText(child, classical);
      else if (child.nodeType === 1 && !skipsItself(child)) {
        paintElement(child, classical || child.hasAttribute('data-classical'));
      }
    }
  }

  function paintTree(node) {
    if (node.nodeType === 3) {
      const parent = node.parentElement;
      if (!parent || parent.localName === 'textarea' || inSkippedSubtree(parent)) return;
      paintText(node, parent.closest('[data-classical]') !== null);
    } else if (node.nodeType === 1) {
      if (inSkippedSubtree(node)) return;
      paintElement(node, node.closest('[data-classical]') !== null);
    }
  }

  function onMutations(records) {
    observer.disconnect();
    const roots = new Set();
    for (const r of records) {
      if (r.type === 'childList') for (const n of r.addedNodes) roots.add(n);
      else roots.add(r.target);
    }
    for (const node of roots) {
      if (!node.isConnected) continue;
      let outermost = true;
      for (let p = node.parentNode; p; p = p.parentNode) {
        if (roots.has(p)) {
          outermost = false;
          break;
        }
      }
      if (outermost) paintTree(node);
    }
    if (active) observe();
  }

  const picker = doc.createElement('button');
  picker.type = 'button';
  picker.className = 'language-picker';
  picker.setAttribute('translate', 'no');
  const label = (shown) => {
    picker.textContent = LABELS[shown].text;
    picker.lang = shown;
    picker.setAttribute('aria-label', LABELS[shown].aria);
  };
  label(route ?? 'zh-Hans');
  (doc.body ?? root).append(picker);

  function apply(next) {
    language = next;
    observer.disconnect();
    root.setAttribute('lang', next);
    label(next);
    paintTree(root);
    observe();
    doc.dispatchEvent(new win.CustomEvent('shared:language', { detail: { language: next } }));
  }

  // Synchronous unless the Traditional dictionary still has to arrive; while it
  // loads, the last request wins.
  function switchTo(next) {
    const target = normalizeLanguage(next);
    wanted = target;
    const request = ++requests;
    if (target === 'zh-Hant' && !traditionalReady()) {
      loadTraditional().then(() => {
        if (active && request === requests) apply(target);
      }, () => {});
      return;
    }
    apply(target);
  }

  function setLanguage(next) {
    const target = normalizeLanguage(next);
    try {
      store.setItem(LANGUAGE_KEY, target);
    } catch {
      // not remembered, but the page still switches
    }
    if (route) {
      if (target !== language) win.location.assign(languageHref(win.location.href, win.location.href, target));
      return;
    }
    switchTo(target);
  }

  const onPick = () => setLanguage(wanted === 'zh-Hant' ? 'zh-Hans' : 'zh-Hant');
  const onStorage = (event) => {
    if (event.key === LANGUAGE_KEY || event.key === null) switchTo(readLanguage(store, preferredLanguages(win)));
  };
  // A page may complete a link's address at click time; route it before it is followed.
  const onLinkPress = (event) => {
    const a = event.target?.closest?.('a[href]');
    if (!a) return;
    observer.disconnect();
    paintTree(a);
    if (active) observe();
  };

  picker.addEventListener('click', onPick);
  if (route) {
    for (const type of ['click', 'auxclick', 'contextmenu']) doc.addEventListener(type, onLinkPress);
  } else {
    win.addEventListener('storage', onStorage);
  }

  const controller = {
    setLanguage,
    destroy() {
      if (!active) return;
      active = false;
      observer.disconnect();
      picker.removeEventListener('click', onPick);
      picker.remove();
      if (route) {
        for (const type of ['click', 'auxclick', 'contextmenu']) doc.removeEventListener(type, onLinkPress);
      } else {
        win.removeEventListener('storage', onStorage);
      }
      controllers.delete(doc);
    },
  };
  controllers.set(doc, controller);
  switchTo(wanted);
  return controller;
}

function pageStorage() {
  try {
    return globalThis.localStorage ?? NO_STORAGE;
  } catch {
    return NO_STORAGE;
  }
}

if (typeof document !== 'undefined') mountLanguage(document, pageStorage());
