// A local-storage stand-in: getItem, setItem, removeItem, key and length over a Map. After
// `failAfter` more writes, setItem throws as a full quota does.
export function memoryStorage(entries = {}) {
  const data = new Map(Object.entries(entries));
  const s = {
    failAfter: Infinity,
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem(k, v) {
      if (s.failAfter <= 0) throw new Error('QuotaExceededError');
      s.failAfter--;
      data.set(k, String(v));
    },
    removeItem: (k) => { data.delete(k); },
    key: (i) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
    json: (k) => JSON.parse(data.get(k)),
    data,
  };
  return s;
}
