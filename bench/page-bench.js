// What the page benchmarks share: the summary of a list of timings, the
// in-page step timers (each passed to page.evaluate, so each stands alone),
// and a served site with one Chromium around the body of a run.
import { launchBrowser, serveStatic } from '../tests/browser/harness.js';

export const stats = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${s[s.length - 1].toFixed(2)} ms`;
};

// Alternates 后一 and 前一 (#next, #prev) so the moment stays near the start,
// timing each click to layout.
export function nextPrevSteps(times) {
  const out = [];
  for (let i = 0; i < times; i++) {
    const b = document.getElementById(i % 4 < 2 ? 'next' : 'prev');
    const t0 = performance.now();
    b.click();
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

// Presses ArrowUp and ArrowDown in turn on the input of `sel`, timing each to layout.
export function upDownSteps([sel, times]) {
  const input = document.querySelector(sel);
  const out = [];
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    input.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'ArrowDown' : 'ArrowUp', bubbles: true, cancelable: true }));
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

// Serves web/, starts Chromium and runs `body({ url, browser, newContext })`,
// closing both however it ends. newContext opens a Shanghai zh-CN desktop
// window unless `options` say otherwise.
export async function inBrowser(body) {
  const server = await serveStatic();
  const browser = await launchBrowser();
  const newContext = (options = {}) => browser.newContext({
    timezoneId: 'Asia/Shanghai', locale: 'zh-CN', viewport: { width: 1280, height: 900 }, ...options,
  });
  try {
    return await body({ url: server.url, browser, newContext });
  } finally {
    await browser.close();
    await server.close();
  }
}
