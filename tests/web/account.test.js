import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseReturn, stripReturn, RETURN_TEXT, googleStart, SIGNUP_LOGIN, signupLoginDue, signupLoginRetry,
  badge, entryView, cipherAskDue, markCipherAsked, readCache, CACHE_KEY, SEEN_KEY, CIPHER_ASKED_KEY,
} from '../../web/shared/account.js';

const MATERIAL = {
  v: 1,
  pass: { salt: 'AAAAAAAAAAAAAAAAAAAAAA==', iter: 600000, key: 'k'.repeat(80) },
  recovery: { salt: 'AAAAAAAAAAAAAAAAAAAAAA==', key: 'k'.repeat(80) },
  check: 'a'.repeat(64),
};

test('storage keys and the automatic sign-in limits', () => {
  assert.deepEqual([CACHE_KEY, SEEN_KEY, CIPHER_ASKED_KEY], ['account.v1', 'account.seen', 'account.cipherAsked']);
  assert.deepEqual({ ...SIGNUP_LOGIN, schedule: [...SIGNUP_LOGIN.schedule] },
    { gapMs: 15000, tries: 6, ttlMs: 86400000, schedule: [30000, 60000, 120000, 240000] });
});

test('a return word is read exactly, first value only, with its token only for reset and confirm', () => {
  const cases = [
    ['?auth=ok', { auth: 'ok', token: '' }],
    ['auth=ok', { auth: 'ok', token: '' }],
    ['?auth=OK', { auth: null, token: '' }],
    ['?auth=ok&auth=expired', { auth: 'ok', token: '' }],
    ['?auth=welcome', { auth: null, token: '' }],
    ['', { auth: null, token: '' }],
    ['?auth=reset&token=a%2Bb+c', { auth: 'reset', token: 'a+b c' }],
    ['?auth=reset', { auth: 'reset', token: '' }],
    ['?auth=confirm&token=&token=x', { auth: 'confirm', token: '' }],
    ['?auth=ok&token=abc', { auth: 'ok', token: '' }],
    ['?auth=google-cancel', { auth: 'google-cancel', token: '' }],
  ];
  for (const [search, want] of cases) assert.deepEqual(parseReturn(search), want, search);
});

test('every return word but reset and confirm has its message', () => {
  assert.deepEqual(Object.keys(RETURN_TEXT), ['ok', 'expired', 'linked', 'google-exists', 'google-taken',
    'google-already', 'google-failed', 'google-cancel']);
  assert.equal(RETURN_TEXT['google-failed'], 'Google 登录没有完成，请再试一次。');
  for (const word of Object.keys(RETURN_TEXT)) assert.equal(parseReturn(`?auth=${word}`).auth, word);
});

test('stripping the return keeps the rest of the query form-encoded', () => {
  const cases = [
    ['?auth=reset&token=t', ''],
    ['?a=1&auth=ok', '?a=1'],
    ['?q=a%20b&auth=ok', '?q=a+b'],
    ['?flag&auth=ok', '?flag='],
    ['?token=x&b=%E5%85%AB&auth=ok&auth=ok', '?b=%E5%85%AB'],
    ['?s=*-._~!', '?s=*-._%7E%21'],
    ['', ''],
  ];
  for (const [search, want] of cases) assert.equal(stripReturn(search), want, search);
});

test('the Google start address encodes where to come back to', () => {
  const cases = [
    [['/bazi.html?x=1'], 'api/auth/google/start?back=%2Fbazi.html%3Fx%3D1'],
    [['', 'link'], 'api/auth/google/start?mode=link&back=%2F'],
    [[undefined], 'api/auth/google/start?back=%2F'],
    [['/a', 'LINK'], 'api/auth/google/start?back=%2Fa'],
    [["/八字.html?n=(1)!*'~"], "api/auth/google/start?back=%2F%E5%85%AB%E5%AD%97.html%3Fn%3D(1)!*'~"],
  ];
  for (const [args, want] of cases) assert.equal(googleStart(...args), want, String(args));
});

