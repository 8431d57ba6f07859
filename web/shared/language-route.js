// Address rules of the hosted site's two address spaces: Simplified pages live
// under /hans/, Traditional ones at the root. Only a page whose root element
// carries data-language-route uses them.

const SPACE_PREFIX = /^\/(?:hant|hans)(?=\/)/;

// The same page in the address space of `language`, as a path from the root;
// anything that is not one of our pages comes back unchanged.
export function languageHref(href, base, language) {
  let url;
  let from;
  try {
    url = new URL(href, base);
    from = new URL(base);
  } catch {
    return href;
  }
  if (url.origin !== from.origin || (url.protocol !== 'http:' && url.protocol !== 'https:')) return href;
  let path = url.pathname.replace(SPACE_PREFIX, '');
  if (!path.endsWith('.html') && path !== '/') return href;
  if (language !== 'zh-Hant') path = `/hans${path}`;
  if (path === '/index.html') path = '/';
  else if (path === '/hans/index.html') path = '/hans/';
  return path + url.search + url.hash;
}

export function routeLanguage(pathname) {
  return String(pathname).startsWith('/hans/') ? 'zh-Hans' : 'zh-Hant';
}
