// The frame every topic page shares: head, crown, breadcrumb, article and side
// list, footer. Families hand in their texts; this module writes the markup.
import { esc } from '../../web/shared/html.js';

export const ORIGIN = 'https://vesmire.app';
export const HOST = 'vesmire.app';
export const ROOT = '../../';
export { esc };

const DESCRIPTION_MAX = 150;

/** A description longer than the limit keeps its first 149 characters and "…". */
export function cutDescription(text) {
  const chars = [...text];
  return chars.length > DESCRIPTION_MAX ? `${chars.slice(0, DESCRIPTION_MAX - 1).join('')}…` : text;
}

/** A link, or the bare text when there is no target. */
export const a = (href, text) => (href ? `<a href="${esc(href)}">${text}</a>` : text);

/** Attributes written in order; `true` writes the bare name. */
function attrs(list) {
  return Object.entries(list)
    .filter(([, v]) => v !== undefined && v !== null && v !== false)
    .map(([k, v]) => (v === true ? ` ${k}` : ` ${k}="${esc(v)}"`)).join('');
}

export const p = (html, opt = {}) => `<p${attrs(opt)}>${html}</p>`;
export const h2 = (html) => `<h2>${html}</h2>`;
export const h3 = (html) => `<h3>${html}</h3>`;
export const note = (html) => p(html, { class: 'tp-note' });

/** `dl` of label–value pairs, each pair in its own `div`. */
export function dl(pairs, cls = 'tp-dl') {
  return `<dl class="${cls}">${pairs.map(([k, v]) => `<div><dt>${k}</dt><dd>${v}</dd></div>`).join('')}</dl>`;
}

/**
 * A table: `head` the column heads (or null), `rows` arrays of cells. A cell is
 * markup, or {html, th, on} for a row head or the page's own item.
 */
export function table({ head = null, rows, bright = false }) {
  const cell = (c, tag = 'td', scope) => {
    const o = typeof c === 'object' && c !== null ? c : { html: c };
    const t = o.th ? 'th' : tag;
    return `<${t}${attrs({ scope: o.th ? (scope ?? 'row') : scope, class: o.on ? 'is-on' : undefined })}>${o.html}</${t}>`;
  };
  const thead = head ? `<thead><tr>${head.map((c) => cell(typeof c === 'object' ? { ...c, th: true } : { html: c, th: true }, 'th', 'col')).join('')}</tr></thead>` : '';
  const body = rows.map((r) => `<tr${attrs({ class: r.on ? 'is-on' : undefined })}>${(r.cells ?? r).map((c) => cell(c)).join('')}</tr>`).join('');
  return `<div class="tp-scroll"><table class="tp-table${bright ? ' tp-table--bright' : ''}">${thead}<tbody>${body}</tbody></table></div>`;
}

/** A side group: heading and the links of a family, the current one unlinked. */
export function sideGroup(title, items, cols = 2) {
  const lis = items.map(({ href, text, on }) => (on
    ? `<li aria-current="page">${text}</li>`
    : `<li><a href="${esc(href)}">${text}</a></li>`)).join('');
  return `<h2>${title}</h2><ol${cols ? ` class="tp-cols${cols}"` : ''}>${lis}</ol>`;
}

const SEALS = { 四柱八字: '四柱八字', 紫微斗数: '紫微斗数', 干支历法: '干支历法', 周易速查: '周易速查' };

