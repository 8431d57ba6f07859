// own process: module hooks stand in for the dictionaries, and they hold for the whole process.
// The Traditional dictionary's load, and the rule that the fixes apply only when
// the dictionary keeps one character for one. Module hooks stand in for the
// dictionaries: the first fetch of cn2tw.js fails (as offline), later ones give
// the real dictionaries with one length-changing entry added in each direction.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { register } from 'node:module';

const hooks = `
let fullLoads = 0;
// The real tables with one more word in the group that holds the segmentation's words.
const wrap = (real, counter, from, to) => [
  'import { TABLES as Real } from ' + JSON.stringify(real) + ';',
  'import { packGroup, pairsOf } from ' + JSON.stringify(new URL('../../script-tables.js', real).href) + ';',
  'globalThis.' + counter + ' = (globalThis.' + counter + ' ?? 0) + 1;',
  'const g = Real.segment.group;',
  'const chain = Real.chain.map((group, i) => (i === g',
  '  ? packGroup([...pairsOf(group), ' + JSON.stringify([from, to]) + ']) : group));',
  'export const TABLES = { ...Real, chain };',
].join('\\n');
export async function load(url, context, next) {
  if (url.includes('?real')) return next(url, context);
  const base = url.split('?')[0];
  if (base.endsWith('/vendor/opencc/cn2tw.js')) {
    fullLoads += 1;
    if (fullLoads === 1) throw new Error('offline');
    return { format: 'module', shortCircuit: true, source: wrap(base + '?real', 'fullLoads', '内存条', '記憶體模組') };
  }
  if (base.endsWith('/vendor/opencc/tw2cn.js')) {
    return { format: 'module', shortCircuit: true, source: wrap(base + '?real', 'smallLoads', '記憶體模組', '内存') };
  }
  return next(url, context);
}
`;
register(`data:text/javascript,${encodeURIComponent(hooks)}`, import.meta.url);

const language = await import('../../web/shared/language.js');

test('a failed load rejects, leaves Traditional unconverted and is retried by the next call', async () => {
  await assert.rejects(language.loadTraditional());
  assert.equal(language.traditionalReady(), false);
  assert.equal(language.displayText('象征', 'zh-Hant'), '象征');

  const first = language.loadTraditional();
  const second = language.loadTraditional();
  assert.equal(first, second, 'concurrent calls share one load');
  await first;
  assert.equal(globalThis.fullLoads, 1);
  assert.equal(language.traditionalReady(), true);
  assert.equal(language.toTraditional('象征'), '象徵');

  await language.loadTraditional();
  assert.equal(globalThis.fullLoads, 1, 'a loaded dictionary is not fetched again');
});

test('a dictionary result of another length is used as it is', async () => {
  await language.loadTraditional();
  // same length: the fixes apply
  assert.equal(language.toTraditional('征凶账号'), '征凶帳號');
  // 内存条 becomes five characters: no pair, no kept or fixed character is applied
  assert.equal(language.toTraditional('征凶账号内存条'), '徵兇賬號記憶體模組');
  assert.equal(language.displayText('无咎内存条', 'zh-Hant', { classical: true }), '無咎記憶體模組');

  assert.equal(language.toSimplified('乾為天倲'), '乾为天倲');
  assert.equal(language.toSimplified('乾為天倲記憶體模組'), '干为天㑈内存');
});
