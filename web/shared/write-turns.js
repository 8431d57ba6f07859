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

// Ends a transaction that may have ended already, or not have begun.
function abort(tx) {
  try {
    tx?.abort();
  } catch {
    // already done
  }
}

// Each window's turns under way, in the order they were asked for, by what
// ends each when its page is left. A page kept in the back-forward cache
// keeps its transactions, and with them every other page's turns, until it
// shows again: leaving lets them go.
const underWay = new WeakMap();
// Turns asked for while their page is away, taken once it shows again; a
// page unloaded never shows again, and nothing the user pressed waits here.
const putOff = new WeakMap();

function turnsOf(win) {
  let turns = underWay.get(win);
  if (turns) return turns;
  turns = new Set();
  try {
    underWay.set(win, turns);
    win.addEventListener?.('pagehide', () => {
      putOff.set(win, putOff.get(win) ?? []);
      const leaving = [...turns];
      turns.clear();
      for (const leave of leaving) leave();
      const db = opened.get(win);
      opened.delete(win);
      db?.then((conn) => conn?.close());
    });
    win.addEventListener?.('pageshow', () => {
      const asked = putOff.get(win) ?? [];
      putOff.delete(win);
      for (const again of asked) again();
    });
  } catch {
    // a window that cannot be a key, or hears no events, has no page to leave
  }
  return turns;
}

function database(win) {
  let db = opened.get(win);
  if (db) return db;
  const turns = turnsOf(win);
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
        // An upgrade cut short by leaving fails the open; the page opens again when it shows.
        const upgrade = req.transaction;
        if (!upgrade) return;
        const leave = () => abort(upgrade);
        turns.add(leave);
        upgrade.addEventListener?.('complete', () => turns.delete(leave));
        upgrade.addEventListener?.('abort', () => turns.delete(leave));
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
 * runs at once. A page left before its job ran runs it as it goes, from
 * the storage as it stands then (a page unloaded never comes back to it),
 * and never again; a turn asked for while the page is away is taken when it
 * shows again.
 */
export function inTurn(win, storage, job) {
  const turns = turnsOf(win);
  const asked = putOff.get(win);
  if (asked) return new Promise((resolve) => { asked.push(() => resolve(inTurn(win, storage, job))); });
  return new Promise((resolve, reject) => {
    let ran = false;
    // The count of writes the database held at this turn's last look.
    let held = 0;
    let result;
    let failure = null;
    let ended = false;
    let tx = null;
    const run = () => {
      if (ran) return;
      ran = true;
      try {
        result = job();
      } catch (error) {
        failure = error;
      }
    };
    const end = () => {
      if (ended) return;
      ended = true;
      turns.delete(leave);
      run();
      if (failure) reject(failure);
      else resolve(result);
    };
    // The page is left: its transaction goes, and a job that has not run
    // runs now, as the storage stands, since a page unloaded runs nothing
    // later and a write the user pressed is never dropped. The storage keeps
    // what it writes and counts it; the database's count stays, as a page
    // that is left holds no transaction, and the next turn counts on from
    // the larger of the two.
    function leave() {
      abort(tx);
      const now = !ran;
      end();
      if (now) countTo(storage, Math.max(held, countIn(storage) ?? 0) + 1);
    }
    turns.add(leave);
    databaseForTurn(win).then((db) => {
      if (ended) return;
      if (!db) {
        end();
        return;
      }
      try {
        tx = db.transaction(STORE, 'readwrite');
      } catch {
        opened.delete(win);
        end();
        return;
      }
      tx.oncomplete = end;
      tx.onabort = end;
      tx.onerror = end;
      const counts = tx.objectStore(STORE);
      // The wait counts from the first answer: until then the transaction
      // waited behind other pages' turns, and its tab's copy had nothing to catch up with.
      let since = null;
      let looks = 0;
      // Each look is a request, which keeps the transaction, and so the turn, open.
      const look = () => {
        const req = counts.get(COUNT);
        req.onsuccess = () => {
          if (ended) return;
          held = whole(req.result);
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
        end();
      }
    });
  });
}
