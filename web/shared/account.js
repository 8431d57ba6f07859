// The account client's decisions that need no page: the button's text, the
// first dialog view, returns on the page's address, the Google start address,
// the automatic sign-in after a registration, the record-encryption question
// and the cached account. Every function takes its inputs and returns a value.
import { validMaterial } from './e2e.js';

// Return words in their order; "reset" and "confirm" carry a token and have no message.
const AUTH_RETURNS = ['ok', 'expired', 'reset', 'confirm', 'linked',
  'google-exists', 'google-taken', 'google-already', 'google-failed', 'google-cancel'];

export const RETURN_TEXT = Object.freeze({
  ok: '已登录。',
  expired: '这个链接已失效或已用过，请重新申请。',
  linked: '已绑定 Google，此后可用 Google 直接登录。',
  'google-exists': '这个邮箱已注册过Vesmire。请先用密码或邮件链接登录，再到「账号设置」里绑定 Google。',
  'google-taken': '这个 Google 账号已绑在别的Vesmire账号上。',
  'google-already': '本账号已绑了一个 Google 账号，请先解除再绑。',
  'google-failed': 'Google 登录没有完成，请再试一次。',
  'google-cancel': '已取消 Google 登录。',
});

export const CACHE_KEY = 'account.v1';
export const SEEN_KEY = 'account.seen';
export const CIPHER_ASKED_KEY = 'account.cipherAsked';

export const SIGNUP_LOGIN = Object.freeze({
  gapMs: 15000,
  tries: 6,
  ttlMs: 86400000,
  schedule: Object.freeze([30000, 60000, 120000, 240000]),
});

/** The return word and its token on the page's query. */
export function parseReturn(search) {
  const q = new URLSearchParams(search ?? '');
  const word = q.get('auth');
  const auth = word != null && AUTH_RETURNS.includes(word) ? word : null;
  const token = auth === 'reset' || auth === 'confirm' ? (q.get('token') ?? '') : '';
  return { auth, token };
}

/** The query without the return and its token, "?" included, or "". */
export function stripReturn(search) {
  const q = new URLSearchParams(search ?? '');
  q.delete('auth');
  q.delete('token');
  const rest = q.toString();
  return rest ? `?${rest}` : '';
}

/** The relative address that starts a Google sign-in, or a linking when mode is "link". */
export function googleStart(back, mode = 'login') {
  return `api/auth/google/start?${mode === 'link' ? 'mode=link&' : ''}back=${encodeURIComponent(back || '/')}`;
}

/** Whether the automatic sign-in after a registration may try now. */
export function signupLoginDue(pending, now) {
  return pending != null
    && pending.tries < SIGNUP_LOGIN.tries
    && now - pending.at < SIGNUP_LOGIN.ttlMs
    && now - pending.last >= SIGNUP_LOGIN.gapMs;
}

/** Only a refused address or password (not yet verified) is worth another try; anything else could lock the address. */
export function signupLoginRetry(code) {
  return code === 'bad_login';
}

export function badge({ signedIn }) {
  return signedIn ? '账号' : '登录';
}

/** A device that has seen an account opens on the sign-in view, a new one on registration. */
export function entryView({ signedIn, seen }) {
  if (signedIn) return 'account';
  return typeof seen === 'string' && seen !== '' ? 'signin' : 'register';
}

const askedList = (asked) => (asked ?? '').split(' ');

/** Whether to ask this account, on this device, which record encryption it wants. */
export function cipherAskDue({ accountId, records, asked }) {
  if (!accountId) return false;
  if (records != null && (records.mode === 'e2e' || records.e2e != null)) return false;
  return !askedList(asked).includes(accountId);
}

/** The asked list with `accountId` added once. */
export function markCipherAsked(asked, accountId) {
  const items = askedList(asked).filter(Boolean);
  items.push(accountId);
  return [...new Set(items)].join(' ');
}

/** The account cache stored under `account.v1`, or null. */
export function readCache(raw) {
  let value;
  try {
    value = JSON.parse(raw || 'null');
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object') return null;
  const a = value.account;
  const account = a != null && typeof a === 'object' && typeof a.id === 'string' ? a : null;
  const r = value.records;
  const records = r != null && typeof r === 'object' && (r.mode === 'server' || r.mode === 'e2e')
    ? { mode: r.mode, e2e: validMaterial(r.e2e) ? r.e2e : null }
    : null;
  return { account, records };
}
