import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.js';
test('probe', async () => {
  const { page, done } = await openPage('shared/vendor/opencc/README.md');
  assert.match(await page.content(), /OpenCC/);
  await done();
});
