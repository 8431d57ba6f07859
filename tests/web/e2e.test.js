import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  toB64, fromB64, newRecoveryCode, normalizeRecovery, keysFrom, proofOf, checkOf, createMaterial,
  unlockWithPassphrase, unlockWithRecovery, rewrapPassphrase, validMaterial, digestOf, sealRecord, sameOrCopy,
  openRecord, PBKDF2_ITER, PASS_MIN, FORMAT, BadSecret,
  RECOVERY_LABEL, RECORD_KEY_LABEL, DIGEST_LABEL, KEY_WRAP_LABEL, RECORD_AAD_LABEL, PROOF_LABEL,
} from '../../web/shared/e2e.js';
import { loadKeys, saveKeys, dropKeys } from '../../web/shared/e2e-keys.js';
import { memoryIdb } from './helpers/memory-idb.js';

// Few iterations keep the tests quick; the count is stored in the material.
const ITER = 1000;
const CODE = 'ABCDE-FGHJK-MNPQR-STVWX-YZ012';
const STORE = 'bazi.charts.v1';

const rejectsWith = (promise, want) => assert.rejects(promise, (e) => {
  for (const [k, v] of Object.entries(want)) assert.equal(e[k], v, k);
  return true;
});

test('the constants and the six labels', () => {
  assert.deepEqual([PBKDF2_ITER, PASS_MIN, FORMAT], [600000, 8, 2]);
  const labels = [RECOVERY_LABEL, RECORD_KEY_LABEL, DIGEST_LABEL, KEY_WRAP_LABEL, RECORD_AAD_LABEL, PROOF_LABEL];
  assert.equal(new Set(labels).size, 6);
  for (const l of labels) assert.match(l, /^[\x20-\x7e]+$/);
  const e = new BadSecret();
  assert.ok(e instanceof Error);
  assert.deepEqual([e.code, e.message], ['bad_secret', '口令或恢复码不对']);
});

test('base64 writes the padded standard form and reads the forgiving one', () => {
  const vectors = [['', ''], ['f', 'Zg=='], ['fo', 'Zm8='], ['foo', 'Zm9v'], ['foob', 'Zm9vYg=='], ['fooba', 'Zm9vYmE='], ['foobar', 'Zm9vYmFy']];
  for (const [plain, b64] of vectors) {
    assert.equal(toB64(new TextEncoder().encode(plain)), b64);
    assert.equal(new TextDecoder().decode(fromB64(b64)), plain);
  }
  const all = Uint8Array.from({ length: 256 }, (_, i) => 255 - i);
  assert.deepEqual(fromB64(toB64(all)), all);
  assert.equal(toB64(Uint8Array.of(0xfb, 0xff)), '+/8=');
  const forgiving = [['Zg', 'f'], ['Zm8', 'fo'], [' Zm9v\nYm\tFy\r\f ', 'foobar'], ['Zg =\n=', 'f']];
  for (const [b64, plain] of forgiving) assert.equal(new TextDecoder().decode(fromB64(b64)), plain, JSON.stringify(b64));
  for (const bad of ['Z', 'Zm9vY', 'Zg===', 'Zm=v', 'Zm9v-_', 'Zm9\u00a0v', 'Zg==\u3000', 'Zm9v!']) {
    assert.throws(() => fromB64(bad), SyntaxError, JSON.stringify(bad));
  }
});

test('recovery codes: new ones are grouped, typed ones are normalised or refused', () => {
  for (let i = 0; i < 20; i++) {
    const code = newRecoveryCode();
    assert.match(code, /^[0-9A-HJKMNP-TV-Z]{5}(-[0-9A-HJKMNP-TV-Z]{5}){4}$/);
    assert.equal(normalizeRecovery(code), code.replaceAll('-', ''));
  }
  const want = 'ABCDEFGHJKMNPQRSTVWXYZ012';
  const cases = [
    ['ABCDE-FGHJK-MNPQR-STVWX-YZ012', want],
    ['abcde fghjk mnpqr stvwx yz012', want],
    ['  ab-cdefghjk\u3000mnpqr\u00a0stvwx\nyz-0-1-2 ', want],
    ['ABCDE-FGHJK-MNPQR-STVWX-YZ', null],
    ['ABCDE-FGHJK-MNPQR-STVWX-YZ0123', null],
    ['ABCDE-FGHJK-MNPQR-STVWX-YZ01U', null],
    ['ABCDE-FGHJK-MNPQR-STVWX-YZ01*', null],
    ['0000000000000000000000OIL', '0000000000000000000000011'],
    ['0000000000000000000000oil', '0000000000000000000000011'],
    ['', null],
    [undefined, null],
  ];
  for (const [typed, out] of cases) assert.equal(normalizeRecovery(typed), out, JSON.stringify(typed));
});

