// A second save pressed in each tool that keeps records while the first
// waits for its write is made after it, and each says so once it is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './harness.js';
import { TOOLS, holdingContext, named, pressSave } from './record-tools-waiting.js';

for (const t of TOOLS) {
  // Mended fault: the second save was dropped while the first was written,
  // and the first's message read as confirming it.
  test(`${t.tool}: a second save pressed while the first waits is kept too, and each is told when it is written`, async () => {
    const { holder, page } = await holdingContext(t);
    await t.open(page);
    // Each time the page tells of a save, what the store holds then.
    await page.evaluate(([told, key, field]) => {
      window.testTold = [];
      const el = document.querySelector(told.at);
      new MutationObserver(() => {
        const said = told.shown ? document.querySelector(told.shown)?.textContent : el.hidden ? '' : el.textContent;
        if (told.say ? said !== told.say : !said || said === window.testTold.at(-1)?.said) return;
        const list = JSON.parse(localStorage.getItem(key) ?? '[]');
        window.testTold.push({ said, names: list.map((r) => r[field]).sort() });
      }).observe(el, { subtree: true, childList: true, characterData: true, attributes: true });
    }, [t.told, t.key, t.field]);
    await pressSave(page, t, '甲');
    await pressSave(page, t, '乙');
    assert.deepEqual([await named(page, t, '甲'), await named(page, t, '乙')], [0, 0], 'both saves wait for their turn');
    await holder.evaluate(() => window.testLetGo());
    // A turn of the page taken after both saves ends after theirs.
    await page.evaluate(async () => {
      const { inTurn } = await import('./shared/write-turns.js');
      await inTurn(window, localStorage, () => null);
    });
    const said = t.told.say ?? null;
    assert.deepEqual(await page.evaluate(() => window.testTold), [
      { said: said ?? '甲', names: ['甲'] },
      { said: said ?? '乙', names: ['乙', '甲'].sort() },
    ]);
    await until(async () => (await named(holder, t, '乙')) === 1, 'the second record in another tab');
    assert.equal(await named(holder, t, '甲'), 1);
    assert.deepEqual(page.errors, []);
  });
}
