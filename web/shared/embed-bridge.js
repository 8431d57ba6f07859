// The chart view an AI host shows in its conversation. The service inlines
// this script into one page with a #app container; the host runs it in a
// sandboxed frame and speaks JSON-RPC over postMessage with it. It imports,
// exports and fetches nothing: it only places the chart of a tool result.
(() => {
  const PROTOCOL = '2026-01-26';
  const TEXTS = {
    hans: { none: '这一盘在此处显示不出，请在Vesmire中打开。', open: '在Vesmire中打开', full: '完整盘面' },
    hant: { none: '這一盤在此處顯示不出，請在Vesmire中打開。', open: '在Vesmire中打開', full: '完整盤面' },
  };
  const WAITING = '正在排盘……';
  const NOTHING = '没有排出盘来。';

  // The scrolling vine of the search hint (shared/ornaments.js), copied here
  // because this script imports nothing; a page test holds the two alike.
  const VINE = '<svg viewBox="0 0 42 14" fill="none" stroke="currentColor" stroke-width="1" '
    + 'stroke-linecap="round" aria-hidden="true" focusable="false">'
    + '<path d="M1 7H12" opacity=".45"/>'
    + '<path d="M12 7C17 7 19 3.2 23.4 3.2C27.4 3.2 28.6 7.4 26.4 9.2C24.6 10.6 22 9.6 22.4 7.6C22.7 6.2 24.4 6 25 7"/>'
    + '<path d="M26.8 8.4C30 11.6 34.2 11.2 36.4 8.4C38.2 6.2 40.8 6.6 41 8.8"/>'
    + '<path d="M30.6 10.4C31.4 12.4 33.4 12.8 34.6 12"/>'
    + '<path d="M18.6 4.6C17.8 2.6 18.8 1.2 20.6 1.4C20.6 3 19.8 4.2 18.6 4.6Z"/>'
    + '</svg>';

  const app = document.getElementById('app');
  const host = window.parent;
  const pending = new Map();
  let nextId = 1;
  let lastHeight = -1;

  const esc = (v) => String(v ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');

  const post = (msg) => {
    if (host && host !== window) host.postMessage({ jsonrpc: '2.0', ...msg }, '*');
  };

  function request(method, params) {
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      post({ id, method, params });
    });
  }

  const notify = (method, params) => post({ method, params });

  function reportSize() {
    const root = document.documentElement;
    const height = Math.ceil(root.getBoundingClientRect().height);
    if (height === lastHeight) return;
    lastHeight = height;
    notify('ui/notifications/size-changed', { width: Math.ceil(root.scrollWidth), height });
  }

  // Chart markup comes through the host, so only what our views draw goes in:
  // known tags and attributes, no scripts, handlers, links or outside URLs.
  // Any other element gives up its text (unwrapped), except those whose
  // content is not text to read, which go whole.
  const TAGS = new Set([
    'div', 'span', 'b', 'i', 'em', 'strong', 'small', 'p', 'h2', 'h3', 'h4', 'section', 'ul', 'ol', 'li',
    'article', 'header', 'footer', 'aside', 'dl', 'dt', 'dd',
    'table', 'thead', 'tbody', 'tr', 'th', 'td', 'kbd', 'br', 'hr', 'button', 'sup', 'sub',
    'svg', 'g', 'path', 'circle', 'ellipse', 'line', 'rect', 'polyline', 'polygon', 'text', 'tspan',
  ]);
  const DROP = new Set([
    'script', 'style', 'template', 'iframe', 'frame', 'frameset', 'object', 'embed', 'noscript',
    'textarea', 'select', 'title', 'head', 'meta', 'link', 'base',
  ]);
  const ATTRS = new Set([
    'class', 'style', 'title', 'role', 'tabindex', 'type', 'disabled', 'hidden', 'lang', 'colspan', 'rowspan',
    'viewbox', 'd', 'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'points', 'width', 'height',
    'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'opacity', 'transform',
    'text-anchor', 'dominant-baseline', 'font-size', 'focusable',
  ]);
  // Whatever can fetch: a CSS escape (\75 rl) could spell any of these, and
  // our views write none, so a backslash is refused outright.
  const LOADS = /\\|url\s*\(|image-set\s*\(|image\s*\(|cross-fade\s*\(|element\s*\(|src\s*\(|expression\s*\(|@import|javascript:/i;

  function unwrap(el) {
    el.replaceWith(...el.childNodes);
  }

  function clean(root) {
    for (const el of [...root.querySelectorAll('*')]) {
      if (!root.contains(el)) continue; // inside an element already dropped
      const tag = el.localName.toLowerCase();
      if (!TAGS.has(tag)) {
        if (DROP.has(tag)) el.remove();
        else unwrap(el);
        continue;
      }
      for (const { name, value } of [...el.attributes]) {
        const n = name.toLowerCase();
        const keep = (ATTRS.has(n) || n.startsWith('data-') || n.startsWith('aria-'))
          && !LOADS.test(value)
          && !/^\s*(javascript|data|vbscript):/i.test(value);
        if (!keep) el.removeAttribute(name);
      }
    }
    return root;
  }

  function chartNodes(html) {
    const t = document.createElement('template');
    t.innerHTML = html;
    return clean(t.content);
  }

  const note = (text) => `<p class="em-note">${esc(text)}</p>`;

  function htmlOf(meta) {
    if (!meta || typeof meta !== 'object') return null;
    const key = Object.keys(meta).find((k) => k.endsWith('/html') && typeof meta[k] === 'string');
    return key === undefined ? null : meta[key];
  }

  const httpsUrl = (url) => typeof url === 'string' && /^https:\/\//i.test(url.trim());

  function showResult(result) {
    const r = result && typeof result === 'object' ? result : {};
    const data = r.structuredContent && typeof r.structuredContent === 'object' ? r.structuredContent : null;
    const texts = TEXTS[data?.lang] ?? TEXTS.hans;
    const needsInput = data?.status === 'needs_input';
    const html = htmlOf(r._meta);
    if (typeof html === 'string') {
      app.replaceChildren(chartNodes(html));
    } else {
      let text = NOTHING;
      const first = Array.isArray(r.content) ? r.content[0]?.text : undefined;
      if (needsInput && typeof data.message === 'string' && data.message) text = data.message;
      else if (data) text = texts.none;
      else if (typeof first === 'string' && first) text = first;
      app.innerHTML = note(text);
    }
    if (data && !needsInput && httpsUrl(data.url)) {
      const orn = (end) => `<span class="em-orn${end ? ' em-orn--end' : ''}" aria-hidden="true">${VINE}</span>`;
      app.insertAdjacentHTML('beforeend',
        `<p class="em-foot">${orn(false)}<a class="em-open" href="${esc(data.url.trim())}" target="_blank" rel="noopener noreferrer">`
        + `${esc(texts.open)}<kbd>${esc(texts.full)}</kbd></a>${orn(true)}</p>`);
    }
    reportSize();
  }

  app.addEventListener('click', (e) => {
    const a = e.target instanceof Element ? e.target.closest('a.em-open') : null;
    if (!a) return;
    e.preventDefault();
    const url = a.getAttribute('href');
    if (!httpsUrl(url)) return;
    request('ui/open-link', { url }).catch(() => {
      window.open(url, '_blank', 'noopener');
    });
  });

  window.addEventListener('message', (e) => {
    if (e.source !== host || host === window) return;
    const msg = e.data;
    if (!msg || typeof msg !== 'object' || msg.jsonrpc !== '2.0') return;
    const hasId = msg.id !== undefined && msg.id !== null;
    if (hasId && msg.method === undefined) {
      const wait = pending.get(msg.id);
      if (!wait) return;
      pending.delete(msg.id);
      if (msg.error !== undefined) wait.reject(msg.error);
      else wait.resolve(msg.result);
      return;
    }
    if (msg.method === 'ui/notifications/tool-input') {
      app.innerHTML = note(WAITING);
      reportSize();
    } else if (msg.method === 'ui/notifications/tool-result') {
      showResult(msg.params);
    } else if (hasId && typeof msg.method === 'string') {
      post({ id: msg.id, result: {} });
    }
  });

  if (typeof ResizeObserver === 'function') new ResizeObserver(reportSize).observe(document.documentElement);
  reportSize();

  const announce = () => notify('ui/notifications/initialized', {});
  request('ui/initialize', {
    protocolVersion: PROTOCOL,
    appInfo: { name: 'vesmire', version: '1.0.0' },
    appCapabilities: { availableDisplayModes: ['inline'] },
  }).then(announce, announce);
})();
