// Pages of the chrome: a watched page and a tool page's skeleton as a fixture.
import { launchBrowser } from './harness.js';

export { CSP, serveShellRules } from './harness.js';

// A fresh page that records console errors, uncaught errors and
// Content-Security-Policy violations. `before` runs in every document ahead of
// the page's own scripts (seeding storage, say).
export async function newWatchedPage(browser, { viewport, hasTouch = false, before } = {}) {
  const context = await browser.newContext({
    locale: 'zh-CN', timezoneId: 'Asia/Shanghai', viewport: viewport ?? { width: 1200, height: 820 }, hasTouch,
  });
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  if (before) await context.addInitScript(before.fn, before.arg);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  return { context, page, problems };
}

export { launchBrowser };

const HEAD_START = `<!doctype html>
<html lang="zh-Hans">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">`;

// A tool page's skeleton as the pages carry it: the classic head script
// before the style sheets, the crown with back arrow and link seal, a dialog
// sheet with its decorative seal. `up` is the way to the root ("../../" for
// topic pages).
export function toolPage({ title = '四柱八字', up = '', seal = ['四', '柱', '八', '字'], extraBody = '' } = {}) {
  return `${HEAD_START}
<title>${title} · Vesmire</title>
<script src="${up}shared/theme.js"></script>
<link rel="stylesheet" href="${up}shared/tokens.css">
<link rel="stylesheet" href="${up}shared/chrome.css">
</head>
<body>
<div class="grain" aria-hidden="true"></div>
<div class="shell shell--tool">
<header class="crown"><div class="crown__id"><a class="crown__back" href="./" tabindex="-1" aria-hidden="true"><svg viewBox="0 0 14 24"><path d="M12 2 2 12l10 10"/></svg></a><a class="seal seal--home" href="./" aria-label="返回Vesmire首页" title="返回Vesmire首页">${seal.map((c) => `<i>${c}</i>`).join('')}</a><div class="crown__words"><h1>${title}</h1><p>刑冲速查 · 十二节换月</p></div></div>
<div class="crown__extra"><dl class="crown__now"><div><dt>本盘</dt><dd id="crownBazi">—</dd></div></dl></div></header>
<main class="tool"><button type="button" class="ghost" id="after">下一处</button></main>
<details class="about"><summary><h2>说明</h2></summary><p>页脚的说明。</p></details>
</div>
<dialog class="sheet" id="sheet"><header class="sheet__head"><span class="seal seal--vesmire sheet__seal" aria-hidden="true"></span><h2>对话</h2></header>
<p class="sheet__lead">说明一行。</p>
<div class="sheet__actions"><button type="button" class="sheet__btn sheet__btn--main">好</button><button type="button" class="sheet__btn" disabled>等等</button></div>
<p class="sheet__message is-bad">出错了。</p>
<button type="button" class="sheet__close" aria-label="关闭"><svg viewBox="0 0 24 24"><path d="M6 6l12 12M18 6L6 18"/></svg></button>
</dialog>
${extraBody}
</body>
</html>`;
}
