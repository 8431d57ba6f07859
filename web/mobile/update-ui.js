// The Android app's update dialog. It shows only inside the Android app that
// came from the website; anywhere else (the desktop program, a browser) the
// call does nothing.
import { updateState, sizeText, androidVersion } from './release.js';

const CLOSE_ICON = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6l12 12M18 6L6 18"/></svg>';
const HELP = '浏览器下载后，打开 APK 并按系统提示覆盖安装。请保留当前 App，不要先卸载；账号和本机存档才能保留。';
const TIMEOUT_MS = 12000;

const sheets = new WeakMap();

function bridgeOf(win) {
  const m = win.__VESMIRE_MOBILE__;
  return m && m.source === 'website' && m.platform === 'android' ? m : null;
}

function build(doc, bridge) {
  const dialog = doc.createElement('dialog');
  dialog.className = 'sheet';
  dialog.setAttribute('aria-labelledby', 'appUpdateTitle');
  dialog.innerHTML = '<header class="sheet__head"><span class="seal seal--vesmire sheet__seal" aria-hidden="true"></span><h2 id="appUpdateTitle">App 更新</h2></header>'
    + '<p class="sheet__lead" data-up="installed"></p>'
    + '<p class="sheet__message" data-up="status" role="status" aria-live="polite"></p>'
    + '<p class="sheet__lead" data-up="notes" hidden></p>'
    + `<p class="sheet__lead" data-up="help" hidden>${HELP}</p>`
    + '<div class="sheet__actions"><button type="button" class="sheet__btn" data-up="check">重新检查</button>'
    + '<a class="sheet__btn sheet__btn--main" data-up="download" hidden>下载新版</a></div>'
    + `<button type="button" class="sheet__close" data-up="close" aria-label="关闭">${CLOSE_ICON}</button>`;
  const part = (name) => dialog.querySelector(`[data-up="${name}"]`);
  part('installed').textContent = `当前版本 ${bridge.version}`;
  doc.body.append(dialog);

  const sheet = { dialog, part, running: null };
  part('close').addEventListener('click', () => dialog.close());
  part('check').addEventListener('click', () => check(doc, bridge, sheet));
  part('download').addEventListener('click', () => {
    part('status').textContent = '已交给浏览器下载，安装完成后再打开Vesmire。';
  });
  // The dialog's own padding is the dialog too: only a click outside its box is the backdrop.
  dialog.addEventListener('click', (event) => {
    if (event.target !== dialog) return;
    const r = dialog.getBoundingClientRect();
    if (event.clientX < r.left || event.clientX > r.right || event.clientY < r.top || event.clientY > r.bottom) dialog.close();
  });
  return sheet;
}

async function fetchRelease(win) {
  const abort = new AbortController();
  const timer = win.setTimeout(() => abort.abort(), TIMEOUT_MS);
  try {
    const res = await win.fetch('/api/releases/android', { cache: 'no-store', credentials: 'omit', signal: abort.signal });
    if (res.status === 204) return null;
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    return await res.json();
  } finally {
    win.clearTimeout(timer);
  }
}

function check(doc, bridge, sheet) {
  if (sheet.running) return sheet.running;
  const { part } = sheet;
  const win = doc.defaultView;
  part('check').disabled = true;
  for (const name of ['download', 'notes', 'help']) part(name).hidden = true;
  part('status').textContent = '正在检查更新……';
  sheet.running = (async () => {
    try {
      const service = doc.querySelector('link[rel="canonical"]')?.href;
      const state = updateState(await fetchRelease(win), bridge.version, bridge.arch, service);
      const { release } = state;
      if (state.kind === 'unpublished') part('status').textContent = '正式版本尚未开放下载。';
      else if (state.kind === 'current') part('status').textContent = '当前已是最新版本。';
      else if (state.kind === 'incompatible') part('status').textContent = '新版暂不适用于这台设备，请保留当前版本。';
      else {
        part('status').textContent = `发现新版 ${release.version} · ${sizeText(release.size)} · 需要 Android ${androidVersion(release.minSdk)} 或更新。`;
        part('notes').textContent = release.notes;
        part('notes').hidden = !release.notes;
        part('help').hidden = false;
        part('download').href = release.url;
        part('download').hidden = false;
      }
    } catch {
      part('status').textContent = '暂时无法检查更新，请联网后重试。';
    } finally {
      part('check').disabled = false;
      sheet.running = null;
    }
  })();
  return sheet.running;
}

export function showAndroidUpdate(doc = globalThis.document) {
  const win = doc?.defaultView;
  const bridge = win && bridgeOf(win);
  if (!bridge) return null;
  let sheet = sheets.get(doc);
  if (!sheet) {
    sheet = build(doc, bridge);
    sheets.set(doc, sheet);
  }
  if (!sheet.dialog.open) sheet.dialog.showModal();
  return check(doc, bridge, sheet);
}
