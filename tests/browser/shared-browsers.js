// The test runner's setup for the page files (--setup): one running Chromium for
// each of its workers. A file then connects to its worker's browser instead of
// starting one of its own, which costs more than many a file's tests; what a file
// opens is closed when it disconnects.
import { chromium } from 'playwright-core';
import { LAUNCH_OPTIONS } from './chromium.js';

export async function setup(workers) {
  const servers = await Promise.all(Array.from({ length: workers }, () => chromium.launchServer(LAUNCH_OPTIONS)));
  return {
    envs: servers.map((server) => ({ TEST_BROWSER: server.wsEndpoint() })),
    teardown: () => Promise.all(servers.map((server) => server.close())),
  };
}
