import { test } from 'node:test';
import assert from 'node:assert/strict';
import { languageHref, routeLanguage } from '../../web/shared/language-route.js';

const SITE = 'https://example.test';

test('languageHref moves our pages between the two address spaces', () => {
  const cases = [
    // [href, base, language, expected]
    ['bazi.html', `${SITE}/hans/ziwei.html`, 'zh-Hant', '/bazi.html'],
    ['bazi.html', `${SITE}/ziwei.html`, 'zh-Hans', '/hans/bazi.html'],
    ['/hans/index.html', `${SITE}/`, 'zh-Hans', '/hans/'],
    ['/hans/index.html', `${SITE}/`, 'zh-Hant', '/'],
    ['./', `${SITE}/hans/bazi.html`, 'zh-Hant', '/'],
    ['./', `${SITE}/bazi.html`, 'zh-Hans', '/hans/'],
    ['/hant/bazi.html?d=1#top', `${SITE}/`, 'zh-Hans', '/hans/bazi.html?d=1#top'],
    ['#y3', `${SITE}/hans/zhouyi.html?g=1`, 'zh-Hant', '/zhouyi.html?g=1#y3'],
    ['gua/qian.html', `${SITE}/hans/zhouyi/`, 'zh-Hant', '/zhouyi/gua/qian.html'],
    // only a leading segment followed by "/" is an address space
    ['/hansel/a.html', `${SITE}/`, 'zh-Hant', '/hansel/a.html'],
    ['/zhouyi/hans/a.html', `${SITE}/`, 'zh-Hans', '/hans/zhouyi/hans/a.html'],
  ];
  for (const [href, base, language, expected] of cases) {
    assert.equal(languageHref(href, base, language), expected, `${href} from ${base} for ${language}`);
  }
});

test('languageHref leaves everything else as it was given', () => {
  const cases = [
    ['https://other.test/bazi.html', `${SITE}/hans/`],
    ['mailto:someone@example.test', `${SITE}/hans/`],
    ['shared/chrome.css', `${SITE}/hans/bazi.html`],
    ['/hans/shared/', `${SITE}/`],
    ['/hans', `${SITE}/`],
    ['javascript:void(0)', `${SITE}/`],
    ['http://[bad', `${SITE}/`],
    ['bazi.html', 'not a url'],
  ];
  for (const [href, base] of cases) {
    for (const language of ['zh-Hans', 'zh-Hant']) {
      assert.equal(languageHref(href, base, language), href, `${href} from ${base} for ${language}`);
    }
  }
});

test('routeLanguage: /hans/ is Simplified, everything else Traditional', () => {
  const cases = [
    ['/hans/', 'zh-Hans'], ['/hans/bazi.html', 'zh-Hans'], ['/', 'zh-Hant'], ['/bazi.html', 'zh-Hant'],
    ['/hans', 'zh-Hant'], ['/hant/bazi.html', 'zh-Hant'], ['/zhouyi/hans/a.html', 'zh-Hant'],
  ];
  for (const [path, expected] of cases) assert.equal(routeLanguage(path), expected, path);
});