function head(pg) {
  const url = `${ORIGIN}/${pg.path}`;
  const description = cutDescription(pg.description);
  const ld = [
    {
      '@context': 'https://schema.org',
      '@type': 'Article',
      headline: pg.headline,
      description,
      url,
      inLanguage: 'zh-Hans',
      isPartOf: { '@type': 'WebSite', name: 'Vesmire', url: `${ORIGIN}/` },
    },
    {
      '@context': 'https://schema.org',
      '@type': 'BreadcrumbList',
      itemListElement: [
        ['Vesmire', `${ORIGIN}/`],
        [pg.tool.name, `${ORIGIN}/${pg.tool.page}`],
        [pg.crumbItem, url],
      ].map(([name, item], i) => ({ '@type': 'ListItem', position: i + 1, name, item })),
    },
  ];
  // A "<" in the data could close the script element; the JSON escape keeps it data.
  const json = JSON.stringify(ld).replace(/</g, '\\u003c');
  const meta = (k, v, c) => `<meta ${k}="${v}" content="${esc(c)}">`;
  return [
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="darkreader-lock">',
    '<meta name="color-scheme" content="only light">',
    `<link rel="icon" href="${ROOT}favicon.ico" sizes="32x32">`,
    `<link rel="icon" href="${ROOT}shared/icon/favicon.svg" type="image/svg+xml">`,
    `<link rel="apple-touch-icon" href="${ROOT}shared/icon/apple-touch-icon.png">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">',
    `<title>${esc(pg.title)}</title>`,
    meta('name', 'description', description),
    meta('name', 'keywords', pg.keywords.join(',')),
    `<link rel="canonical" href="${esc(url)}">`,
    meta('property', 'og:type', 'article'),
    meta('property', 'og:site_name', 'Vesmire'),
    meta('property', 'og:title', pg.title),
    meta('property', 'og:description', description),
    meta('property', 'og:url', url),
    meta('property', 'og:image', `${ORIGIN}/shared/icon/icon-512.png`),
    meta('property', 'og:locale', 'zh_CN'),
    meta('name', 'applicable-device', 'pc,mobile'),
    meta('http-equiv', 'Cache-Control', 'no-transform'),
    `<script type="application/ld+json">${json}</script>`,
    meta('name', 'theme-color', '#FFF5E4'),
    `<script src="${ROOT}shared/theme.js"></script>`,
    `<script type="module" src="${ROOT}shared/language-ui.js"></script>`,
    `<script type="module" src="${ROOT}shared/dark-notice.js"></script>`,
    `<script type="module" src="${ROOT}shared/offline.js"></script>`,
    `<link rel="stylesheet" href="${ROOT}shared/tokens.css">`,
    `<link rel="stylesheet" href="${ROOT}shared/chrome.css">`,
    `<link rel="stylesheet" href="${pg.sheet ?? `${ROOT}shared/topic.css`}">`,
    '</head>',
  ].join('\n');
}

function crown(pg) {
  const seal = [...SEALS[pg.seal]].map((c) => `<i>${c}</i>`).join('');
  return `<header class="crown">
    <div class="crown__id"><a class="crown__back" href="${ROOT}" tabindex="-1" aria-hidden="true"><svg viewBox="0 0 14 24"><path d="M12 2 2 12l10 10"/></svg></a><a class="seal seal--home" href="${ROOT}" aria-label="返回Vesmire首页" title="返回Vesmire首页">${seal}</a><div class="crown__words">
        <h1>${pg.h1}</h1>
        <p>${pg.sub.join(' &middot; ')}</p>
      </div></div>
  </header>`;
}

/**
 * One whole page. `pg`: path, title, description, keywords, headline, tool
 * {name, page, href}, crumbItem, seal, h1, sub, crumbs (visible steps after the
 * tool: markup), article, side, app {href, text}, foot, and for the hexagram
 * pages the class names (main, crumb, side, foot, sideLabel, app) and sheet.
 */
export function renderPage(pg) {
  const k = {
    main: 'tp', crumb: 'tp-crumb', side: 'tp-side', sideLabel: '同类专题', app: 'tp-side__app', foot: 'tp-foot', ...pg.classes,
  };
  const steps = [a(ROOT, 'Vesmire'), a(pg.tool.href ?? `${ROOT}${pg.tool.page}`, pg.tool.name), ...pg.crumbs];
  return `<!doctype html>
<html lang="zh-Hans">
${head(pg)}
<body>
<div class="grain" aria-hidden="true"></div>
<div class="shell shell--tool">
  ${crown(pg)}

  <nav class="${k.crumb}" aria-label="位置">${steps.join(' / ')}</nav>

  <main class="${k.main}">
    <article>
${pg.article.filter(Boolean).join('\n')}
    </article>
    <nav class="${k.side}" aria-label="${k.sideLabel}">
${pg.side.join('\n')}
<p class="${k.app}"><a href="${esc(pg.app.href)}">${pg.app.text}</a></p>
    </nav>
  </main>

  <footer class="${k.foot}">${pg.foot} &middot; Vesmire ${HOST}</footer>
</div>
</body>
</html>
`;
}
