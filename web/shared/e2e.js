// End-to-end record encryption: key material from a passphrase and a
// recovery code, sealed records, digests and the proof of the data key. Pure
// functions over bytes and text on WebCrypto alone; the service runs the same
// rules (it accepts material only when `validMaterial` holds).

export const PBKDF2_ITER = 600000;
export const PASS_MIN = 8;
export const FORMAT = 2;
const SALT_BYTES = 16;
const IV_BYTES = 12;
const ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
const RECOVERY_LEN = 25;

// The six labels bind every key and text to its role. They are part of the
// format: the service and every client must use this same set, or no
// existing material or record opens. Never change them.
export const RECOVERY_LABEL = 'vesmire e2e v1 recovery wrap';
export const RECORD_KEY_LABEL = 'vesmire e2e v1 record key';
export const DIGEST_LABEL = 'vesmire e2e v1 record digest';
export const KEY_WRAP_LABEL = 'vesmire e2e v1 key wrap';
export const RECORD_AAD_LABEL = 'vesmire e2e v1 sealed record';
export const PROOF_LABEL = 'vesmire e2e v1 key proof';

const subtle = () => globalThis.crypto.subtle;
const utf8 = (text) => new TextEncoder().encode(text);
const lines = (...parts) => utf8(parts.join('\n'));
const random = (n) => globalThis.crypto.getRandomValues(new Uint8Array(n));

/** A wrong passphrase or recovery code. */
export class BadSecret extends Error {
  constructor(message = '口令或恢复码不对') {
    super(message);
    this.name = 'BadSecret';
    this.code = 'bad_secret';
  }
}

function coded(message, code) {
  const e = new Error(message);
  if (code) e.code = code;
  return e;
}

const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const B64_INDEX = new Int16Array(128).fill(-1);
for (let i = 0; i < 64; i++) B64_INDEX[B64.charCodeAt(i)] = i;

/** Standard base64 with its padding. */
export function toB64(bytes) {
  let out = '';
  const n = bytes.length;
  let i = 0;
  for (; i + 2 < n; i += 3) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += B64[v >> 18] + B64[(v >> 12) & 63] + B64[(v >> 6) & 63] + B64[v & 63];
  }
  if (i + 1 === n) {
    const v = bytes[i] << 16;
    out += B64[v >> 18] + B64[(v >> 12) & 63] + '==';
  } else if (i + 2 === n) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += B64[v >> 18] + B64[(v >> 12) & 63] + B64[(v >> 6) & 63] + '=';
  }
  return out;
}

/** Forgiving base64: ASCII white space is ignored and the padding optional; throws on anything else. */
export function fromB64(text) {
  let s = String(text).replace(/[\t\n\f\r ]/g, '');
  if (s.length % 4 === 0) s = s.replace(/={1,2}$/, '');
  if (s.length % 4 === 1) throw new SyntaxError('base64 文字长度不对');
  const out = new Uint8Array(Math.floor((s.length * 3) / 4));
  let acc = 0;
  let bits = 0;
  let at = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    const v = c < 128 ? B64_INDEX[c] : -1;
    if (v < 0) throw new SyntaxError('base64 文字里有不认得的字符');
    acc = ((acc << 6) | v) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[at++] = (acc >> bits) & 0xff;
    }
  }
  return out;
}

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

/** A new recovery code in five groups of five, joined by "-". */
export function newRecoveryCode() {
  const chars = Array.from(random(RECOVERY_LEN), (b) => ALPHABET[b & 31]).join('');
  return chars.match(/.{5}/g).join('-');
}

/** The 25-character code of what a user typed, or null. */
export function normalizeRecovery(text) {
  const s = String(text ?? '').toUpperCase()
    .replace(/[\p{White_Space}-]/gu, '')
    .replace(/O/g, '0')
    .replace(/[IL]/g, '1');
  return s.length === RECOVERY_LEN && [...s].every((c) => ALPHABET.includes(c)) ? s : null;
}

async function hkdf(ikm, salt, info, algorithm, usages) {
  const base = await subtle().importKey('raw', ikm, 'HKDF', false, ['deriveKey']);
  return subtle().deriveKey({ name: 'HKDF', hash: 'SHA-256', salt, info: utf8(info) }, base, algorithm, false, usages);
}

