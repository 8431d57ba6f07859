// Zi Wei's step controls stay under the pointer (step-place.test.js has the
// other tool pages').
import { pageSuite, serveShellRules } from './harness.js';
import { BIRTH, CAST, dialText, pressedAtOneSpot, textOf } from './step-place-page.js';

pressedAtOneSpot(pageSuite(serveShellRules), [
  { name: 'Zi Wei 流年 ›', path: `ziwei.html?${BIRTH}&leap=split&zi=next`, ready: '#chart .palace',
    before: async (page) => {
      await page.click('#fortuneToggle');
      await page.click('#fortuneRows [data-fortune="decade"] [data-nav="1"]');
    },
    control: '#fortuneRows [data-fortune="year"] [data-nav="1"]', state: textOf('#fortuneRows [data-fortune="year"]'), sizes: [[1200, 900], [420, 900]] },
  // An hour step changes how many stars a row of the board holds, and the first
  // one in the 排盘 brings the centre's message; the buttons sit in the centre.
  // A third size figure scrolls the page that far first: 0 leaves it at its
  // top, where no scroll can make up a rise.
  { name: 'Zi Wei 时盘 加时辰', path: 'ziwei.html', ready: '#chart .palace', control: '#increaseShichen',
    state: dialText('#shiCells'), sizes: [[1200, 900, 0], [420, 900, 0], [1200, 900, 150], [420, 900, 200]] },
  { name: 'Zi Wei 排盘 减时辰', path: 'ziwei.html', seed: CAST, ready: '#chart .palace', control: '#decreaseShichen',
    state: textOf('#centerContent .center-data'), sizes: [[1200, 900, 0], [420, 900, 0], [1200, 900, 150], [420, 900, 200]] },
]);
