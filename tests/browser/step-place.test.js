// Step controls on the tool pages other than Zi Wei stay under the pointer
// (step-place-ziwei.test.js has Zi Wei's).
import { pageSuite, serveShellRules } from './harness.js';
import { BIRTH, dialText, pressedAtOneSpot, textOf } from './step-place-page.js';

pressedAtOneSpot(pageSuite(serveShellRules), [
  // From December 2026 the subtitle grows at February 2027 and shrinks again.
  { name: 'almanac →', path: 'ganzhili.html?date=2026-12-15', ready: '#grid .dd', control: '#nextMonth',
    state: (page) => page.inputValue('#monthVal'), sizes: [[1200, 900], [420, 900], [380, 800]] },
  { name: 'almanac ←', path: 'ganzhili.html?date=2027-04-15', ready: '#grid .dd', control: '#prevMonth',
    state: (page) => page.inputValue('#monthVal'), sizes: [[1200, 900], [380, 800]] },
  // The pattern list above the buttons changes length from hour to hour.
  { name: 'Qi Men 后一时辰', path: 'qimen.html', ready: '#pan .gong', control: '#next',
    state: dialText('#when'), sizes: [[1000, 700], [420, 900]] },
  { name: 'Qi Men 前一时辰', path: 'qimen.html', ready: '#pan .gong', control: '#prev',
    state: dialText('#when'), sizes: [[1000, 700]] },
  { name: 'Da Liu Ren 后一时辰', path: 'liuren.html', ready: '#earth', control: '#next',
    state: dialText('#when'), sizes: [[1000, 700], [380, 800]] },
  { name: 'four pillars 大运 ›', path: `bazi.html?${BIRTH}&tz=480&year=1991`, ready: '#flow .flow__row',
    control: '#flow [data-flow="step"] [data-nav="1"]', state: textOf('#flow [data-flow="step"]'), sizes: [[1000, 700], [420, 900]] },
  { name: 'four pillars 流年 ›', path: `bazi.html?${BIRTH}&tz=480&year=2030`, ready: '#flow .flow__row',
    control: '#flow [data-flow="year"] [data-nav="1"]', state: textOf('#flow [data-flow="year"]'), sizes: [[1000, 700]] },
]);
