// The carousel's moves: snapping, wrapping, the spring, the wheel, a drag's
// release, the arrow keys and focus, and re-measuring. Each takes the plain
// carousel state (state.js) and changes it; none touches the page, so the
// controller (carousel.js) only draws what they leave.

import { CARDS } from './state.js';

const SETTLE_PX = 0.08;
const SETTLE_SPEED = 0.8;
export const WHEEL_GAP_MS = 180;
export const WHEEL_SNAP_MS = 80;
const WHEEL_NOISE_PX = 3;
export const DRAG_START_PX = 6;
const CLICK_SWALLOW_MS = 400;
const FLING_FRESH_MS = 80;
const FLICK_SPEED = 300;
const COAST_S = 0.12;
const OMEGA = { drag: 28, wheel: 18, settle: 14 };
// What one notch of a mouse wheel moves. The browsers the carousel was made
// for give a notch 100 px, so that two notches move a card. WebKitGTK, the
// program's engine, gives it GTK's scroll step, the page height to the power
// 2/3 (71 px on a 600 px page, 97 on 960), with the legacy delta of 120 a
// notch every engine reports; such notches are read as 100 px each.
const NOTCH_PX = 100;
const NOTCH_DELTA = 120;
const gtkStep = (pageHeight) => pageHeight ** (2 / 3);

/** The offset of the card centre nearest to `v`. */
export const nearest = (c, v) => c.centerOffset + Math.round((v - c.centerOffset) / c.step) * c.step;

/** Shifts every offset by whole turns so that `x` stays within [cycle/2, 3·cycle/2). */
export function wrap(c) {
  if (!c.cycle) return;
  const shift = Math.floor((c.x - c.cycle / 2) / c.cycle) * c.cycle;
  if (!shift) return;
  c.x -= shift;
  c.target -= shift;
  c.wheelBase -= shift;
  if (c.pointer) c.pointer.origin -= shift;
}

export function forgetWheel(c) {
  c.wheelTime = -Infinity;
  c.wheelRan = false;
  c.wheelAmount = 0;
}

export const dragMoving = (c) => c.mode === 'drag' && Boolean(c.pointer?.moved);

/** Whether the carousel still moves (or waits for its wheel gesture to end). */
export const busy = (c) => c.mode === 'wheel' || dragMoving(c)
  || Math.abs(c.target - c.x) > SETTLE_PX || Math.abs(c.velocity) > SETTLE_SPEED;

/**
 * One animation frame of `dt` seconds at time `now`: a wheel gesture quiet for
 * 80 ms snaps; then the critically damped spring, or a jump with reduced motion.
 * Returns whether the carousel still moves; when not, it rests on its target.
 */
export function frame(c, dt, now, reduced) {
  if (c.mode === 'wheel' && now - c.wheelTime > WHEEL_SNAP_MS) {
    c.target = nearest(c, c.target);
    c.mode = 'settle';
  }
  if (reduced) {
    c.x = c.target;
    c.velocity = 0;
  } else {
    const w = dragMoving(c) ? OMEGA.drag : c.mode === 'wheel' ? OMEGA.wheel : OMEGA.settle;
    const d = c.x - c.target;
    const k = c.velocity + w * d;
    const e = Math.exp(-w * dt);
    c.x = c.target + (d + k * dt) * e;
    c.velocity = (c.velocity - w * k * dt) * e;
  }
  wrap(c);
  if (busy(c)) return true;
  c.x = c.target;
  c.velocity = 0;
  return false;
}

/**
 * Takes a new measure: `step` between two cards and `center`, the offset that
 * centres card 0. The positions keep their place in card units (on the first
 * measure all stand on the card `home`). Returns false when nothing changed.
 */
export function measured(c, step, center) {
  if (!(step > 0)) return false;
  const first = c.step === 0;
  if (!first && Math.abs(step - c.step) < 0.05 && Math.abs(center - c.centerOffset) < 0.05) return false;
  const units = (v) => (first ? c.home + CARDS : (v - c.centerOffset) / c.step);
  const [ux, ut, ub] = [units(c.x), units(c.target), units(c.wheelBase)];
  const uo = c.pointer ? units(c.pointer.origin) : 0;
  const ratio = first ? 1 : step / c.step;
  c.step = step;
  c.centerOffset = center;
  c.cycle = step * CARDS;
  const px = (u) => center + u * step;
  c.x = px(ux);
  c.target = px(ut);
  c.wheelBase = px(ub);
  if (c.pointer) c.pointer.origin = px(uo);
  if (c.mode === 'settle') c.target = nearest(c, c.target);
  c.wheelAmount *= ratio;
  c.velocity *= ratio;
  wrap(c);
  return true;
}

/**
 * The pixels of a wheel event along both axes: lines count 16 px, pages the
 * page's width; a notch of WebKitGTK's wheel counts 100 px, as elsewhere.
 */
export function wheelPixels(e, pageWidth, pageHeight) {
  const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? pageWidth : 1;
  const along = (delta, legacy) => {
    const px = delta * unit;
    const notches = Math.abs(legacy ?? 0) / NOTCH_DELTA;
    const gtkNotch = e.deltaMode === 0 && notches >= 1 && Number.isInteger(notches)
      && Math.abs(Math.abs(px) / notches - gtkStep(pageHeight)) < 1;
    return gtkNotch ? Math.sign(px) * notches * NOTCH_PX : px;
  };
  return { x: along(e.deltaX, e.wheelDeltaX), y: along(e.deltaY, e.wheelDeltaY) };
}

