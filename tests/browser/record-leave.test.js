// A save pressed in each tool that keeps records is made, once, when its page
// goes away before the save's turn came: the tab closed, or reloaded, at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './harness.js';
import { TOOLS, holdingContext, named, pressSave } from './record-tools-waiting.js';

const LEAVING = [
  ['closing the tab', (page) => page.close()],
  ['a reload', (page) => page.reload()],
];

for (const t of TOOLS) {
  for (const [how, leave] of LEAVING) {
    // Mended fault: a save whose turn had not come when its page was left
    // waited for the page to show again, which a closed or reloaded page never does.
    test(`${t.tool}: a save pressed just before ${how} is kept, once`, async () => {
      const { holder, page } = await holdingContext(t);
      await t.open(page);
      await pressSave(page, t, '临走');
      assert.equal(await named(page, t, '临走'), 0, 'the save waits for its turn');
      await leave(page);
      await holder.evaluate(() => window.testLetGo());
      await until(async () => (await named(holder, t, '临走')) > 0, `the record saved before ${how}, in another tab`);
      assert.equal(await named(holder, t, '临走'), 1);
      if (!page.isClosed()) assert.equal(await named(page, t, '临走'), 1, 'the page reloaded holds it once');
      assert.deepEqual(page.errors, []);
    });
  }
}
