// Fills the download page's Android entry from the service's release
// manifest. Nothing published leaves the page as written; any failure ends in
// one quiet status line.
import { parseRelease, sizeText, androidVersion, ABI_NAMES } from '../mobile/release.js';
import { fetchText } from '../shared/time-limit.js';

export async function mountAndroidDownload(doc = globalThis.document) {
  const section = doc.getElementById('android');
  if (!section) return;
  const status = section.querySelector('[data-android-status]');
  const button = section.querySelector('[data-android-download]');
  const notes = section.querySelector('[data-android-notes]');
  let release;
  try {
    const { res, text } = await fetchText(doc.defaultView, '/api/releases/android', { cache: 'no-store', credentials: 'omit' });
    if (res.status === 204) return;
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    release = parseRelease(JSON.parse(text), doc.querySelector('link[rel="canonical"]')?.href);
  } catch {
    if (status) status.textContent = '安卓下载暂未开放，请稍后再来。';
    return;
  }
  if (status) {
    status.textContent = `${release.version} · ${sizeText(release.size)} · Android ${androidVersion(release.minSdk)} 或更新 · `
      + release.abis.map((a) => ABI_NAMES[a]).join('、');
  }
  if (button) {
    button.href = release.url;
    button.hidden = false;
  }
  if (notes && release.notes) {
    notes.textContent = release.notes;
    notes.hidden = false;
  }
}

mountAndroidDownload();
