// Guarded localStorage for a page's small choices: a storage that throws (a
// private window, a full quota) remembers nothing and breaks nothing. Saved
// records fail loudly instead, and a full storage is told apart from one the
// browser refuses, so that the user learns what to do.

export const STORAGE_FULL = '本机存储已满，未写入。请删去一些不用的存档后重试。';

const FULL = 'storage-full';

/** Whether a failed write means the storage is full (older engines give only the code). */
export function isStorageFull(error) {
  if (!error || typeof error !== 'object') return false;
  return error.code === FULL || error.name === 'QuotaExceededError' || error.name === 'NS_ERROR_DOM_QUOTA_REACHED'
    || error.code === 22 || error.code === 1014;
}

/** `storage` whose writes on a full storage fail with an error that says so. */
export function sayingFull(storage) {
  return {
    getItem: (key) => storage.getItem(key),
    setItem: (key, value) => {
      try {
        storage.setItem(key, value);
      } catch (e) {
        if (!isStorageFull(e)) throw e;
        throw Object.assign(new Error(STORAGE_FULL, { cause: e }), { code: FULL });
      }
    },
    removeItem: (key) => storage.removeItem(key),
    key: (index) => storage.key(index),
    get length() {
      return storage.length;
    },
  };
}

/** What a failed write says: `act` ("保存失败") with the full storage, else the caller's `usual` text. */
export function failedWriteText(error, act, usual) {
  return isStorageFull(error) ? `${act}：${STORAGE_FULL}` : usual;
}

/** The stored text of `key`, or null. */
export function loadLocal(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores `value` under `key`; whether it was stored. */
export function storeLocal(key, value) {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