const AES = { name: 'AES-GCM', length: 256 };
const HMAC = { name: 'HMAC', hash: 'SHA-256', length: 256 };

/** The device keys of a 32-byte data key. */
export async function keysFrom(secret) {
  const none = new Uint8Array(0);
  const [enc, mac] = await Promise.all([
    hkdf(secret, none, RECORD_KEY_LABEL, AES, ['encrypt', 'decrypt']),
    hkdf(secret, none, DIGEST_LABEL, HMAC, ['sign']),
  ]);
  return { enc, mac };
}

async function passKey(passphrase, salt, iter) {
  const base = await subtle().importKey('raw', utf8(String(passphrase).normalize('NFC')), 'PBKDF2', false, ['deriveKey']);
  return subtle().deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: iter }, base, AES, false, ['encrypt', 'decrypt']);
}

const recoveryKey = (code, salt) => hkdf(utf8(code), salt, RECOVERY_LABEL, AES, ['encrypt', 'decrypt']);

async function wrap(wrapKey, secret, accountId, kind) {
  const iv = random(IV_BYTES);
  const additionalData = lines(KEY_WRAP_LABEL, accountId, kind);
  const ct = new Uint8Array(await subtle().encrypt({ name: 'AES-GCM', iv, additionalData }, wrapKey, secret));
  const out = new Uint8Array(IV_BYTES + ct.length);
  out.set(iv);
  out.set(ct, IV_BYTES);
  return toB64(out);
}

async function unwrap(wrapKey, text, accountId, kind) {
  try {
    const bytes = fromB64(text);
    const additionalData = lines(KEY_WRAP_LABEL, accountId, kind);
    const secret = new Uint8Array(await subtle().decrypt(
      { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES), additionalData }, wrapKey, bytes.subarray(IV_BYTES)));
    if (secret.length !== 32) throw new Error('short');
    return secret;
  } catch {
    throw new BadSecret();
  }
}

async function hmac(keys, data) {
  return toB64(new Uint8Array(await subtle().sign('HMAC', keys.mac, data)));
}

/** Shows the service that this device holds the data key. */
export function proofOf(keys, accountId) {
  return hmac(keys, lines(PROOF_LABEL, accountId));
}

/** SHA-256 of a proof's bytes in lowercase hex: what the service keeps. */
export async function checkOf(proof) {
  return hex(new Uint8Array(await subtle().digest('SHA-256', fromB64(proof))));
}

function passLongEnough(passphrase) {
  if (String(passphrase ?? '').normalize('NFC').length < PASS_MIN) throw coded(`口令至少 ${PASS_MIN} 位`);
}

/** New key material for an account, and the device keys of its new data key. */
export async function createMaterial({ accountId, passphrase, recovery, iter = PBKDF2_ITER }) {
  const code = normalizeRecovery(recovery);
  if (code == null) throw coded('恢复码格式不对');
  passLongEnough(passphrase);
  const secret = random(32);
  const keys = await keysFrom(secret);
  const passSalt = random(SALT_BYTES);
  const recoverySalt = random(SALT_BYTES);
  const [passKeyText, recoveryKeyText, proof] = await Promise.all([
    passKey(passphrase, passSalt, iter).then((k) => wrap(k, secret, accountId, 'pass')),
    recoveryKey(code, recoverySalt).then((k) => wrap(k, secret, accountId, 'recovery')),
    proofOf(keys, accountId),
  ]);
  const material = {
    v: 1,
    pass: { salt: toB64(passSalt), iter, key: passKeyText },
    recovery: { salt: toB64(recoverySalt), key: recoveryKeyText },
    check: await checkOf(proof),
  };
  return { material, keys };
}

/** The data key and device keys from the passphrase; `BadSecret` when it is wrong. */
export async function unlockWithPassphrase(material, accountId, passphrase) {
  let wrapKey;
  try {
    wrapKey = await passKey(passphrase, fromB64(material.pass.salt), material.pass.iter);
  } catch {
    throw new BadSecret();
  }
  const secret = await unwrap(wrapKey, material.pass.key, accountId, 'pass');
  return { secret, keys: await keysFrom(secret) };
}

