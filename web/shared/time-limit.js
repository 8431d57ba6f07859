// A page's own requests have no time limit: a stalled connection would hold
// what waits on it (a sync round and the lock every page of the origin waits
// on, a send button) for as long as it stalls. The limit here ends a request
// that stalled, never one that keeps moving: the wait for the answer's head,
// then each wait for a further piece of its body. fetch tells nothing of the
// upload, so what a page sends is kept small enough to go within the limit
// (a sync exchange is bounded in bytes).
// Longer than the program's own forwarding waits, so that its answer comes first there.
export const REQUEST_MS = 20000;

// A request that failed without its answer coming whole. It may have reached
// the other end whatever ended it: the limit, a body that broke off, or fetch
// failing before any answer, since a page cannot tell a refused connection
// from one that broke after the request left. `res` is the answer's head
// when it came.
function lost(cause, res = null) {
  const error = new Error('no answer');
  error.cause = cause;
  error.unanswered = true;
  error.res = res;
  return error;
}

// The body as text, read piece by piece where the browser can, each piece
// moving the limit on.
async function readBody(win, res, moved) {
  const reader = res.body?.getReader?.();
  if (!reader || !win.TextDecoder) return res.text();
  const decoder = new win.TextDecoder();
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    moved();
    text += decoder.decode(value, { stream: true });
  }
}

/**
 * fetch(url, init), the answer's body read whole: {res, text}. Ends after
 * `ms` with no progress (no head, or no further piece of the body), throwing
 * an error marked `unanswered`: the request may have reached the other end.
 */
export async function fetchText(win, url, init, ms = REQUEST_MS) {
  let controller = null;
  try {
    controller = new win.AbortController();
  } catch {
    controller = null;
  }
  let timer = null;
  const arm = () => {
    if (!controller) return;
    win.clearTimeout(timer);
    timer = win.setTimeout(() => controller.abort(), ms);
  };
  arm();
  try {
    let res;
    try {
      res = await win.fetch(url, controller ? { ...init, signal: controller.signal } : init);
    } catch (error) {
      throw lost(error);
    }
    arm();
    try {
      return { res, text: await readBody(win, res, arm) };
    } catch (error) {
      throw lost(error, res);
    }
  } finally {
    win.clearTimeout(timer);
  }
}
