// A full storage is told apart from one the browser refuses, whatever engine
// reports it, and the error of a full storage says so in Chinese.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { STORAGE_FULL, isStorageFull, sayingFull, failedWriteText } from '../../web/shared/local-store.js';

const full = () => new DOMException('exceeded the quota', 'QuotaExceededError');

test('a quota error is recognised by its name or by the code of an older engine; a refusal is not', () => {
  const cases = [
    [full(), true],
    [{ name: 'NS_ERROR_DOM_QUOTA_REACHED', code: 1014 }, true],
    [{ name: 'Error', code: 22 }, true],
    [new DOMException('The operation is insecure.', 'SecurityError'), false],
    [new TypeError('x'), false],
    [null, false],
    ['QuotaExceededError', false],
  ];
  for (const [error, want] of cases) assert.equal(isStorageFull(error), want, String(error?.name ?? error));
});

test('writes through sayingFull fail on a full storage with the Chinese sentence, and pass other errors on', () => {
  const data = new Map();
  let refuse = null;
  const storage = sayingFull({
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => {
      if (refuse) throw refuse;
      data.set(k, v);
    },
    removeItem: (k) => data.delete(k),
  });
  storage.setItem('k', 'v');
  assert.equal(storage.getItem('k'), 'v');
  refuse = full();
  let caught;
  assert.throws(() => storage.setItem('k', 'w'), (e) => {
    caught = e;
    return e.message === STORAGE_FULL;
  });
  assert.equal(isStorageFull(caught), true);
  assert.equal(caught.cause, refuse);
  assert.equal(storage.getItem('k'), 'v');
  refuse = new DOMException('The operation is insecure.', 'SecurityError');
  assert.throws(() => storage.setItem('k', 'w'), (e) => e === refuse);
  storage.removeItem('k');
  assert.equal(storage.getItem('k'), null);
});

test('a failed write says the storage is full, or keeps the caller\'s own text', () => {
  assert.equal(failedWriteText(full(), '保存失败', '其它'), `保存失败：${STORAGE_FULL}`);
  assert.equal(failedWriteText(new Error('x'), '保存失败', '其它'), '其它');
});

test('sayingFull lists the keys of the storage it wraps, as the sync reads its deletion notes by them', () => {
  const data = new Map([['a', '1'], ['sync.gone.v1.bazi.charts.v1/x', '1']]);
  const storage = sayingFull({
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => data.set(k, v),
    removeItem: (k) => data.delete(k),
    key: (i) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
  });
  assert.equal(storage.length, 2);
  assert.deepEqual([0, 1, 2].map((i) => storage.key(i)), ['a', 'sync.gone.v1.bazi.charts.v1/x', null]);
});
