// Step controls stay under the pointer. A step redraws text above or around
// its button (a list that gets shorter, a longer heading), which would move the
// button away from the pointer, and the next press at the same spot would
// miss: the page scrolls by as much as the button moved.

import { pageScroller } from './page-scroll.js';

/**
 * Runs `change`, then scrolls the page of `doc` so that the control that
 * `find` returns (found again after the change: a redraw may replace it)
 * stands where it stood before.
 */
export function keepInPlace(doc, find, change) {
  const before = find()?.getBoundingClientRect().top;
  change();
  const after = find()?.getBoundingClientRect().top;
  if (before === undefined || after === undefined || after === before) return;
  pageScroller(doc).scrollBy({ top: after - before, behavior: 'instant' });
}

/** Wires a back and a forward button: each runs `step(dir)` and stays where it was pressed. */
export function mountStepButtons(doc, back, forward, step) {
  for (const [button, dir] of [[back, -1], [forward, 1]]) {
    button.addEventListener('click', () => keepInPlace(doc, () => button, () => step(dir)));
  }
}
