import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ACCENTS, DEFAULT_ACCENT, LOCAL_KEY, ACCOUNT_KEY, validAccent, effectiveAccent, reconcile,
} from '../../web/shared/accent.js';

test('five accents in menu order, huo first and default; the two keys', () => {
  assert.deepEqual(ACCENTS, ['huo', 'jin', 'tu', 'mu', 'shui']);
  assert.equal(DEFAULT_ACCENT, 'huo');
  assert.equal(LOCAL_KEY, 'shared.accent.v1');
  assert.equal(ACCOUNT_KEY, 'account.accent');
});

test('validAccent takes exactly the five ids', () => {
  for (const id of ACCENTS) assert.equal(validAccent(id), true);
  for (const v of ['HUO', ' huo', 'fire', '', null, undefined, 0, ['huo'], { toString: () => 'huo' }]) {
    assert.equal(validAccent(v), false, String(v));
  }
});

test('effectiveAccent: the device choice wins, then the account copy, then huo', () => {
  const cases = [
    ['jin', 'shui', 'jin'], [null, 'shui', 'shui'], ['purple', 'shui', 'shui'],
    ['purple', 'teal', 'huo'], [null, null, 'huo'], [undefined, 'mu', 'mu'], ['tu', null, 'tu'],
  ];
  for (const [local, account, want] of cases) assert.equal(effectiveAccent(local, account), want);
});

test('reconcile decides the account copy and what to store on the account', () => {
  const cases = [
    [{ signedIn: false, server: 'jin', local: 'mu' }, { cache: null, push: null }],
    [{ signedIn: false, server: null, local: 'mu' }, { cache: null, push: null }],
    [{ signedIn: true, server: 'jin', local: 'mu' }, { cache: 'jin', push: null }],
    [{ signedIn: true, server: null, local: 'mu' }, { cache: 'mu', push: 'mu' }],
    [{ signedIn: true, server: 'violet', local: 'mu' }, { cache: 'mu', push: 'mu' }],
    [{ signedIn: true, server: null, local: 'violet' }, { cache: null, push: null }],
    [{ signedIn: true, server: undefined, local: undefined }, { cache: null, push: null }],
  ];
  for (const [input, want] of cases) assert.deepEqual(reconcile(input), want, JSON.stringify(input));
});
