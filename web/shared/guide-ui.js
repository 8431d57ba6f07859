// The "目录" button at the top right, its menu, and the guide to the global keys.
import { esc } from './html.js';
import { mountFeedback } from './feedback-ui.js';

export const GUIDE = Object.freeze([
  Object.freeze({ title: '搜索', keys: ['空格'], text: '任意页面按空格，或点页头「搜索术数与卦」。可搜术名，也可直接搜卦：卦名「需」、全称「水天需」、上下卦「坎乾」、卦序「5」、拼音「shuitianxu」，以及经传白话里的字句。↑ ↓ 选，Enter 打开，Esc 关闭。' }),
  Object.freeze({ title: '返回', keys: ['Esc'], text: '没有弹窗、也不在输入框里时，按 Esc 回上一页；直接打开的页面无处可退，便回门厅。' }),
  Object.freeze({ title: '换强调色', keys: ['右键', '长按'], text: '电脑上右键页头的印章，手机上长按印章，选朱红、金橙、赭褐、苍绿、靛蓝。门厅那方印点一下即可。点各站的印章回门厅。' }),
  Object.freeze({ title: '简繁', keys: [], text: '右上角「简体」「繁體」一点即换，记在本机，各页通用。头一回按浏览器的语言设置定。', fixed: '繁體' }),
]);

const CLOSE_ICON = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6l12 12M18 6L6 18"/></svg>';

function isAndroidWebsite(win) {
  const m = win.__VESMIRE_MOBILE__;
  return Boolean(m) && m.source === 'website' && m.platform === 'android';
}

function menuHtml(android) {
  const item = (attrs, text, link) => (link
    ? `<a class="guide-menu__item" role="menuitem" href="${attrs}">${text}</a>`
    : `<button type="button" class="guide-menu__item" role="menuitem" data-guide="${attrs}">${text}</button>`);
  return [
    item('settings', '账号设置'),
    item('open', '操作指南'),
    item('xiazai.html', '下载 App', true),
    android ? item('app-update', '检查 App 更新') : '',
    item('feedback', '意见反馈'),
    item('shuoming.html', '使用说明与隐私', true),
  ].join('');
}

// A word the text names as it stands on screen in Traditional (the switcher's
// own label) keeps that form in Simplified mode too.
const fixedIn = (html, word) => (word ? html.replace(word, `<span translate="no">${word}</span>`) : html);

function guideHtml() {
  const rows = GUIDE.map((g) => `<div class="guide__row"><dt>${esc(g.title)}${g.keys.map((k) => `<kbd>${esc(k)}</kbd>`).join('')}</dt><dd>${fixedIn(esc(g.text), g.fixed)}</dd></div>`).join('');
  return '<header class="sheet__head"><span class="seal seal--vesmire sheet__seal" aria-hidden="true"></span><h2 id="guideTitle">操作指南</h2></header>'
    + `<dl class="guide__list">${rows}</dl>`
    + '<p class="sheet__more"><a href="shuoming.html">使用说明与隐私</a></p>'
    + `<button type="button" class="sheet__close" data-guide="close" aria-label="关闭">${CLOSE_ICON}</button>`;
}

const outsideBox = (dialog, event) => {
  const r = dialog.getBoundingClientRect();
  return event.clientX < r.left || event.clientX > r.right || event.clientY < r.top || event.clientY > r.bottom;
};

export function mountGuide(doc) {
  const win = doc.defaultView;
  const entry = doc.createElement('button');
  entry.type = 'button';
  entry.className = 'guide-entry';
  entry.textContent = '目录';
  entry.setAttribute('aria-haspopup', 'menu');
  entry.setAttribute('aria-expanded', 'false');
  entry.setAttribute('aria-controls', 'guideMenu');

  const menu = doc.createElement('div');
  menu.className = 'guide-menu';
  menu.id = 'guideMenu';
  menu.hidden = true;
  menu.setAttribute('role', 'menu');
  menu.setAttribute('aria-label', '目录');
  menu.innerHTML = menuHtml(isAndroidWebsite(win));

  const dialog = doc.createElement('dialog');
  dialog.className = 'sheet guide';
  dialog.setAttribute('aria-labelledby', 'guideTitle');
  dialog.innerHTML = guideHtml();

  doc.body.append(entry, menu, dialog);
  const feedback = mountFeedback(doc);

  const settings = menu.querySelector('[data-guide="settings"]');
  let items = [];

  function openMenu() {
    settings.hidden = !doc.querySelector('.account-entry');
    items = [...menu.querySelectorAll('.guide-menu__item')].filter((el) => !el.hidden);
    menu.hidden = false;
    entry.setAttribute('aria-expanded', 'true');
    const r = entry.getBoundingClientRect();
    menu.style.position = 'fixed';
    menu.style.top = `${r.bottom + 4}px`;
    menu.style.right = `${Math.max(8, win.innerWidth - r.right)}px`;
    items[0]?.focus();
  }

  function closeMenu(refocus) {
    if (menu.hidden) return;
    menu.hidden = true;
    entry.setAttribute('aria-expanded', 'false');
    if (refocus) entry.focus();
  }

  entry.addEventListener('click', () => {
    if (menu.hidden) openMenu();
    else closeMenu(true);
  });

  menu.addEventListener('click', (event) => {
    const item = event.target.closest('.guide-menu__item');
    if (!item) return;
    closeMenu(false);
    const action = item.dataset.guide;
    if (action === 'settings') win.dispatchEvent(new Event('vesmire:account-settings'));
    else if (action === 'open') dialog.showModal();
    else if (action === 'feedback') feedback.open();
    else if (action === 'app-update') {
      import('../mobile/update-ui.js').then((m) => m.showAndroidUpdate?.()).catch(() => {});
    }
  });

  menu.addEventListener('keydown', (event) => {
    const at = items.indexOf(doc.activeElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const next = (at + (event.key === 'ArrowDown' ? 1 : -1) + items.length) % items.length;
      items[next]?.focus();
    } else if (event.key === 'Escape') {
      // Handled here, so the global Escape does not also go back.
      event.preventDefault();
      closeMenu(true);
    } else if (event.key === 'Tab') {
      closeMenu(false);
    }
  });

  doc.addEventListener('pointerdown', (event) => {
    if (menu.hidden || menu.contains(event.target) || entry.contains(event.target)) return;
    closeMenu(false);
  }, true);
  win.addEventListener('resize', () => closeMenu(false));

  dialog.addEventListener('click', (event) => {
    if (event.target.closest('[data-guide="close"]') || (event.target === dialog && outsideBox(dialog, event))) dialog.close();
  });

  return { entry, menu, dialog, feedback };
}

if (typeof document !== 'undefined') mountGuide(document);
