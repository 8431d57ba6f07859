// A label or a value never breaks inside itself, whatever the window's width:
// a narrow row wraps between its labels, a column makes room for its value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageSuite, serveShellRules } from './harness.js';

const suite = pageSuite(serveShellRules);
const WIDTHS = [1200, 1050, 1025, 1000, 605, 603, 601];
const CAST = 'liuyao.html?lines=789667&time=2026-10-29T15%3A20&tz=480';
const CASES = [
  { path: 'bazi.html', parts: ['.dial__now', '.dial__save'] },
  { path: 'ziwei.html', parts: ['.dial__now', '.dial__save', '[role="tab"]'] },
  { path: 'ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next', parts: ['[role="tab"]'] },
  { path: 'qimen.html', parts: ['.dial__now', '.dial__save'] },
  { path: 'liuren.html', parts: ['.dial__now', '.dial__save'] },
  // 伏神 values such as 子孙丙申金.
  { path: CAST, parts: ['.hidden-spirit'] },
  // The saved list's dates.
  {
    path: 'liuyao.html', open: '#recordsTab', texts: ['2026-10-29 15:20', '2026-11-02 09:00'],
    seed: {
      'liuyao.records.v1': JSON.stringify([
        { id: 'a', time: '2026-10-29T15:20', values: [7, 8, 9, 6, 6, 7], use: '妻财', at: '2026-11-02T09:00', tzMin: 480 },
        { id: 'b', time: '2026-10-29T15:20', values: [7, 8, 7, 8, 7, 8], at: '2026-11-02T09:00', tzMin: 480 },
      ]),
    },
  },
  { path: 'meihua.html', placeholder: '#guaInput' },
];

// Run in the page: what of the case's labels, texts or placeholder is broken or cut.
const brokenIn = ({ parts = [], texts = [], placeholder = null }) => {
  // The lines a piece of text takes, counted across its writing direction.
  const lineCount = (rects, vertical) => {
    const at = [...rects].filter((r) => r.width > 0.5 && r.height > 0.5)
      .map((r) => (vertical ? r.left + r.width / 2 : r.top + r.height / 2)).sort((a, b) => a - b);
    return at.filter((v, i) => i === 0 || v - at[i - 1] > 4).length;
  };
  const broken = [];
  for (const el of document.querySelectorAll(parts.join(',') || ':not(*)')) {
    if (!el.checkVisibility()) continue;
    const range = document.createRange();
    range.selectNodeContents(el);
    const vertical = getComputedStyle(el).writingMode.startsWith('vertical');
    if (lineCount(range.getClientRects(), vertical) > 1) broken.push(el.textContent.trim());
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const text of texts) {
      const at = node.data.indexOf(text);
      if (at < 0 || !node.parentElement.checkVisibility()) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + text.length);
      if (lineCount(range.getClientRects(), false) > 1) broken.push(text);
    }
  }
  if (placeholder) {
    const input = document.querySelector(placeholder);
    const cs = getComputedStyle(input, '::placeholder');
    const probe = document.createElement('span');
    probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre';
    probe.style.font = cs.font;
    probe.style.letterSpacing = cs.letterSpacing;
    probe.textContent = input.placeholder;
    document.body.append(probe);
    const need = probe.getBoundingClientRect().width;
    probe.remove();
    const own = getComputedStyle(input);
    const room = input.clientWidth - parseFloat(own.paddingLeft) - parseFloat(own.paddingRight);
    if (need > room + 0.5) broken.push(`${input.placeholder} (${Math.round(need)} px in ${Math.round(room)})`);
  }
  return broken;
};

for (const script of ['zh-Hans', 'zh-Hant']) {
  test(`labels and values stay whole at ${WIDTHS.join(', ')} px, ${script}`, async () => {
    const faults = [];
    for (const c of CASES) {
      const { page, context } = await openPage(suite, c.path, {
        contextOptions: { viewport: { width: WIDTHS[0], height: 820 }, reducedMotion: 'reduce', timezoneId: 'Asia/Shanghai' },
        seed: { 'shared.language.v1': script, ...c.seed },
        now: new Date('2026-10-29T07:20:00Z'),
      });
      await page.waitForFunction((s) => document.documentElement.lang === s, script);
      if (c.open) await page.click(c.open);
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: 820 });
        for (const b of await page.evaluate(`(${brokenIn})(${JSON.stringify(c)})`)) faults.push(`${c.path} at ${width}: ${b}`);
      }
      await context.close();
    }
    assert.deepEqual(faults, []);
  });
}
