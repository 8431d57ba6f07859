// A slow line for page tests: a loopback relay between a page and the test
// service. The page's api/… requests go on to the relay (route.continue), so
// the answer reaches the page piece by piece, as over a real connection. The
// line moves the request's body and the answer at a rate in bytes per second
// counted on the page's clock (installed with page.clock): each piece moves
// the page's time on by what it takes at that rate, so that minutes of a slow
// line pass in a moment and the page's own time limit sees them. A request
// whose page gave up before its body was through never reaches the service.
// `hold` lets the service take one request, then keeps its answer back
// until the test lets it go, or from the page past the page's time limit, cuts it short, breaks the connection
// before any answer, or answers as the program's forwarding does when its own
// time limit passes first; or it keeps one request from the service, stalled
// until the page gives up, or refused at once as the program's forwarding
// does when it reaches no service. A line that is `dead` breaks every
// request before it reaches the service. A line that `delivers` is a real
// line's queue: a body the program's forwarding gave up on still reaches the
// service.
import { createServer } from 'node:http';
import { REQUEST_MS } from '../../web/shared/time-limit.js';
import { UNREACHABLE } from './test-service.js';

const PIECE = 8 * 1024;
const turn = () => new Promise((ok) => setImmediate(ok));
// Holds that keep the request from the service, and those that let it take it.
const KEPT = ['stall', 'refused'];
const TAKEN = ['held', 'late', 'cut', 'broken', 'forwarding'];

// The line's next hold of `path` among `hows` that takes `body`, let go unless lasting.
function holdOf(line, path, hows, body) {
  const held = line.holds.find((h) => h.path === path && hows.includes(h.how) && (!h.only || h.only(body)));
  if (held && !held.lasting) line.holds.splice(line.holds.indexOf(held), 1);
  return held;
}

