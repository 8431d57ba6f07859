// The script benchmark's page script, put into every page of the window ahead
// of the page's own scripts, after a line that defines BENCH_STEPS: a list of
// [path, script, counted]. The step in hand lives in session storage across
// the visits. Each visit chooses its script as a user would have (the stored
// choice), notes the first paint and when the page's text is final in that
// script, then times a switch to the other script and back from the press to
// the painted frame, and last a fetch of each dictionary file as the page's
// own import would get it; posts one line and goes on to the next step.
(() => {
  const STEP_KEY = 'script-bench.step';
  const LANGUAGE_KEY = 'shared.language.v1';
  const GIVE_UP_MS = 30000;
  const post = (line) => window.webkit.messageHandlers.scriptBench.postMessage(line);
  const at = Number(sessionStorage.getItem(STEP_KEY) ?? '-1');
  if (!(at >= 0 && at < BENCH_STEPS.length)) {
    sessionStorage.setItem(STEP_KEY, '0');
    location.replace(BENCH_STEPS[0][0]);
    return;
  }
  const [path, script, counted] = BENCH_STEPS[at];
  localStorage.setItem(LANGUAGE_KEY, script);

  const other = script === 'zh-Hant' ? 'zh-Hans' : 'zh-Hant';
  const now = () => performance.now();
  // The frame that shows what was written before the call has been painted
  // once a task queued from its animation-frame callback runs.
  const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(now()), 0)));
  const applied = (language) => new Promise((done) => {
    const on = (event) => {
      if (event.detail?.language !== language) return;
      document.removeEventListener('shared:language', on);
      done(now());
    };
    document.addEventListener('shared:language', on);
  });
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const limit = (promise, what) => Promise.race([
    promise, pause(GIVE_UP_MS).then(() => { throw new Error(`no ${what} within ${GIVE_UP_MS} ms`); }),
  ]);

  const firstPaint = new Promise((done) => {
    new PerformanceObserver((list) => {
      const entries = list.getEntries();
      if (entries.length) done(Math.min(...entries.map((e) => e.startTime)));
    }).observe({ type: 'paint', buffered: true });
  });
  const ownScript = applied(script).then(() => painted());
  const parsed = new Promise((done) => document.addEventListener('DOMContentLoaded', () => done(painted())));

  async function press(language) {
    const picker = document.querySelector('.language-picker');
    const t0 = now();
    const shown = applied(language);
    picker.click();
    await limit(shown, `switch to ${language}`);
    return (await painted()) - t0;
  }

  (async () => {
    const fcp = await limit(firstPaint, 'first paint');
    const final = Math.max(await limit(ownScript, `${script} text`), await limit(parsed, 'parsed page'));
    await pause(300);
    const t0 = now();
    const still = (await painted()) - t0;
    const away = await press(other);
    await pause(300);
    const back = await press(script);
    const fetched = async (file) => {
      const t = now();
      await (await fetch(`/shared/vendor/opencc/${file}?fetch`)).arrayBuffer();
      return now() - t;
    };
    const large = await fetched('cn2tw.js');
    const small = await fetched('tw2cn.js');
    return `visit ${path} ${script} ${counted ? 1 : 0} fcp ${fcp.toFixed(1)} final ${final.toFixed(1)}`
      + ` away ${away.toFixed(1)} back ${back.toFixed(1)} still ${still.toFixed(1)}`
      + ` large ${large.toFixed(1)} small ${small.toFixed(1)}`;
  })().then((line) => line, (error) => `failed ${path} ${script} ${String(error.message).replace(/\s+/g, '_')}`)
    .then((line) => {
      post(line);
      const next = at + 1;
      sessionStorage.setItem(STEP_KEY, String(next));
      if (next < BENCH_STEPS.length) location.assign(BENCH_STEPS[next][0]);
      else post('done');
    });
})();
