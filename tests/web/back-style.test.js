import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BACK_STYLES, DEFAULT_BACK, ACCOUNT_KEY, PHONE_MEDIA, validBack, effectiveBack, backAskDue,
} from '../../web/shared/back-style.js';

test('two styles, arrow by default, kept on the account', () => {
  assert.deepEqual(BACK_STYLES, ['arrow', 'seal']);
  assert.equal(DEFAULT_BACK, 'arrow');
  assert.equal(ACCOUNT_KEY, 'account.back');
  assert.equal(PHONE_MEDIA, '(max-width: 768px) and (pointer: coarse)');
});

test('validBack and effectiveBack', () => {
  const cases = [['arrow', true, 'arrow'], ['seal', true, 'seal'], ['Seal', false, 'arrow'],
    ['', false, 'arrow'], [null, false, 'arrow'], [undefined, false, 'arrow'], ['none', false, 'arrow']];
  for (const [v, valid, effective] of cases) {
    assert.equal(validBack(v), valid, String(v));
    assert.equal(effectiveBack(v), effective, String(v));
  }
});

test('backAskDue asks only a signed-in computer whose account has no style yet', () => {
  const base = { signedIn: true, known: true, server: null };
  const cases = [
    [base, true],
    [{ ...base, server: 'bogus' }, true],
    [{ ...base, phone: false }, true],
    [{ ...base, signedIn: false }, false],
    [{ ...base, known: false }, false],
    [{ ...base, phone: true }, false],
    [{ ...base, server: 'arrow' }, false],
    [{ ...base, server: 'seal' }, false],
    [{}, false],
  ];
  for (const [input, want] of cases) assert.equal(backAskDue(input), want, JSON.stringify(input));
});
