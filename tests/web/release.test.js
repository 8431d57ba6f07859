import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ANDROID_ABIS, ABI_NAMES, versionCode, certificateHash, parseRelease, updateState, sizeText, androidVersion,
} from '../../web/mobile/release.js';

// The service as a page knows it: by its canonical address.
const SITE = 'https://vesmire.app/xiazai.html';
const CERT = 'ab'.repeat(32);
const good = (over = {}) => ({
  format: 1,
  packageName: 'app.vesmire',
  version: '1.2.3',
  versionCode: 1002003,
  minSdk: 26,
  size: 31457280,
  sha256: '0f'.repeat(32),
  certificateSha256: CERT,
  abis: ['arm64-v8a', 'x86_64'],
  notes: '修正若干问题',
  url: 'https://vesmire.app/download/android/1002003/vesmire.apk',
  ...over,
});
const throwsWith = (fn, message) => assert.throws(fn, (e) => e.message === message, message);

test('versionCode packs three parts and refuses what Android cannot hold', () => {
  assert.equal(versionCode('1.2.3'), 1002003);
  assert.equal(versionCode('0.0.1'), 1);
  assert.equal(versionCode('2100.0.0'), 2100000000);
  for (const bad of ['01.2.3', '1.2', '1.2.3.4', '1.02.3', ' 1.2.3', '1.2.3 ', '1.-2.3', 'a.b.c', '', null, 123, ['1.2.3']]) {
    throwsWith(() => versionCode(bad), '版本号须为三段数字');
  }
  for (const bad of ['1.1000.0', '1.0.1000', '0.0.0', '2100.0.1', '99999.0.0']) {
    throwsWith(() => versionCode(bad), '版本号超出安卓范围');
  }
});

test('certificateHash takes a colon fingerprint in any case and nothing else', () => {
  const colons = CERT.toUpperCase().match(/../g).join(':');
  assert.equal(certificateHash(colons), CERT);
  assert.equal(certificateHash(CERT), CERT);
  for (const bad of [CERT.slice(2), `${CERT}00`, `${CERT.slice(1)}g`, undefined, 42, '']) {
    throwsWith(() => certificateHash(bad), '签名证书 SHA256 不对');
  }
});

test('parseRelease returns a normalised copy that does not share the list', () => {
  const raw = good();
  const release = parseRelease(raw, SITE);
  assert.deepEqual(release, raw);
  release.abis.push('x86');
  assert.deepEqual(raw.abis, ['arm64-v8a', 'x86_64']);
  assert.equal(parseRelease(good({ url: 'https://staging.vesmire.app/download/android/1002003/vesmire.apk' }), SITE).versionCode, 1002003);
  assert.deepEqual(Object.keys(parseRelease({ ...good(), extra: 1 }, SITE)), Object.keys(good()));
});

test('parseRelease refuses each broken field with its sentence, first failure first', () => {
  const other = '不是Vesmire安卓更新清单';
  const incomplete = '安卓更新清单内容不完整';
  const url = '下载地址不是本站的版本安装包';
  const cases = [
    [null, other],
    [[], other],
    [good({ format: 2 }), other],
    [good({ format: '1' }), other],
    [good({ packageName: 'app.other' }), other],
    [good({ version: '1.2' }), '版本号须为三段数字'],
    [good({ version: '1.2.3', format: 1, versionCode: 'x', minSdk: 0 }), incomplete],
    [good({ version: '1.1000.0' }), '版本号超出安卓范围'],
    [good({ versionCode: 1002004 }), incomplete],
    [good({ minSdk: 25 }), incomplete],
    [good({ minSdk: 100 }), incomplete],
    [good({ minSdk: 26.5 }), incomplete],
    [good({ size: 0 }), incomplete],
    [good({ size: 512 * 1024 * 1024 + 1 }), incomplete],
    [good({ size: '10' }), incomplete],
    [good({ sha256: 'AB'.repeat(32) }), incomplete],
    [good({ sha256: '0f'.repeat(31) }), incomplete],
    [good({ certificateSha256: CERT.toUpperCase() }), incomplete],
    [good({ certificateSha256: CERT.match(/../g).join(':') }), incomplete],
    [good({ certificateSha256: 'zz' }), '签名证书 SHA256 不对'],
    [good({ certificateSha256: 'zz', minSdk: 1 }), incomplete],
    [good({ abis: [] }), incomplete],
    [good({ abis: ['arm64-v8a', 'arm64-v8a'] }), incomplete],
    [good({ abis: ['mips'] }), incomplete],
    [good({ abis: [...ANDROID_ABIS, 'x86'] }), incomplete],
    [good({ abis: 'arm64-v8a' }), incomplete],
    [good({ notes: 'x'.repeat(2001) }), incomplete],
    [good({ notes: null }), incomplete],
    [good({ url: 'https://vesmire.app/download/android/1002003/vesmire.apk?x=1' }), url],
    [good({ url: 'https://vesmire.app/download/android/1002003/vesmire.apk?' }), url],
    [good({ url: 'https://vesmire.app/download/android/1002003/vesmire.apk#a' }), url],
    [good({ url: 'https://evil.example/download/android/1002003/vesmire.apk' }), url],
    [good({ url: 'http://vesmire.app/download/android/1002003/vesmire.apk' }), url],
    [good({ url: 'https://vesmire.app:8443/download/android/1002003/vesmire.apk' }), url],
    [good({ url: 'https://u:p@vesmire.app/download/android/1002003/vesmire.apk' }), url],
    [good({ url: 'https://vesmire.app/download/android/1002002/vesmire.apk' }), url],
    [good({ url: 'https://VESMIRE.app/download/android/1002003/vesmire.apk' }), url],
    [good({ url: 'https://vesmire.app/download/android/x/../1002003/vesmire.apk' }), url],
  ];
  for (const [raw, message] of cases) throwsWith(() => parseRelease(raw, SITE), message);
  assert.throws(() => parseRelease(good({ url: 'not a url' }), SITE), TypeError);
  assert.equal(parseRelease(good({ notes: '' }), SITE).notes, '');
  assert.equal(parseRelease(good({ notes: '字'.repeat(2000) }), SITE).notes.length, 2000);
});

