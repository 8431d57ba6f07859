// The time limit of a page's requests ends a request that stalled, never one
// that keeps moving, and says whether the request may have gone unanswered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { REQUEST_MS, fetchText } from '../../web/shared/time-limit.js';

// A window whose fetch answers by hand: `head()` gives the answer's head,
// `piece(bytes)` a further piece of its body, `end()` ends it, `refuse()`
// fails before any answer. An abort fails what is pending, as a browser's
// fetch does.
function line() {
  const at = {};
  const aborted = () => Object.assign(new Error('aborted'), { name: 'AbortError' });
  const win = {
    AbortController,
    TextDecoder,
    setTimeout: (f, ms) => setTimeout(f, ms),
    clearTimeout: (t) => clearTimeout(t),
    fetch: (url, init) => new Promise((ok, fail) => {
      let body;
      const stream = new ReadableStream({ start(c) { body = c; } });
      init.signal.addEventListener('abort', () => {
        fail(aborted());
        try {
          body.error(aborted());
        } catch {
          // already ended
        }
      });
      at.head = () => ok({ status: 200, headers: new Headers(), body: stream });
      at.piece = (bytes) => body.enqueue(bytes);
      at.end = () => body.close();
      at.refuse = () => fail(new TypeError('Failed to fetch'));
    }),
  };
  return { win, at };
}

// The page's clock, for the test `t`: `wait(ms)` lets the page's promises
// run, then moves the clock on by `ms`.
function clock(t) {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const turn = async () => {
    for (let i = 0; i < 5; i++) await new Promise((ok) => setImmediate(ok));
  };
  return async (ms) => {
    await turn();
    t.mock.timers.tick(ms);
    await turn();
  };
}

test('an answer that keeps coming arrives whole, however long it takes in all', async (t) => {
  const wait = clock(t);
  const { win, at } = line();
  const got = fetchText(win, 'api/x', {});
  await wait(REQUEST_MS - 1);
  at.head();
  // Pieces each just within the limit, many times the limit in all, split inside characters.
  const bytes = new TextEncoder().encode(JSON.stringify({ note: '卦'.repeat(12) }));
  for (let i = 0; i < bytes.length; i += 5) {
    await wait(REQUEST_MS - 1);
    at.piece(bytes.subarray(i, i + 5));
  }
  await wait(REQUEST_MS - 1);
  at.end();
  const { res, text } = await got;
  assert.equal(res.status, 200);
  assert.deepEqual(JSON.parse(text), { note: '卦'.repeat(12) });
});

const STALLS = [
  { name: 'no head within the limit: it may have been taken', before: [], unanswered: true },
  { name: 'a body that stops: it was taken', before: ['head', 'piece'], unanswered: true },
  // The page cannot tell a refused connection from one broken after the request left.
  { name: 'a connection failing before any answer: it may have got there', before: ['refuse'], unanswered: true, now: true },
];

for (const c of STALLS) {
  test(`a request that stalls ends at the limit: ${c.name}`, async (t) => {
    const wait = clock(t);
    const { win, at } = line();
    const got = fetchText(win, 'api/x', {});
    let ended = null;
    got.catch((e) => { ended = e; });
    for (const step of c.before) at[step](new Uint8Array([123]));
    await wait(REQUEST_MS - 1);
    assert.equal(ended !== null, Boolean(c.now), 'ended only at the limit');
    await wait(1);
    assert.notEqual(ended, null);
    assert.equal(ended.unanswered, c.unanswered);
  });
}
