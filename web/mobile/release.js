// The Android release manifest: what the service publishes for the Android
// edition, checked here the same way by the download page, the app's update
// dialog and the publishing side. Pure: no storage, no DOM.

export const ANDROID_PACKAGE = 'app.vesmire';
export const ANDROID_ABIS = ['arm64-v8a', 'armeabi-v7a', 'x86_64', 'x86'];
export const ABI_NAMES = {
  'arm64-v8a': '64 位 ARM',
  'armeabi-v7a': '32 位 ARM',
  x86_64: '64 位 Intel',
  x86: '32 位 Intel',
};
export const MAX_SIZE = 512 * 1024 * 1024;
export const MAX_NOTES = 2000;

const ARCH_ABI = { aarch64: 'arm64-v8a', arm: 'armeabi-v7a', x86_64: 'x86_64', x86: 'x86' };
const VERSION_NAMES = {
  26: '8.0', 27: '8.1', 28: '9', 29: '10', 30: '11', 31: '12',
  32: '12L', 33: '13', 34: '14', 35: '15', 36: '16', 37: '17',
};
const PART = '(0|[1-9][0-9]*)';
const VERSION = new RegExp(`^${PART}\\.${PART}\\.${PART}$`);
const HEX64 = /^[0-9a-f]{64}$/;

export function versionCode(version) {
  const m = typeof version === 'string' ? VERSION.exec(version) : null;
  if (!m) throw new Error('版本号须为三段数字');
  const [major, minor, patch] = m.slice(1).map(Number);
  const code = major * 1000000 + minor * 1000 + patch;
  if (minor > 999 || patch > 999 || !(code >= 1 && code <= 2100000000)) throw new Error('版本号超出安卓范围');
  return code;
}

export function certificateHash(value) {
  const hash = (typeof value === 'string' ? value : '').replace(/:/g, '').toLowerCase();
  if (!HEX64.test(hash)) throw new Error('签名证书 SHA256 不对');
  return hash;
}

const isInt = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;

function incomplete() {
  return new Error('安卓更新清单内容不完整');
}

// A release lives on the service host or a host under it (a staging copy).
// The pages know the service only by their canonical address, so the caller
// passes that; nothing here names a host.
function onService(url, serviceAddress) {
  let host;
  try {
    host = new URL(serviceAddress).hostname;
  } catch {
    return false;
  }
  return url.protocol === 'https:' && !url.port && Boolean(host)
    && (url.hostname === host || url.hostname.endsWith(`.${host}`));
}

export function parseRelease(raw, serviceAddress) {
  if (!raw || typeof raw !== 'object' || raw.format !== 1 || raw.packageName !== ANDROID_PACKAGE) {
    throw new Error('不是Vesmire安卓更新清单');
  }
  const code = versionCode(raw.version);
  if (raw.versionCode !== code) throw incomplete();
  if (!isInt(raw.minSdk, 26, 99)) throw incomplete();
  if (!isInt(raw.size, 1, MAX_SIZE)) throw incomplete();
  if (typeof raw.sha256 !== 'string' || !HEX64.test(raw.sha256)) throw incomplete();
  if (certificateHash(raw.certificateSha256) !== raw.certificateSha256) throw incomplete();
  const abis = raw.abis;
  if (!Array.isArray(abis) || abis.length < 1 || abis.length > 4
    || !abis.every((a) => ANDROID_ABIS.includes(a)) || new Set(abis).size !== abis.length) throw incomplete();
  if (typeof raw.notes !== 'string' || raw.notes.length > MAX_NOTES) throw incomplete();
  if (typeof raw.url !== 'string') throw incomplete();
  const url = new URL(raw.url);
  if (url.href !== raw.url || !onService(url, serviceAddress) || url.username || url.password
    || raw.url.includes('?') || raw.url.includes('#')
    || url.pathname !== `/download/android/${code}/vesmire.apk`) {
    throw new Error('下载地址不是本站的版本安装包');
  }
  return {
    format: 1,
    packageName: ANDROID_PACKAGE,
    version: raw.version,
    versionCode: code,
    minSdk: raw.minSdk,
    size: raw.size,
    sha256: raw.sha256,
    certificateSha256: raw.certificateSha256,
    abis: [...abis],
    notes: raw.notes,
    url: url.href,
  };
}

export function updateState(raw, installedVersion, arch, serviceAddress) {
  const installed = versionCode(installedVersion);
  if (raw == null) return { kind: 'unpublished' };
  const release = parseRelease(raw, serviceAddress);
  if (release.versionCode <= installed) return { kind: 'current' };
  if (!release.abis.includes(ARCH_ABI[arch])) return { kind: 'incompatible', release };
  return { kind: 'available', release };
}

export function sizeText(bytes) {
  if (bytes < 1048576) return `${Math.max(1, Math.ceil(bytes / 1024))} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export function androidVersion(sdk) {
  return Object.hasOwn(VERSION_NAMES, sdk) ? VERSION_NAMES[sdk] : `较新版本（API ${sdk}）`;
}