test('material opens with its passphrase and its recovery code, and with nothing else', async () => {
  const { material, keys } = await createMaterial({ accountId: 'A', passphrase: 'correct horse', recovery: CODE, iter: ITER });
  assert.deepEqual(Object.keys(material), ['v', 'pass', 'recovery', 'check']);
  assert.equal(material.v, 1);
  assert.equal(material.pass.iter, ITER);
  for (const part of [material.pass, material.recovery]) {
    assert.equal(part.salt.length, 24);
    assert.equal(part.key.length, 80);
    assert.equal(fromB64(part.key).length, 60);
  }
  assert.match(material.check, /^[0-9a-f]{64}$/);
  assert.equal(material.check, await checkOf(await proofOf(keys, 'A')));

  const byPass = await unlockWithPassphrase(material, 'A', 'correct horse');
  const byCode = await unlockWithRecovery(material, 'A', 'abcde fghjk mnpqr stvwx yzO12');
  assert.deepEqual(byPass.secret, byCode.secret);
  assert.equal(byPass.secret.length, 32);
  // Both unlocks give keys that open what the creating device sealed.
  const { sealed } = await sealRecord(keys, 'A', STORE, 'r1', '{"id":"r1"}');
  assert.equal(await openRecord(byCode.keys, 'A', STORE, 'r1', sealed), '{"id":"r1"}');
  assert.equal(await proofOf(byPass.keys, 'A'), await proofOf(keys, 'A'));

  const bad = { code: 'bad_secret', message: '口令或恢复码不对' };
  await rejectsWith(unlockWithPassphrase(material, 'A', 'correct horsE'), bad);
  await rejectsWith(unlockWithRecovery(material, 'A', 'ABCDE-FGHJK-MNPQR-STVWX-YZ013'), bad);
  await rejectsWith(unlockWithRecovery(material, 'A', 'ABCDE-FGHJK-MNPQR-STVWX-YZ01'), { code: 'bad_secret', message: '恢复码格式不对' });
  // A wrapped copy moved to another account, or offered as the other kind, does not open.
  await rejectsWith(unlockWithPassphrase(material, 'B', 'correct horse'), bad);
  const swapped = { ...material, recovery: { salt: material.pass.salt, key: material.pass.key } };
  await rejectsWith(unlockWithRecovery(swapped, 'A', CODE), bad);
  await assert.rejects(unlockWithPassphrase(material, 'A', 'correct horse'.slice(0, 3)), BadSecret);
});

test('passphrases are measured and compared in their composed form', async () => {
  const composed = 'caf\u00e9 cr\u00e8me';
  const decomposed = composed.normalize('NFD');
  const { material } = await createMaterial({ accountId: 'A', passphrase: composed, recovery: CODE, iter: ITER });
  await unlockWithPassphrase(material, 'A', decomposed);

  const short = { message: '口令至少 8 位' };
  const tooShort = ['1234567', 'e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301'];
  for (const passphrase of tooShort) {
    await rejectsWith(createMaterial({ accountId: 'A', passphrase, recovery: CODE, iter: ITER }), short);
    await rejectsWith(rewrapPassphrase({ accountId: 'A', secret: new Uint8Array(32), passphrase, iter: ITER }), short);
  }
  const astral = '\u{1F600}\u{1F601}\u{1F602}\u{1F603}';
  await createMaterial({ accountId: 'A', passphrase: astral, recovery: CODE, iter: ITER });
  await assert.rejects(createMaterial({ accountId: 'A', passphrase: 'long enough', recovery: 'ABCDE', iter: ITER }), (e) => {
    assert.equal(e.message, '恢复码格式不对');
    assert.equal(e.code, undefined);
    assert.ok(!(e instanceof BadSecret));
    return true;
  });
});

test('a new passphrase replaces only the passphrase part', async () => {
  const { material } = await createMaterial({ accountId: 'A', passphrase: 'first pass', recovery: CODE, iter: ITER });
  const { secret } = await unlockWithPassphrase(material, 'A', 'first pass');
  const pass = await rewrapPassphrase({ accountId: 'A', secret, passphrase: 'second pass', iter: ITER });
  assert.deepEqual(Object.keys(pass), ['salt', 'iter', 'key']);
  assert.notEqual(pass.salt, material.pass.salt);
  const next = { ...material, pass };
  assert.deepEqual((await unlockWithPassphrase(next, 'A', 'second pass')).secret, secret);
  await assert.rejects(unlockWithPassphrase(next, 'A', 'first pass'), BadSecret);
  assert.deepEqual((await unlockWithRecovery(next, 'A', CODE)).secret, secret);
});