// `service` is what startService() gives.
export async function startLine(service) {
  const lines = new Map();
  let serial = 0;

  // Spends the time `bytes` take at `rate` on the page's clock, piece by
  // piece, `each` after every piece; false when the page gave up meanwhile,
  // which the line counts in `gaveUp`.
  async function spend(line, gone, bytes, rate, each = async () => {}) {
    for (let at = 0; at < bytes; at += PIECE) {
      if (gone()) break;
      const size = Math.min(PIECE, bytes - at);
      if (rate) await line.page.clock.runFor(Math.ceil((size * 1000) / rate));
      await each(at, size);
      await turn();
    }
    if (gone()) line.gaveUp += 1;
    return !gone();
  }

  const relay = createServer((req, res) => {
    // Each exchange on a connection of its own. A browser sends a request
    // again, unseen by the page, when a connection it had used before breaks
    // before any answer: that copy of a push the line broke (or a dead line
    // dropped) could land once the line is live again.
    res.setHeader('Connection', 'close');
    const line = lines.get(req.headers['x-line']);
    // A page closed while its request was on the line leaves nothing to time.
    relayed(line, req, res).catch((error) => {
      res.destroy();
      if (error?.name !== 'TargetClosedError' && !line.page.isClosed()) throw error;
    });
  });

  async function relayed(line, req, res) {
    let closed = false;
    res.on('close', () => { closed = true; });
    const gone = () => closed || res.destroyed;
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    if (line.dead) {
      res.socket.destroy();
      return;
    }
    const url = new URL(req.url, 'http://line');
    const path = url.pathname.replace(/^\//, '');
    const kept = holdOf(line, path, KEPT, body);
    if (kept?.how === 'stall') {
      // The body stops on the line: the page's time runs until it gives up.
      // It still waits in the line's queue: the hold resolves to what
      // delivers it to the service, as a real line may after all.
      while (!gone()) {
        await line.page.clock.runFor(REQUEST_MS / 4);
        await turn();
      }
      kept.taken(() => service.passOn(line.conn, { method: req.method, url, type: req.headers['content-type'], body }));
      return;
    }
    if (kept?.how === 'refused') {
      res.writeHead(UNREACHABLE.status, { 'Content-Type': UNREACHABLE.contentType }).end(UNREACHABLE.body);
      kept.taken();
      return;
    }
    // The program's forwarding ends a whole exchange after `whole` ms and answers as for no
    // connection; the service has it when its body was through by then.
    const takes = (bytes, rate) => (rate ? Math.ceil((bytes * 1000) / rate) : 0);
    const upMs = takes(body.length, line.up);
    if (line.whole && upMs > line.whole) {
      await line.page.clock.runFor(line.whole);
      if (line.delivers) await service.passOn(line.conn, { method: req.method, url, type: req.headers['content-type'], body });
      res.writeHead(UNREACHABLE.status, { 'Content-Type': UNREACHABLE.contentType }).end(UNREACHABLE.body);
      return;
    }
    if (!(await spend(line, gone, body.length, line.up))) return;
    const reply = await service.passOn(line.conn, { method: req.method, url, type: req.headers['content-type'], body });
    if (reply && line.whole && upMs + takes(reply.body.length, line.down) > line.whole) {
      await line.page.clock.runFor(line.whole - upMs);
      res.writeHead(UNREACHABLE.status, { 'Content-Type': UNREACHABLE.contentType }).end(UNREACHABLE.body);
      return;
    }
    if (!reply) {
      res.writeHead(UNREACHABLE.status, { 'Content-Type': UNREACHABLE.contentType }).end(UNREACHABLE.body);
      return;
    }
    const held = holdOf(line, path, TAKEN, body);
    if (held?.how === 'broken') {
      // The connection breaks before any answer reaches the page, and the line stays down.
      line.dead = true;
      res.socket.destroy();
      held.taken();
      return;
    }
    if (held?.how === 'forwarding') {
      // The program's forwarding gave up waiting and answers as for no connection.
      res.writeHead(UNREACHABLE.status, { 'Content-Type': UNREACHABLE.contentType }).end(UNREACHABLE.body);
      held.taken();
      return;
    }
    if (held?.how === 'held') {
      // The answer is on its way while the user acts: it comes when let go.
      held.taken();
      await held.until;
    }
    res.writeHead(reply.status, { 'Content-Type': reply.headers['content-type'], 'Content-Length': reply.body.length });
    if (held?.how === 'cut') {
      // Half the answer reaches the page before the connection breaks.
      await new Promise((ok) => res.write(reply.body.subarray(0, reply.body.length >> 1), ok));
      res.destroy();
      held.taken();
      return;
    }
    if (held) {
      res.flushHeaders();
      // The head came; the body does not, past the limit.
      held.taken();
      while (!gone()) {
        await line.page.clock.runFor(REQUEST_MS / 4);
        await turn();
      }
      return;
    }
    await spend(line, gone, reply.body.length, line.down, async (at, size) => {
      await new Promise((ok) => res.write(reply.body.subarray(at, at + size), ok));
    });
    if (!gone()) res.end();
  }
  await new Promise((ok) => relay.listen(0, '127.0.0.1', ok));
  const to = `http://127.0.0.1:${relay.address().port}`;

  /**
   * Puts `page` (of device `dev`, whose jar it uses) on the line. `up` and
   * `down` are bytes per second of the page's clock (0: no delay); they may
   * be changed on the returned line. `whole` (ms) ends an exchange as the
   * program's forwarding does (0: never); with `delivers` the service still
   * takes a body the forwarding gave up on. The page's clock must be installed.
   */
  async function attach(dev, page, {
    up = 0, down = 0, whole = 0, delivers = false,
  } = {}) {
    const key = String((serial += 1));
    const line = {
      page, conn: dev, up, down, whole, delivers, dead: false, holds: [], gaveUp: 0,
    };
    lines.set(key, line);
    await page.route(/\/api\//, (route) => {
      const req = route.request();
      const url = new URL(req.url());
      return route.continue({ url: `${to}${url.pathname}${url.search}`, headers: { ...req.headers(), 'x-line': key } });
    });
    // The service takes the next request to `path` (every one until `lift`
    // when `lasting`; only those whose body `only` accepts, when given); its
    // answer waits until the promise `until` settles ('held'), comes too
    // late (`how` 'late') or breaks off ('cut'), the
    // connection breaks before any answer and the line stays `dead` until
    // set live again ('broken'), or the program's
    // forwarding gives up on it ('forwarding'). Resolves once the service
    // took the first. Or the service never sees it: it stalls on the line
    // until the page gives up ('stall', resolving to a function that
    // delivers its body to the service later), or the program's forwarding
    // answers at once that it reaches no service ('refused'); resolves once
    // the page has been given that.
    line.hold = (path, how = 'late', { lasting = false, only = null, until = null } = {}) => new Promise((taken) => {
      line.holds.push({
        path, how, taken, lasting, only, until,
      });
    });
    line.lift = () => {
      line.holds.length = 0;
    };
    return line;
  }

  return { attach, close: () => new Promise((ok) => relay.close(ok)) };
}
