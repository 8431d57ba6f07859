// Serves web/ on loopback and drives Debian's Chromium through playwright-core.
// Pages are tested as a static server would serve them (the desktop shell's own
// serving is tested with the program).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const WEB_ROOT = fileURLToPath(new URL('../../web/', import.meta.url));

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.webp': 'image/webp',
  '.ico': 'image/vnd.microsoft.icon', '.xml': 'text/xml', '.txt': 'text/plain',
};

// Starts a static server of `root` on 127.0.0.1; resolves to {url, close}.
export async function serveStatic(root = WEB_ROOT) {
  const server = createServer(async (req, res) => {
    try {
      let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      if (path.endsWith('/')) path += 'index.html';
      const file = normalize(join(root, path));
      if (!file.startsWith(normalize(root + sep))) throw new Error('outside');
      const candidates = [file, `${file}.html`];
      for (const f of candidates) {
        const s = await stat(f).catch(() => null);
        if (s?.isFile()) {
          res.writeHead(200, { 'Content-Type': TYPES[extname(f)] ?? 'application/octet-stream', 'Cache-Control': 'no-cache' });
          res.end(await readFile(f));
          return;
        }
      }
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    } catch {
      res.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad path');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

// One headless Chromium for a test file.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
