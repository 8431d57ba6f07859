// The head script repeats the ids and keys of the accent and back-style
// modules; these tests run it in a bare context and hold the two copies to the
// same answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import * as accent from '../../web/shared/accent.js';
import * as back from '../../web/shared/back-style.js';

const SOURCE = readFileSync(new URL('../../web/shared/theme.js', import.meta.url), 'utf8');

function memoryStore(data) {
  return {
    getItem: (k) => (Object.hasOwn(data, k) ? data[k] : null),
    setItem: (k, v) => { data[k] = String(v); },
  };
}

// Runs the head script as the parser would, before the body exists.
function runTheme({ local = {}, session = {}, path = '/', throwing = false } = {}) {
  const attrs = {};
  const listeners = {};
  const ctx = {
    document: {
      readyState: 'loading',
      documentElement: {
        setAttribute: (k, v) => { attrs[k] = String(v); },
        getAttribute: (k) => (Object.hasOwn(attrs, k) ? attrs[k] : null),
        classList: { toggle: () => {} },
      },
      visibilityState: 'visible',
      addEventListener: () => {},
    },
    location: { pathname: path },
    addEventListener: (type, fn) => { (listeners[type] ??= []).push(fn); },
  };
  const deny = () => { throw new Error('SecurityError: storage is disabled'); };
  if (throwing) {
    Object.defineProperty(ctx, 'localStorage', { get: deny });
    Object.defineProperty(ctx, 'sessionStorage', { get: deny });
  } else {
    ctx.localStorage = memoryStore(local);
    ctx.sessionStorage = memoryStore(session);
  }
  ctx.window = ctx;
  vm.runInNewContext(SOURCE, ctx);
  const fire = (type, event = {}) => (listeners[type] ?? []).forEach((fn) => fn({ type, ...event }));
  return { attrs, fire, local, session };
}

function arrayLiteral(name) {
  const m = new RegExp(`var ${name} = (\\[[^\\]]*\\]);`).exec(SOURCE);
  assert.ok(m, `${name} not found in theme.js`);
  return JSON.parse(m[1].replace(/'/g, '"'));
}

test('the head script lists the same ids, defaults and keys as the modules', () => {
  assert.deepEqual(arrayLiteral('ACCENTS'), accent.ACCENTS);
  assert.deepEqual(arrayLiteral('BACK_STYLES'), back.BACK_STYLES);
  for (const [name, value] of [
    ['DEFAULT_ACCENT', accent.DEFAULT_ACCENT], ['LOCAL_ACCENT_KEY', accent.LOCAL_KEY],
    ['ACCOUNT_ACCENT_KEY', accent.ACCOUNT_KEY], ['DEFAULT_BACK', back.DEFAULT_BACK],
    ['ACCOUNT_BACK_KEY', back.ACCOUNT_KEY],
  ]) {
    assert.match(SOURCE, new RegExp(`var ${name} = '${value.replace(/\./g, '\\.')}';`), name);
  }
});

test('the accent on the root agrees with effectiveAccent for every stored pair', () => {
  const values = [...accent.ACCENTS, undefined, '', 'HUO', 'fire', ' mu'];
  for (const local of values) {
    for (const account of values) {
      const seed = {};
      if (local !== undefined) seed[accent.LOCAL_KEY] = local;
      if (account !== undefined) seed[accent.ACCOUNT_KEY] = account;
      const { attrs } = runTheme({ local: seed });
      assert.equal(attrs['data-accent'], accent.effectiveAccent(local, account), JSON.stringify(seed));
    }
  }
});

test('the back style on the root agrees with effectiveBack', () => {
  for (const value of [...back.BACK_STYLES, undefined, '', 'Seal', 'none']) {
    const seed = value === undefined ? {} : { [back.ACCOUNT_KEY]: value };
    assert.equal(runTheme({ local: seed }).attrs['data-back'], back.effectiveBack(value), String(value));
  }
});

test('a throwing storage yields the defaults and no gate', () => {
  const { attrs } = runTheme({ throwing: true, path: '/bazi.html' });
  assert.equal(attrs['data-accent'], 'huo');
  assert.equal(attrs['data-back'], 'arrow');
});

test('the window events and storage events re-read the preferences', () => {
  const local = {};
  const page = runTheme({ local });
  local[accent.ACCOUNT_KEY] = 'shui';
  page.fire('vesmire:accent');
  assert.equal(page.attrs['data-accent'], 'shui');
  local[accent.LOCAL_KEY] = 'jin';
  page.fire('vesmire:accent');
  assert.equal(page.attrs['data-accent'], 'jin');

  local[back.ACCOUNT_KEY] = 'seal';
  page.fire('storage', { key: 'unrelated' });
  assert.equal(page.attrs['data-back'], 'arrow');
  page.fire('vesmire:back');
  assert.equal(page.attrs['data-back'], 'seal');
  delete local[back.ACCOUNT_KEY];
  page.fire('storage', { key: null });
  assert.equal(page.attrs['data-back'], 'arrow');
  local[back.ACCOUNT_KEY] = 'seal';
  page.fire('storage', { key: back.ACCOUNT_KEY });
  assert.equal(page.attrs['data-back'], 'seal');
});

test('only top-level pages other than the portal write the portal gate', () => {
  const cases = [
    ['/bazi.html', 'bazi'], ['/hans/meihua.html', 'meihua'], ['/zhiyingbi.html', 'zhiyingbi'],
    ['/', 'kept'], ['/index.html', 'kept'], ['/hans/index.html', 'kept'],
    ['/zhouyi/gua/01-qian.html', 'kept'], ['/hans/zhouyi/gua/01-qian.html', 'kept'],
    ['/bazi', 'kept'], ['/Bazi.html', 'kept'], ['/bazi2.html', 'kept'], ['/hant/bazi.html', 'kept'],
  ];
  for (const [path, want] of cases) {
    const { session } = runTheme({ path, session: { 'portal.gate': 'kept' } });
    assert.equal(session['portal.gate'], want, path);
  }
});
