// The loopback test service for page tests: one per test file, reached over
// https with the certificate it makes, and a stand-in for the program's
// forwarding of api/… with one cookie jar per connection.
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { request } from 'node:https';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const SERVER = fileURLToPath(new URL('../fixtures/fake-service/server.js', import.meta.url));
const DOWN = 1; // nothing listens there
// The shell's reply when it could not reach the service.
export const UNREACHABLE = { status: 503, contentType: 'text/plain; charset=utf-8', body: '连不上服务器' };

export async function startService() {
  const child = spawn(process.execPath, [SERVER], { stdio: ['pipe', 'pipe', 'inherit'] });
  const info = JSON.parse(await new Promise((ok) => createInterface({ input: child.stdout }).once('line', ok)));
  const ca = await readFile(info.ca);

  // One request; null when nothing answers.
  const toService = ({ method = 'GET', path, headers = {}, body = '', down = false }) => new Promise((ok) => {
    const out = request({
      host: '127.0.0.1', port: down ? DOWN : info.port, servername: 'vesmire.app', ca, method, path,
      headers: { ...headers, Host: 'vesmire.app' },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    out.on('error', () => ok(null));
    out.end(body);
  });

  // The test's own hand on the service.
  async function control(path, value) {
    const reply = await toService({
      method: value === undefined ? 'GET' : 'POST', path, headers: { 'Content-Type': 'application/json' },
      body: value === undefined ? '' : JSON.stringify(value),
    });
    return JSON.parse(reply.body.toString('utf8'));
  }

  // What the program's forwarding does for api/… of one connection `conn`
  // ({jar: Map, calls: [], down, block?: Set of paths}): the request goes to the
  // service with the jar's cookies, and the reply's cookies go into the jar.
  // Every forwarded request is noted in `calls` as {path, body}. Null when
  // no connection is made.
  async function passOn(conn, { method, url, type, body }) {
    const path = url.pathname.replace(/^\//, '');
    conn.calls.push({ path, body: body.length ? body.toString('utf8') : null });
    const headers = {};
    if (type) headers['Content-Type'] = type;
    const cookie = [...conn.jar].map(([k, v]) => `${k}=${v}`).join('; ');
    if (cookie) headers.Cookie = cookie;
    const reply = await toService({
      method, path: url.pathname + url.search, headers, body, down: conn.down || Boolean(conn.block?.has(path)),
    });
    if (!reply) return null;
    for (const line of reply.headers['set-cookie'] ?? []) {
      const pair = line.split(';')[0];
      const at = pair.indexOf('=');
      const name = pair.slice(0, at).trim();
      if (/max-age=0/i.test(line)) conn.jar.delete(name);
      else conn.jar.set(name, pair.slice(at + 1).trim());
    }
    return reply;
  }

  // The forwarding as a page route: no connection gives the shell's plain-text 503.
  function forwarding(conn) {
    return async (route) => {
      const req = route.request();
      const reply = await passOn(conn, {
        method: req.method(), url: new URL(req.url()), type: req.headers()['content-type'], body: req.postDataBuffer() ?? Buffer.alloc(0),
      });
      if (!reply) {
        await route.fulfill(UNREACHABLE);
        return;
      }
      await route.fulfill({ status: reply.status, contentType: reply.headers['content-type'], body: reply.body });
    };
  }

  return { port: info.port, toService, control, passOn, forwarding, stop: () => child.stdin.end() };
}