test('material made with the default iterations is valid material', async () => {
  const { material } = await createMaterial({ accountId: 'A', passphrase: 'default count', recovery: CODE });
  assert.equal(material.pass.iter, PBKDF2_ITER);
  assert.equal(validMaterial(material), true);
});

test('the form of key material', () => {
  const good = {
    v: 1,
    pass: { salt: 'AAAAAAAAAAAAAAAAAAAAAA==', iter: 600000, key: 'a'.repeat(80) },
    recovery: { salt: 'AAAAAAAAAAAAAAAAAAAAAA==', key: 'b'.repeat(80) },
    check: '0123456789abcdef'.repeat(4),
  };
  const with_ = (path, value) => {
    const m = structuredClone(good);
    const keys = path.split('.');
    let o = m;
    for (const k of keys.slice(0, -1)) o = o[k];
    o[keys.at(-1)] = value;
    return m;
  };
  const cases = [
    [good, true],
    [with_('pass.iter', 100000), true],
    [with_('pass.iter', 10000000), true],
    [with_('pass.key', 'abc==='), true],
    [with_('pass.iter', 99999), false],
    [with_('pass.iter', 10000001), false],
    [with_('pass.iter', 600000.5), false],
    [with_('pass.iter', '600000'), false],
    [with_('check', '0123456789ABCDEF'.repeat(4)), false],
    [with_('check', 'a'.repeat(63)), false],
    [with_('pass.salt', 'A'.repeat(201)), false],
    [with_('pass.salt', 'A'.repeat(200)), true],
    [with_('recovery.salt', '==='), false],
    [with_('recovery.key', ''), false],
    [with_('recovery.key', 'ab-c'), false],
    [with_('recovery', null), false],
    [with_('pass', undefined), false],
    [with_('v', 2), false],
    [with_('v', '1'), false],
    [null, false],
    [undefined, false],
    ['material', false],
  ];
  for (const [m, want] of cases) assert.equal(validMaterial(m), want, JSON.stringify(m));
});

test('sealed records: fresh vector each time, one digest per store, id and text', async () => {
  const keys = await keysFrom(crypto.getRandomValues(new Uint8Array(32)));
  const json = '{"id":"r1","name":"甲子"}';
  const a = await sealRecord(keys, 'A', STORE, 'r1', json);
  const b = await sealRecord(keys, 'A', STORE, 'r1', json);
  assert.notEqual(a.sealed, b.sealed);
  assert.equal(a.digest, b.digest);
  assert.match(a.digest, /^[A-Za-z0-9+/]{43}=$/);
  assert.equal(a.digest, await digestOf(keys, STORE, 'r1', json));
  const n = new TextEncoder().encode(json).length;
  const bytes = fromB64(a.sealed);
  assert.equal(bytes.length, 29 + n);
  assert.equal(bytes[0], FORMAT);
  const others = await Promise.all([
    digestOf(keys, 'ziwei.charts.v1', 'r1', json),
    digestOf(keys, STORE, 'r2', json),
    digestOf(keys, STORE, 'r1', json.replace('甲', '乙')),
  ]);
  assert.equal(new Set([a.digest, ...others]).size, 4);
  assert.match(await proofOf(keys, 'A'), /^[A-Za-z0-9+/]{43}=$/);
  assert.equal(await openRecord(keys, 'A', STORE, 'r1', a.sealed), json);
});

test('a sealed record opens only with its key, account and store, and unaltered', async () => {
  const keys = await keysFrom(new Uint8Array(32).fill(1));
  const other = await keysFrom(new Uint8Array(32).fill(2));
  const { sealed } = await sealRecord(keys, 'A', STORE, 'r1', '{"id":"r1"}');
  const broken = { code: 'bad_record', message: '存档解不开：钥匙不对或内容被改过' };
  await rejectsWith(openRecord(keys, 'A', 'ziwei.charts.v1', 'r1', sealed), broken);
  await rejectsWith(openRecord(keys, 'B', STORE, 'r1', sealed), broken);
  await rejectsWith(openRecord(other, 'A', STORE, 'r1', sealed), broken);
  for (const at of [1, 13, 20]) {
    const bytes = fromB64(sealed);
    bytes[at] ^= 1;
    await rejectsWith(openRecord(keys, 'A', STORE, 'r1', toB64(bytes)), broken);
  }
  const old = fromB64(sealed);
  old[0] = 1;
  await rejectsWith(openRecord(keys, 'A', STORE, 'r1', toB64(old)), { message: '密文格式不认得', code: undefined });
  await assert.rejects(openRecord(keys, 'A', STORE, 'r1', 'not*base64'), SyntaxError);

  // Well sealed, but not UTF-8, not JSON, or not a record.
  const sealBytes = async (plain) => {
    const iv = new Uint8Array(12);
    const ct = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: new TextEncoder().encode(`${RECORD_AAD_LABEL}\nA\n${STORE}`) }, keys.enc, plain));
    return toB64(Uint8Array.of(FORMAT, ...iv, ...ct));
  };
  await rejectsWith(openRecord(keys, 'A', STORE, 'r1', await sealBytes(Uint8Array.of(0x7b, 0xff, 0x7d))), broken);
  await assert.rejects(openRecord(keys, 'A', STORE, 'r1', (await sealRecord(keys, 'A', STORE, 'r1', '{id')).sealed), SyntaxError);
  const mismatch = { code: 'bad_record', message: '存档编号对不上' };
  for (const json of ['5', 'null', '["r1"]', '{"name":"r1"}', '{"id":"r2"}']) {
    await rejectsWith(openRecord(keys, 'A', STORE, 'r1', (await sealRecord(keys, 'A', STORE, 'r1', json)).sealed), mismatch);
  }
});

