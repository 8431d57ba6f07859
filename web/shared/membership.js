// The records bus: the one channel between the tools' pages and the sync
// driver, which never import each other. Every importer of this URL shares the
// one target; nothing here touches the page.

const bus = new EventTarget();

/** A tool has just written one of its saved-record stores. */
export function recordsSaved() {
  bus.dispatchEvent(new Event('saved'));
}

/** Calls `fn` after every `saved`. */
export function onSaved(fn) {
  bus.addEventListener('saved', () => fn());
}

/** Sync changed these stores in local storage. */
export function recordsPulled(keys) {
  bus.dispatchEvent(new CustomEvent('pulled', { detail: [...keys] }));
}

/** Calls `fn()` after every `pulled` whose keys include `key`. */
export function onPulled(key, fn) {
  bus.addEventListener('pulled', (e) => {
    if (e.detail.includes(key)) fn();
  });
}
