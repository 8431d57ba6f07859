#pragma once
// The pages' write turns as window tests set them up.
#include <string>

// Page script: the count of writes the turns' database holds becomes `n`,
// so that a page whose copy of the storage shows less waits for it.
inline std::string database_counts(const std::string& n) {
  return "const db = await new Promise((ok, no) => { const r = indexedDB.open('vesmire-writes', 1);"
         " r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); });"
         "await new Promise((ok) => { const tx = db.transaction('count', 'readwrite');"
         " tx.objectStore('count').put(" + n + ", 'writes'); tx.oncomplete = ok; });"
         "db.close();";
}