test('a release must lie on the service the page names, or a host under it', () => {
  const apk = (host) => good({ url: `https://${host}/download/android/1002003/vesmire.apk` });
  const cases = [
    ['https://example.org/xiazai.html', 'example.org', true],
    ['https://example.org/xiazai.html', 'staging.example.org', true],
    ['https://example.org/', 'vesmire.app', false],
    ['https://example.org/', 'badexample.org', false],
    ['https://example.org/', 'example.org.evil.test', false],
    [undefined, 'vesmire.app', false],
    ['', 'vesmire.app', false],
  ];
  for (const [service, host, ok] of cases) {
    if (ok) assert.equal(parseRelease(apk(host), service).url, apk(host).url, `${service} ${host}`);
    else throwsWith(() => parseRelease(apk(host), service), '下载地址不是本站的版本安装包');
  }
});

test('updateState compares codes, then the device processor', () => {
  const newer = good({ version: '1.3.0', versionCode: 1003000, abis: ['arm64-v8a'],
    url: 'https://vesmire.app/download/android/1003000/vesmire.apk' });
  assert.deepEqual(updateState(null, '1.2.3', 'aarch64', SITE), { kind: 'unpublished' });
  assert.deepEqual(updateState(newer, '1.3.0', 'aarch64', SITE), { kind: 'current' });
  assert.deepEqual(updateState(newer, '1.4.0', 'arm', SITE), { kind: 'current' });
  assert.equal(updateState(newer, '1.2.3', 'arm', SITE).kind, 'incompatible');
  assert.equal(updateState(newer, '1.2.3', 'arm', SITE).release.version, '1.3.0');
  assert.equal(updateState(newer, '1.2.3', 'mips', SITE).kind, 'incompatible');
  const available = updateState(newer, '1.2.3', 'aarch64', SITE);
  assert.equal(available.kind, 'available');
  assert.deepEqual(available.release, parseRelease(newer, SITE));
  for (const [arch, abi] of [['arm', 'armeabi-v7a'], ['x86_64', 'x86_64'], ['x86', 'x86']]) {
    assert.equal(updateState({ ...newer, abis: [abi] }, '1.2.3', arch, SITE).kind, 'available', arch);
  }
  // The installed version is checked before anything else, even with nothing published.
  throwsWith(() => updateState(null, '1.2', 'aarch64', SITE), '版本号须为三段数字');
  throwsWith(() => updateState(good({ format: 2 }), 'x', 'aarch64', SITE), '版本号须为三段数字');
  throwsWith(() => updateState(good({ format: 2 }), '1.0.0', 'aarch64', SITE), '不是Vesmire安卓更新清单');
});

test('sizeText and androidVersion', () => {
  for (const [bytes, text] of [[1, '1 KB'], [0, '1 KB'], [1024, '1 KB'], [1025, '2 KB'], [1048575, '1024 KB'],
    [1048576, '1.0 MB'], [31457280, '30.0 MB'], [1048576 * 1.26, '1.3 MB']]) {
    assert.equal(sizeText(bytes), text, String(bytes));
  }
  for (const [sdk, name] of [[26, '8.0'], [27, '8.1'], [28, '9'], [32, '12L'], [33, '13'], [37, '17'],
    [38, '较新版本（API 38）'], [40, '较新版本（API 40）']]) {
    assert.equal(androidVersion(sdk), name);
  }
  assert.deepEqual(ANDROID_ABIS.map((a) => ABI_NAMES[a]), ['64 位 ARM', '32 位 ARM', '64 位 Intel', '32 位 Intel']);
});
