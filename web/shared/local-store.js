// Guarded localStorage for a page's small choices: a storage that throws (a
// private window, a full quota) remembers nothing and breaks nothing.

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
