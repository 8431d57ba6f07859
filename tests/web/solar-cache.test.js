import { test } from 'node:test';
import assert from 'node:assert/strict';
import { termTable, fullTermTable } from '../../web/shared/solar.js';

// Its own file, so that no other test has touched the caches.
for (const [name, table] of [['termTable', termTable], ['fullTermTable', fullTermTable]]) {
  test(`${name} keeps 400 years, first in first out, and a hit does not refresh`, () => {
    const kept = [];
    for (let y = 2201; y <= 2600; y++) kept.push(table(y));
    // A hit on the earliest year returns the cached list...
    assert.equal(table(2201), kept[0]);
    assert.equal(table(2600), kept[399]);
    // ...but does not save it: the 401st year drops it all the same.
    table(1234);
    const again = table(2201);
    assert.notEqual(again, kept[0]);
    assert.deepEqual(again, kept[0]);
    // Recomputing 2201 dropped 2202, the next oldest; 2203 is still there.
    assert.equal(table(2203), kept[2]);
    assert.notEqual(table(2202), kept[1]);
  });
}
