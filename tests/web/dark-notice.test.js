// The decision whether a dark-mode extension has recoloured the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { darkened, DARK_NOTICE_TEXT } from '../../web/shared/dark-notice.js';

test('the notice text', () => {
  assert.equal(DARK_NOTICE_TEXT, '识别到深色插件，建议关闭深色插件使用，以获得更好的视觉效果');
});

test('darkened decides from filters, blend modes and the first solid ground', () => {
  const cases = [
    [{}, false],
    [{ backgrounds: ['rgb(255, 245, 228)', 'rgb(255, 245, 228)'] }, false],
    [{ backgrounds: ['rgb(24, 26, 27)'] }, true],
    [{ backgrounds: ['rgb(24 26 27)'] }, true],
    [{ backgrounds: ['rgb(24 26 27 / 60%)'] }, true],
    [{ backgrounds: ['rgb(24 26 27 / 40%)', 'rgb(255, 245, 228)'] }, false],
    // A transparent body lets the root's ground decide.
    [{ backgrounds: ['rgba(0, 0, 0, 0)', 'rgb(18, 18, 18)'] }, true],
    [{ backgrounds: ['rgba(0, 0, 0, 0.5)', 'rgb(255, 255, 255)'] }, false],
    [{ backgrounds: ['rgba(20, 20, 20, 0.51)'] }, true],
    [{ backgrounds: ['transparent', 'color(srgb 0 0 0)'] }, false],
    // Mid grey: luminance about .22, below the line.
    [{ backgrounds: ['rgb(128, 128, 128)'] }, true],
    [{ backgrounds: ['rgb(180, 180, 180)'] }, false],
    [{ filters: ['invert(0.4)'] }, false],
    [{ filters: ['invert(40%)'] }, false],
    [{ filters: ['invert(0.5)'] }, true],
    [{ filters: ['none', 'invert(50%) hue-rotate(180deg)'] }, true],
    [{ filters: ['invert(1)'] }, true],
    [{ filters: ['invert()'] }, true],
    [{ blends: ['multiply', 'normal'] }, false],
    [{ blends: ['normal', 'difference'] }, true],
    [{ blends: ['exclusion'] }, true],
  ];
  for (const [sample, want] of cases) assert.equal(darkened(sample), want, JSON.stringify(sample));
});
