// The portal's entry: a one-line clock written once at load, and the
// carousel of the ten tools (carousel.js) over the one plain state (state.js).

import { clockNow } from '../shared/calendar.js';
import { ganzhiOf } from '../shared/ganzhi.js';
import { createState } from './state.js';
import { mountCarousel } from './carousel.js';

/** Mounts the portal on `doc`. */
export function mountPortal(doc = document) {
  const win = doc.defaultView;
  const el = { gates: doc.getElementById('gates'), now: doc.getElementById('gateNow') };
  const state = createState();
  const now = clockNow();
  const gz = ganzhiOf(now);
  el.now.textContent = `${now.getUTCFullYear()}年${now.getUTCMonth() + 1}月${now.getUTCDate()}日`
    + `\u3000${gz.day}日 ${gz.hour}时\u3000值${gz.shichen.label}`;
  const carousel = mountCarousel({ doc, win, el, state });
  return { state, render: carousel.render };
}

if (typeof document !== 'undefined' && document.getElementById('gates')) mountPortal(document);
