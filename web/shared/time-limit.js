// A page's own requests have no time limit: a stalled connection would hold
// what waits on it (a sync round and the lock every page of the origin waits
// on, a send button) for as long as it stalls.
// Longer than the program's own forwarding waits, so that its answer comes first there.
export const REQUEST_MS = 20000;

// An abort signal that fires after `ms`, on the page's timers; none where the
// browser has no AbortController. `done` stops the timer once the answer is read.
export function timeLimit(win, ms = REQUEST_MS) {
  let controller;
  try {
    controller = new win.AbortController();
  } catch {
    return { signal: null, done() {} };
  }
  const timer = win.setTimeout(() => controller.abort(), ms);
  return { signal: controller.signal, done: () => win.clearTimeout(timer) };
}

// The request options with the limit's signal, where there is one.
export const withLimit = (init, limit) => (limit.signal ? { ...init, signal: limit.signal } : init);
