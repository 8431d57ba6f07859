// A small in-memory IndexedDB factory with the parts the device key store
// uses: open with an upgrade step, one object store with out-of-line keys,
// get, put, clear, and transactions that complete or abort (on a failed
// write, or asked to before their requests run). Values are kept
// as structured clones, as IndexedDB does. `fail` makes every write abort;
// `hold(mode)` may give a promise that a transaction of that mode, its
// requests already run, waits on before it completes (a slow lookup).
export function memoryIdb({ fail = false, hold = () => null } = {}) {
  const dbs = new Map();
  const stats = { open: 0, closed: 0, transactions: 0 };
  const later = (fn) => setImmediate(fn);
  function connection(data) {
    let closed = false;
    return {
      get objectStoreNames() { return [...data.keys()]; },
      createObjectStore(name) { data.set(name, new Map()); return {}; },
      close() { if (!closed) { closed = true; stats.closed++; } },
      transaction(name, mode) {
        if (closed) throw new Error('InvalidStateError');
        stats.transactions++;
        const rows = data.get(name);
        if (!rows) throw new Error('NotFoundError');
        let aborted = false;
        const tx = { error: null, abort: () => { aborted = true; } };
        const steps = [];
        const request = (run) => {
          const req = {};
          steps.push(() => { req.result = run(); req.onsuccess?.(); });
          return req;
        };
        tx.objectStore = () => ({
          get: (key) => request(() => (rows.has(key) ? structuredClone(rows.get(key)) : undefined)),
          put: (value, key) => request(() => {
            if (mode !== 'readwrite') throw new Error('ReadOnlyError');
            rows.set(key, structuredClone(value));
            return key;
          }),
          clear: () => request(() => { rows.clear(); }),
        });
        later(() => {
          if (aborted) {
            tx.onabort?.();
            return;
          }
          if (fail && mode === 'readwrite') {
            tx.error = new Error('QuotaExceededError');
            tx.onerror?.();
            tx.onabort?.();
            return;
          }
          for (const step of steps) step();
          const held = hold(mode);
          if (held) held.then(() => tx.oncomplete?.());
          else tx.oncomplete?.();
        });
        return tx;
      },
    };
  }
  return {
    stats,
    dbs,
    open(name, version) {
      const req = {};
      stats.open++;
      later(() => {
        const fresh = !dbs.has(name);
        if (fresh) dbs.set(name, { version, data: new Map() });
        const db = dbs.get(name);
        req.result = connection(db.data);
        if (fresh) req.onupgradeneeded?.();
        req.onsuccess?.();
      });
      return req;
    },
  };
}
