// The device key store: the derived keys of an unlocked account, kept in
// IndexedDB as non-extractable key objects so that a page opened later needs
// no passphrase. Each operation opens its own connection for one transaction.
// The last argument is the IndexedDB factory (the page's own by default).

const DB = 'vesmire-e2e';
const STORE = 'keys';

function openDb(idb) {
  return new Promise((resolve, reject) => {
    if (!idb) {
      reject(new Error('这台设备不能存钥匙'));
      return;
    }
    const req = idb.open(DB, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('钥匙库打不开'));
    req.onblocked = () => reject(new Error('钥匙库被占用'));
  });
}

// One transaction on the key store; completes with the request's result once
// the transaction has committed, and always closes the connection.
async function withStore(idb, mode, act) {
  const db = await openDb(idb);
  return new Promise((resolve, reject) => {
    let tx;
    let req;
    try {
      tx = db.transaction(STORE, mode);
      req = act(tx.objectStore(STORE));
    } catch (e) {
      db.close();
      reject(e);
      return;
    }
    let result;
    req.onsuccess = () => { result = req.result; };
    tx.oncomplete = () => { db.close(); resolve(result); };
    tx.onerror = () => { db.close(); reject(tx.error ?? req.error ?? new Error('钥匙库出错')); };
    tx.onabort = () => { db.close(); reject(tx.error ?? new Error('钥匙库出错')); };
  });
}

/** The stored device key record of an account, or null when there is none or the store cannot be used. */
export async function loadKeys(accountId, idb = globalThis.indexedDB) {
  try {
    return (await withStore(idb, 'readonly', (s) => s.get(accountId))) ?? null;
  } catch {
    return null;
  }
}

/** Stores {enc, mac, check} under the account id, replacing an earlier record; fails on any storage error. */
export async function saveKeys(accountId, keys, idb = globalThis.indexedDB) {
  await withStore(idb, 'readwrite', (s) => s.put({ enc: keys.enc, mac: keys.mac, check: keys.check }, accountId));
}

/** Removes the keys of every account on this device; never fails. */
export async function dropKeys(idb = globalThis.indexedDB) {
  try {
    await withStore(idb, 'readwrite', (s) => s.clear());
  } catch {
    // Nothing stored is nothing to drop.
  }
}
