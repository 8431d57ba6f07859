// Starts the test service (https on loopback with its own certificate) and
// gives each test account the request functions the account client would
// hand to the sync module: JSON over POST, the service's error word as the
// error's code.
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { Agent, request } from 'node:https';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const SERVER = fileURLToPath(new URL('../../fixtures/fake-service/server.js', import.meta.url));

export async function startService() {
  const child = spawn(process.execPath, [SERVER], { stdio: ['pipe', 'pipe', 'inherit'] });
  const first = await new Promise((ok) => createInterface({ input: child.stdout }).once('line', ok));
  const { port, ca: caFile } = JSON.parse(first);
  const ca = await readFile(caFile);
  const agent = new Agent({ keepAlive: true, ca });

  const raw = (path, body, cookie) => new Promise((resolve, reject) => {
    const text = JSON.stringify(body);
    const req = request({
      host: '127.0.0.1', port, servername: 'vesmire.app', agent, method: 'POST', path,
      headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text), Host: 'vesmire.app', ...(cookie ? { Cookie: cookie } : {}) },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, json: JSON.parse(Buffer.concat(chunks).toString('utf8')) }));
    });
    req.on('error', reject);
    req.end(text);
  });

  const call = async (path, body, account) => {
    const { status, json } = await raw(path, body, account == null ? null : `sid=${encodeURIComponent(account)}`);
    if (status !== 200) {
      const e = new Error(json.message ?? `HTTP ${status}`);
      e.code = json.error;
      e.status = status;
      throw e;
    }
    return json;
  };

  return {
    /** The sync module's `post`, `send` and the switch-on call for one account. */
    client(account) {
      return {
        post: (body) => call('/api/records/sync', body, account),
        send: (body) => call('/api/records/e2e/stage', body, account),
        enable: (body) => call('/api/records/e2e/enable', body, account),
      };
    },
    call,
    /** Test control of an account's records: 'mode', 'wipe', 'purge', or 'dump' to read them. */
    control: (account, op, extra = {}) => call('/__records', { account, op, ...extra }),
    stop() {
      agent.destroy();
      child.stdin.end();
    },
  };
}