/** The data key and device keys from the recovery code; `BadSecret` when it is malformed or wrong. */
export async function unlockWithRecovery(material, accountId, recovery) {
  const code = normalizeRecovery(recovery);
  if (code == null) throw new BadSecret('恢复码格式不对');
  let wrapKey;
  try {
    wrapKey = await recoveryKey(code, fromB64(material.recovery.salt));
  } catch {
    throw new BadSecret();
  }
  const secret = await unwrap(wrapKey, material.recovery.key, accountId, 'recovery');
  return { secret, keys: await keysFrom(secret) };
}

/** A new passphrase part for the same data key. */
export async function rewrapPassphrase({ accountId, secret, passphrase, iter = PBKDF2_ITER }) {
  passLongEnough(passphrase);
  const salt = random(SALT_BYTES);
  const key = await wrap(await passKey(passphrase, salt, iter), secret, accountId, 'pass');
  return { salt: toB64(salt), iter, key };
}

const B64_FORM = /^[A-Za-z0-9+/]+=*$/;
const b64Form = (s) => typeof s === 'string' && s.length >= 1 && s.length <= 200 && B64_FORM.test(s);

/** Whether a value has the form of key material (nothing is decoded). */
export function validMaterial(m) {
  return m != null
    && m.v === 1
    && m.pass != null && b64Form(m.pass.salt) && b64Form(m.pass.key)
    && Number.isInteger(m.pass.iter) && m.pass.iter >= 100000 && m.pass.iter <= 10000000
    && m.recovery != null && b64Form(m.recovery.salt) && b64Form(m.recovery.key)
    && typeof m.check === 'string' && /^[0-9a-f]{64}$/.test(m.check);
}

/** The keyed digest by which the service recognises an unchanged record. */
export function digestOf(keys, store, id, json) {
  return hmac(keys, lines(DIGEST_LABEL, store, id, json));
}

/** A record's JSON text sealed for one account and store, with its digest. */
export async function sealRecord(keys, accountId, store, id, json) {
  const iv = random(IV_BYTES);
  const additionalData = lines(RECORD_AAD_LABEL, accountId, store);
  const [ct, digest] = await Promise.all([
    subtle().encrypt({ name: 'AES-GCM', iv, additionalData }, keys.enc, utf8(json)),
    digestOf(keys, store, id, json),
  ]);
  const out = new Uint8Array(1 + IV_BYTES + ct.byteLength);
  out[0] = FORMAT;
  out.set(iv, 1);
  out.set(new Uint8Array(ct), 1 + IV_BYTES);
  return { sealed: toB64(out), digest };
}

const COPY_TAIL = /^([\s\S]+)~[0-9]+$/;

/** Whether a record with inner id `inner` may stand under outer id `id`: the same id or a conflict copy of it. */
export function sameOrCopy(id, inner) {
  if (inner == null) return false;
  const want = String(inner);
  let x = String(id);
  for (;;) {
    if (x === want) return true;
    if (x.length === 96 && want.startsWith(x)) return true;
    const m = COPY_TAIL.exec(x);
    if (!m) return false;
    x = m[1];
  }
}

/** The JSON text of a sealed record, with `id` set to the outer id when it is a conflict copy. */
export async function openRecord(keys, accountId, store, id, sealed) {
  const bytes = fromB64(sealed);
  if (bytes[0] !== FORMAT) throw coded('密文格式不认得');
  let text;
  try {
    const additionalData = lines(RECORD_AAD_LABEL, accountId, store);
    const plain = await subtle().decrypt(
      { name: 'AES-GCM', iv: bytes.subarray(1, 1 + IV_BYTES), additionalData }, keys.enc, bytes.subarray(1 + IV_BYTES));
    text = new TextDecoder('utf-8', { fatal: true }).decode(plain);
  } catch {
    throw coded('存档解不开：钥匙不对或内容被改过', 'bad_record');
  }
  const value = JSON.parse(text);
  if (value === null || typeof value !== 'object' || Array.isArray(value) || !sameOrCopy(id, value.id)) {
    throw coded('存档编号对不上', 'bad_record');
  }
  if (value.id === id) return text;
  return JSON.stringify({ ...value, id });
}
