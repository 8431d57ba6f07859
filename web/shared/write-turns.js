// The pages of one origin write the saved records in turn, each from the last
// write of any page. A tab's copy of the local storage trails another tab's
// write by a moment, with or without Web Locks, so a list composed from it
// could undo that write. IndexedDB is current across tabs, and a read-write
// transaction over one object store runs alone: a turn holds one while its
// tab's copy catches up with the count of writes that the database holds,
// then runs its job, which reads and writes the storage at once, and counts
// one more write in both places.

// The count of writes as this tab's copy of the storage shows it.
export const WRITES_KEY = 'sync.writes.v1';

const DB_NAME = 'vesmire-writes';
const STORE = 'count';
const COUNT = 'writes';
// A copy that does not catch up waits this long, in time and in looks at the
// count, then goes on; one that shows no count while the database holds
// more than one write was cleared, and goes on at once. A copy lags by a
// moment, but a tab busy on a loaded machine answers its looks seconds
// apart: going on early would write over the last write.
const WAIT_MS = 10000;
const MAX_LOOKS = 20000;

// An open of the database that does not answer within this long (WebKit can
// leave one hanging after a reload) holds no write: the turns of its window
// run at once, as without IndexedDB, until it answers.
const OPEN_MS = 3000;

const whole = (v) => (Number.isSafeInteger(v) && v >= 0 ? v : 0);

// The count as the storage shows it; null when it shows none.
function countIn(storage) {
  try {
    const raw = storage.getItem(WRITES_KEY);
    return raw === null ? null : whole(Number(raw));
  } catch {
    return null;
  }
}

// Whether the storage now counts `n` writes; a full storage makes room by
// dropping the old count first.
function countTo(storage, n) {
  try {
    storage.setItem(WRITES_KEY, String(n));
    return true;
  } catch {
    try {
      storage.removeItem(WRITES_KEY);
      storage.setItem(WRITES_KEY, String(n));
      return true;
    } catch {
      return false;
    }
  }
}

// The database of each window's pages, opened once; null where there is none.
const opened = new WeakMap();

function database(win) {
  let db = opened.get(win);
  if (db) return db;
  db = new Promise((resolve) => {
    let idb;
    try {
      idb = win.indexedDB;
      if (!idb) {
        resolve(null);
        return;
      }
      const req = idb.open(DB_NAME, 1);
      req.onupgradeneeded = () => {
        if (![...req.result.objectStoreNames].includes(STORE)) req.result.createObjectStore(STORE);
      };
      req.onsuccess = () => {
        const conn = req.result;
        // Another page that upgrades or deletes the database: let go, and open again next time.
        conn.onversionchange = () => {
          conn.close();
          opened.delete(win);
        };
        conn.onclose = () => opened.delete(win);
        resolve(conn);
      };
      req.onerror = () => resolve(null);
      req.onblocked = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
  try {
    opened.set(win, db);
  } catch {
    // a window that cannot be a key opens the database each time
  }
  return db;
}

// Opens that did not answer in time, by window.
const late = new WeakMap();
const TOO_LATE = Symbol('too late');

// The database for a turn: null while its open has not answered in time.
async function databaseForTurn(win) {
  const db = database(win);
  if (late.get(win) === db) return null;
  let timer = null;
  const wait = new Promise((resolve) => {
    timer = setTimeout(() => resolve(TOO_LATE), OPEN_MS);
  });
  const got = await Promise.race([db, wait]);
  clearTimeout(timer);
  if (got !== TOO_LATE) return got;
  late.set(win, db);
  db.then(() => late.delete(win));
  return null;
}

/**
 * Runs `job()` (synchronous: it reads and writes `storage` at once) in this
 * page's turn, once the page's copy of `storage` shows every write made in
 * the turns of any page; gives what it returns, or fails with what it
 * throws. Without IndexedDB, or while its open has not answered, the job
 * runs at once.
 */
export async function inTurn(win, storage, job) {
  const db = await databaseForTurn(win);
  if (!db) return job();
  return new Promise((resolve, reject) => {
    let ran = false;
    let result;
    let failure = null;
    let settled = false;
    const run = () => {
      ran = true;
      try {
        result = job();
      } catch (error) {
        failure = error;
      }
    };
    const settle = () => {
      if (settled) return;
      settled = true;
      if (!ran) run();
      if (failure) reject(failure);
      else resolve(result);
    };
    let tx;
    try {
      tx = db.transaction(STORE, 'readwrite');
    } catch {
      opened.delete(win);
      settle();
      return;
    }
    tx.oncomplete = settle;
    tx.onabort = settle;
    tx.onerror = settle;
    const counts = tx.objectStore(STORE);
    // The wait counts from the first answer: until then the transaction
    // waited behind other pages' turns, and its tab's copy had nothing to catch up with.
    let since = null;
    let looks = 0;
    // Each look is a request, which keeps the transaction, and so the turn, open.
    const look = () => {
      const req = counts.get(COUNT);
      req.onsuccess = () => {
        const held = whole(req.result);
        const shown = countIn(storage);
        const here = shown ?? 0;
        looks += 1;
        since ??= Date.now();
        const cleared = shown === null && held > 1;
        if (here < held && !cleared && looks < MAX_LOOKS && Date.now() - since < WAIT_MS) {
          look();
          return;
        }
        run();
        const next = Math.max(held, here) + 1;
        if (countTo(storage, next)) counts.put(next, COUNT);
      };
    };
    try {
      look();
    } catch {
      settle();
    }
  });
}
