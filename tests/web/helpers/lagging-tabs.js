// Tabs of one browser as the record writers meet them: each tab reads its
// own copy of the local storage, which another tab's write reaches only
// `lag` turns of the event loop later (in order), and all share one
// IndexedDB whose read-write transactions run one at a time, each request
// answered on a later turn, each transaction committing once a callback
// leaves no request pending.
const later = (fn) => setImmediate(fn);

function turnsIdb() {
  const dbs = new Map();
  const waiting = [];
  let busy = false;
  const startNext = () => {
    if (busy || waiting.length === 0) return;
    busy = true;
    const tx = waiting.shift();
    later(() => tx.start());
  };
  function transaction(rows) {
    const tx = {};
    const queued = [];
    let started = false;
    let pending = 0;
    const answer = (req, run) => later(() => {
      req.result = run();
      pending -= 1;
      req.onsuccess?.();
      if (pending === 0) {
        busy = false;
        tx.oncomplete?.();
        startNext();
      }
    });
    const request = (run) => {
      const req = {};
      pending += 1;
      if (started) answer(req, run);
      else queued.push([req, run]);
      return req;
    };
    tx.objectStore = () => ({
      get: (key) => request(() => rows.get(key)),
      put: (value, key) => request(() => { rows.set(key, value); return key; }),
    });
    tx.start = () => {
      started = true;
      for (const [req, run] of queued.splice(0)) answer(req, run);
      if (pending === 0) {
        busy = false;
        tx.oncomplete?.();
        startNext();
      }
    };
    waiting.push(tx);
    startNext();
    return tx;
  }
  return {
    open(name) {
      const req = {};
      later(() => {
        const fresh = !dbs.has(name);
        if (fresh) dbs.set(name, new Map());
        const stores = dbs.get(name);
        req.result = {
          get objectStoreNames() { return [...stores.keys()]; },
          createObjectStore(store) { stores.set(store, new Map()); },
          close() {},
          transaction: (store) => transaction(stores.get(store)),
        };
        if (fresh) req.onupgradeneeded?.();
        req.onsuccess?.();
      });
      return req;
    },
  };
}

/** `n` tabs, each {win, storage}; `truth()` the storage as last written; `settle()` lets every write reach every copy. */
export function laggingTabs(n, lag = 3) {
  const truth = new Map();
  const copies = Array.from({ length: n }, () => new Map());
  const indexedDB = turnsIdb();
  const reach = (copy, k, v, hops) => {
    if (hops > 0) {
      later(() => reach(copy, k, v, hops - 1));
      return;
    }
    if (v === null) copy.delete(k);
    else copy.set(k, v);
  };
  const tabs = copies.map((own) => {
    const put = (k, v) => {
      for (const m of [own, truth]) {
        if (v === null) m.delete(k);
        else m.set(k, v);
      }
      for (const other of copies) if (other !== own) reach(other, k, v, lag);
    };
    const storage = {
      getItem: (k) => (own.has(k) ? own.get(k) : null),
      setItem: (k, v) => put(k, String(v)),
      removeItem: (k) => put(k, null),
      key: (i) => [...own.keys()][i] ?? null,
      get length() { return own.size; },
    };
    return { storage, win: { localStorage: storage, indexedDB, addEventListener() {} } };
  });
  const settle = async () => {
    for (let i = 0; i <= lag + 2; i += 1) await new Promise(later);
  };
  return { tabs, truth: () => truth, settle };
}