/**
 * A wheel event at time `now` over the carousel (`e` as the event: deltas,
 * mode and legacy deltas). A pause over 180 ms starts a gesture on the axis
 * with the larger delta. Returns 'ignore' (nothing along the gesture's axis),
 * 'count' (noise under 3 px while at rest) or 'move'.
 */
export function wheel(c, e, now, { pageWidth, pageHeight, reduced, running }) {
  if (now - c.wheelTime > WHEEL_GAP_MS) {
    c.wheelAxis = Math.abs(e.deltaY) > Math.abs(e.deltaX) ? 'y' : 'x';
    c.wheelBase = c.wheelRan ? c.wheelBase + c.wheelAmount : nearest(c, c.target);
    c.wheelAmount = 0;
    c.wheelRan = true;
  }
  c.wheelTime = now;
  const px = wheelPixels(e, pageWidth, pageHeight)[c.wheelAxis];
  if (!px) return 'ignore';
  c.wheelAmount += px;
  const raw = c.wheelBase + c.wheelAmount;
  if (c.mode === 'settle' && !running && Math.abs(raw - c.x) < WHEEL_NOISE_PX) return 'count';
  if (reduced) {
    c.target = nearest(c, raw);
    c.mode = 'settle';
  } else {
    c.target = raw;
    c.mode = 'wheel';
  }
  return 'move';
}

/** A press of pointer `id` at `clientX`, time `now`: the drag begins to be watched. */
export function press(c, id, clientX, now) {
  forgetWheel(c);
  c.mode = 'drag';
  c.pointer = { id, startX: clientX, lastX: clientX, time: now, origin: c.x, speed: 0, moved: false };
  c.velocity = 0;
  c.target = c.x;
}

/** A move of the pressed pointer: 'wait' until it went past 6 px, then 'begin' once and 'move'. */
export function drag(c, clientX, now) {
  const p = c.pointer;
  const distance = clientX - p.startX;
  let what = 'move';
  if (!p.moved) {
    if (Math.abs(distance) <= DRAG_START_PX) return 'wait';
    p.moved = true;
    what = 'begin';
  }
  const dt = Math.max(0.008, (now - p.time) / 1000);
  p.speed = 0.6 * p.speed + 0.4 * (p.lastX - clientX) / dt;
  p.lastX = clientX;
  p.time = now;
  c.target = p.origin - distance;
  return what;
}

/** The end of a press at time `now` (`cancelled` for a cancel or a lost capture): where the cards settle. */
export function release(c, cancelled, now) {
  const p = c.pointer;
  if (p.moved) {
    c.suppressClickUntil = now + CLICK_SWALLOW_MS;
    const speed = now - p.time < FLING_FRESH_MS ? p.speed : 0;
    const coast = cancelled ? 0 : Math.max(-1.5 * c.step, Math.min(1.5 * c.step, speed * COAST_S));
    const base = nearest(c, p.origin);
    let direction = 0;
    if (!cancelled) {
      if (Math.abs(speed) > FLICK_SPEED) direction = Math.sign(speed);
      else if (Math.abs(c.target - base) > 0.15 * c.step) direction = Math.sign(c.target - base);
    }
    const far = nearest(c, c.target + coast);
    c.target = direction && Math.abs(far - base) < c.step ? base + direction * c.step : far;
  } else {
    c.target = nearest(c, c.x);
  }
  c.mode = 'settle';
  c.pointer = null;
}

/** One card on (`dir` 1) or back (−1) from where the cards are going. */
export function stepBy(c, dir) {
  forgetWheel(c);
  c.mode = 'settle';
  c.target = nearest(c, c.target) + dir * c.step;
}

/** Centres the page's card `index`, by the shortest way round. */
export function centreCard(c, index) {
  forgetWheel(c);
  c.mode = 'settle';
  const target = c.centerOffset + index * c.step;
  // The page's own cards stand in the middle third, one cycle on from the first clone.
  c.target = target + Math.round((c.x - target) / c.cycle) * c.cycle;
}

/** Window blur or a hidden page: a wheel gesture snaps and a drag ends as a cancel. */
export function interrupt(c, now) {
  if (c.mode === 'wheel') {
    c.target = nearest(c, c.target);
    c.mode = 'settle';
  }
  if (c.pointer) release(c, true, now);
  forgetWheel(c);
}

/** Back from the cache: at rest on the card `home` at once. */
export function jumpHome(c, home) {
  c.mode = 'settle';
  c.velocity = 0;
  forgetWheel(c);
  c.home = home;
  c.x = c.target = c.centerOffset + (home + CARDS) * c.step;
  wrap(c);
}

/** The index of the card whose address ends in the page `name` + ".html" (query and hash aside), else 0. */
export function gateIndex(hrefs, name) {
  if (!name) return 0;
  const index = hrefs.findIndex((href) => href.split(/[?#]/)[0].split('/').pop() === `${name}.html`);
  return Math.max(0, index);
}

/** The carousel's move (1, −1) of a key, 0 when not its own: `taken` when a field or dialog has the focus. */
export function carouselKey(e, taken) {
  if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return 0;
  if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || taken) return 0;
  return e.key === 'ArrowRight' ? 1 : -1;
}
