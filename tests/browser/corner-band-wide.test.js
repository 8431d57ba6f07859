// The corner band in the wider windows (corner-band.test.js has the narrow ones).
import { pageSuite, serveShellRules } from './harness.js';
import { bandTests } from './corner-band-page.js';

bandTests(pageSuite(serveShellRules), [1200, 1600]);
