// What the six-line page decides that is not drawing: tab keys, the coin
// heading, the values a cast takes, the hexagram list's moves and the
// message of a store that cannot be read. Pure.

import { POS } from './view.js';
import { valuesOfHex } from './state.js';
import { randomCoin, coinById } from '../shared/coins.js';

export const TABS = Object.freeze(['manual', 'coin', 'select', 'records']);
const CN = '一二三四五六';

/** The message kept when the saved cases cannot be read; saving and list actions say it too. */
export const STORE_UNREADABLE = '卦例读取失败。仍可起卦；请检查浏览器存储或恢复有效备份。';

/** The tab a key moves to from tab `at` (wrapping), or null for other keys. */
export function tabAfter(at, key) {
  const n = TABS.length;
  if (key === 'ArrowRight') return TABS[(at + 1) % n];
  if (key === 'ArrowLeft') return TABS[(at + n - 1) % n];
  if (key === 'Home') return TABS[0];
  if (key === 'End') return TABS[n - 1];
  return null;
}

/** The coin panel's texts after `n` tosses: the heading, the toss button and whether tossing is done. */
export function coinHeading(n) {
  if (n >= 6) return { title: '六爻已成', toss: '六爻已齐，可排盘', done: true };
  return { title: `第${CN[n]}掷 · ${POS[n]}`, toss: `摇${POS[n]}`, done: false };
}

/** The six values the current method casts; an unset manual line is null. */
export function castValues(state) {
  if (state.method === 'coin') return state.coinValues.slice();
  if (state.method === 'select') return valuesOfHex(state.hex.n, state.hex.moving);
  return state.manual.slice();
}

/** The hexagram list opened on `hits`, its active hit the chosen hexagram when listed. */
export function openedHex(hex, hits) {
  return { ...hex, hits, active: Math.max(0, hits.findIndex((x) => x.n === hex.n)), open: true };
}

/** The active hit after an arrow key (wrapping); unchanged without hits. */
export function stepHex(hex, dir) {
  const n = hex.hits.length;
  return n ? { ...hex, active: (hex.active + dir + n) % n } : hex;
}

/** The coin type of a visit, from the random source; 汉五铢 when it fails. */
export function coinOfVisit(randomByte) {
  try {
    return randomCoin(randomByte);
  } catch {
    return coinById('wuzhu');
  }
}
