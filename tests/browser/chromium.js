// How every page test's Chromium starts: Debian's build (or CHROMIUM_PATH) through
// a starter that keeps Playwright's disabled features beside ours.
import { fileURLToPath } from 'node:url';

// How long one wait or action of a page may take before it counts as hung.
// Playwright's own 30 s is a speed test on a busy machine; this is a hang detector.
export const WAIT_LIMIT = 300_000;

export const LAUNCH_OPTIONS = {
  executablePath: fileURLToPath(new URL('chromium.sh', import.meta.url)),
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // Every context is a window whose address bar preloads two pages of its own.
    '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'],
  timeout: WAIT_LIMIT,
};