test('a conflict copy opens under its own id with the rest of the record as it was', async () => {
  const keys = await keysFrom(new Uint8Array(32).fill(3));
  const json = '{"name":"甲","id":"X","n":[1,2]}';
  const { sealed } = await sealRecord(keys, 'A', STORE, 'X', json);
  assert.equal(await openRecord(keys, 'A', STORE, 'X', sealed), json);
  assert.equal(await openRecord(keys, 'A', STORE, 'X~2', sealed), '{"name":"甲","id":"X~2","n":[1,2]}');
  assert.equal(await openRecord(keys, 'A', STORE, 'X~2~3', sealed), '{"name":"甲","id":"X~2~3","n":[1,2]}');
  await assert.rejects(openRecord(keys, 'A', STORE, 'Y~2', sealed), { message: '存档编号对不上' });
  const long = 'L'.repeat(120);
  const longSealed = (await sealRecord(keys, 'A', STORE, long, JSON.stringify({ id: long }))).sealed;
  assert.equal(await openRecord(keys, 'A', STORE, `${long.slice(0, 96)}~2`, longSealed), JSON.stringify({ id: `${long.slice(0, 96)}~2` }));
});

test('which outer ids may carry an inner id', () => {
  const long = 'L'.repeat(120);
  const cases = [
    ['X', 'X', true],
    ['X~2', 'X', true],
    ['X~2~3', 'X', true],
    ['X~2~3', 'X~2', true],
    ['X~10', 'X', true],
    ['X~', 'X', false],
    ['X~a', 'X', false],
    ['~2', '', false],
    ['X~2', 'Y', false],
    ['X', 'X~2', false],
    ['XX~2', 'X', false],
    [`${long.slice(0, 96)}~2`, long, true],
    [`${long.slice(0, 95)}~2`, long, false],
    [long.slice(0, 96), long, true],
    ['5', 5, true],
    ['undefined', undefined, false],
  ];
  for (const [id, inner, want] of cases) assert.equal(sameOrCopy(id, inner), want, `${id} ${inner}`);
});

test('device keys are stored per account, survive a reload and go at once for every account', async () => {
  const idb = memoryIdb();
  const a = await keysFrom(new Uint8Array(32).fill(4));
  const b = await keysFrom(new Uint8Array(32).fill(5));
  assert.equal(await loadKeys('A', idb), null);
  await saveKeys('A', { ...a, check: 'ca' }, idb);
  await saveKeys('B', { ...b, check: 'cb' }, idb);
  await saveKeys('B', { ...b, check: 'cb2' }, idb);
  const stored = await loadKeys('A', idb);
  assert.deepEqual(Object.keys(stored).sort(), ['check', 'enc', 'mac']);
  assert.equal(stored.check, 'ca');
  assert.equal(stored.enc.extractable, false);
  assert.equal((await loadKeys('B', idb)).check, 'cb2');
  const { sealed } = await sealRecord(a, 'A', STORE, 'r', '{"id":"r"}');
  assert.equal(await openRecord(stored, 'A', STORE, 'r', sealed), '{"id":"r"}');
  await dropKeys(idb);
  assert.equal(await loadKeys('A', idb), null);
  assert.equal(await loadKeys('B', idb), null);
  assert.equal(idb.stats.open, idb.stats.closed);
});

test('without a usable key store nothing else breaks', async () => {
  const keys = { ...(await keysFrom(new Uint8Array(32))), check: 'c' };
  for (const idb of [undefined, null, memoryIdb({ fail: true })]) {
    assert.equal(await loadKeys('A', idb), null);
    await assert.rejects(saveKeys('A', keys, idb));
    await dropKeys(idb);
  }
  const broken = memoryIdb({ fail: true });
  await assert.rejects(saveKeys('A', keys, broken));
  assert.equal(broken.stats.open, broken.stats.closed);
});