test('the automatic sign-in tries at most six times, 15 s apart, within a day', () => {
  const at = 1_000_000;
  const p = (over) => ({ email: 'a@b.c', password: 'x', at, last: 0, tries: 0, ...over });
  const cases = [
    [null, at, false],
    [p({}), at, true],
    [p({ tries: 5 }), at + 1, true],
    [p({ tries: 6 }), at + 1, false],
    [p({}), at + 86400000, false],
    [p({}), at + 86399999, true],
    [p({ last: at + 100 }), at + 100 + 15000, true],
    [p({ last: at + 100 }), at + 100 + 14999, false],
  ];
  for (const [pending, now, want] of cases) assert.equal(signupLoginDue(pending, now), want, JSON.stringify([pending, now]));
  assert.equal(signupLoginRetry('bad_login'), true);
  for (const code of ['offline', 'rate_limited', '', undefined]) assert.equal(signupLoginRetry(code), false);
});

test('button text and first view', () => {
  assert.equal(badge({ signedIn: true }), '账号');
  assert.equal(badge({ signedIn: false }), '登录');
  const cases = [
    [{ signedIn: false, seen: '1' }, 'signin'],
    [{ signedIn: false, seen: null }, 'register'],
    [{ signedIn: false, seen: '' }, 'register'],
    [{ signedIn: true, seen: null }, 'account'],
    [{ signedIn: true, seen: '1' }, 'account'],
  ];
  for (const [arg, want] of cases) assert.equal(entryView(arg), want, JSON.stringify(arg));
});

test('the encryption question is due once per account and device, and never once end-to-end is on', () => {
  const server = { mode: 'server', e2e: null };
  const cases = [
    [{ accountId: 'A', records: server, asked: 'A B' }, false],
    [{ accountId: 'A', records: server, asked: 'AB' }, true],
    [{ accountId: 'A', records: server, asked: null }, true],
    [{ accountId: 'A', records: null, asked: ' B  ' }, true],
    [{ accountId: 'A', records: { mode: 'e2e', e2e: null }, asked: null }, false],
    [{ accountId: 'A', records: { mode: 'server', e2e: MATERIAL }, asked: null }, false],
    [{ accountId: '', records: server, asked: null }, false],
    [{ records: server, asked: null }, false],
  ];
  for (const [arg, want] of cases) assert.equal(cipherAskDue(arg), want, JSON.stringify(arg));
  const marks = [
    ['', 'A', 'A'],
    [null, 'A', 'A'],
    ['A B', 'A', 'A B'],
    ['  A   B ', 'C', 'A B C'],
    ['A A B', 'B', 'A B'],
  ];
  for (const [asked, id, want] of marks) assert.equal(markCipherAsked(asked, id), want, String(asked));
  assert.equal(cipherAskDue({ accountId: 'C', records: server, asked: markCipherAsked('A', 'C') }), false);
});

test('the account cache keeps a well-formed account and encryption state only', () => {
  const account = { id: 'u1', email: 'a@b.c', hasPassword: true };
  const cases = [
    [null, null],
    ['', null],
    ['{not json', null],
    ['5', null],
    ['"text"', null],
    ['false', null],
    ['[]', { account: null, records: null }],
    [JSON.stringify({ account, records: { mode: 'server', e2e: null }, more: 1 }),
      { account, records: { mode: 'server', e2e: null } }],
    [JSON.stringify({ account: { id: '' } }), { account: { id: '' }, records: null }],
    [JSON.stringify({ account: { id: 7 } }), { account: null, records: null }],
    [JSON.stringify({ account: 'u1' }), { account: null, records: null }],
    [JSON.stringify({ account, records: { mode: 'e2e', e2e: MATERIAL, extra: true } }),
      { account, records: { mode: 'e2e', e2e: MATERIAL } }],
    [JSON.stringify({ account, records: { mode: 'e2e', e2e: { ...MATERIAL, v: 2 } } }),
      { account, records: { mode: 'e2e', e2e: null } }],
    [JSON.stringify({ account, records: { mode: 'plain', e2e: MATERIAL } }), { account, records: null }],
    [JSON.stringify({ account, records: 'e2e' }), { account, records: null }],
  ];
  for (const [raw, want] of cases) assert.deepEqual(readCache(raw), want, String(raw));
});
