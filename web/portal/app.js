// The portal: a one-line clock and the endless carousel of the ten tools. The
// track is the only thing that moves; a critically damped spring pulls it to
// whole cards, and the last tool visited in this tab is centred on arrival.
import { clockNow } from '../shared/calendar.js';
import { ganzhiOf } from '../shared/ganzhi.js';

const CARDS = 10;
const SETTLE_PX = 0.08;
const SETTLE_SPEED = 0.8;
const WHEEL_GAP_MS = 180;
const WHEEL_SNAP_MS = 80;
const WHEEL_NOISE_PX = 3;
const DRAG_START_PX = 6;
const CLICK_SWALLOW_MS = 400;
const FLING_FRESH_MS = 80;
const FLICK_SPEED = 300;
const COAST_S = 0.12;
const OMEGA = { drag: 28, wheel: 18, settle: 14 };

const gates = document.getElementById('gates');
const track = gates.querySelector('.gates__track');
const reduced = matchMedia('(prefers-reduced-motion: reduce)');

let step = 0;
let centerOffset = 0;
let cycle = 0;
let x = 0;
let target = 0;
let velocity = 0;
let mode = 'settle';
let frame = 0;
let lastFrame = 0;
let wheelTime = -Infinity;
let wheelBase = 0;
let wheelAmount = 0;
let wheelAxis = 'x';
let wheelRan = false;
let pointer = null;
let suppressClickUntil = 0;
let home = 0;

function writeClock() {
  const now = clockNow();
  const gz = ganzhiOf(now);
  document.getElementById('gateNow').textContent = `${now.getUTCFullYear()}年${now.getUTCMonth() + 1}月${now.getUTCDate()}日`
    + `\u3000${gz.day}日 ${gz.hour}时\u3000值${gz.shichen.label}`;
}

// One set of clones before the cards and one after, so that the view at x and
// at x ± cycle is the same picture.
function cloneCards() {
  const cards = [...track.children];
  const clone = (card) => {
    const c = card.cloneNode(true);
    c.setAttribute('aria-hidden', 'true');
    c.tabIndex = -1;
    c.dataset.clone = '';
    return c;
  };
  track.prepend(...cards.map(clone));
  track.append(...cards.map(clone));
}

const pageCards = () => [...track.children].slice(CARDS, 2 * CARDS);
const nearest = (v) => centerOffset + Math.round((v - centerOffset) / step) * step;

function lastGate() {
  let name = null;
  try {
    name = sessionStorage.getItem('portal.gate');
  } catch {
    name = null;
  }
  if (!name) return 0;
  const index = pageCards().findIndex((card) => {
    const path = card.getAttribute('href').split(/[?#]/)[0];
    return path.split('/').pop() === `${name}.html`;
  });
  return Math.max(0, index);
}

function draw() {
  track.style.transform = `translate3d(${-x}px, 0, 0)`;
}

function wrap() {
  if (!cycle) return;
  const shift = Math.floor((x - cycle / 2) / cycle) * cycle;
  if (!shift) return;
  x -= shift;
  target -= shift;
  wheelBase -= shift;
  if (pointer) pointer.origin -= shift;
}

function forgetWheel() {
  wheelTime = -Infinity;
  wheelRan = false;
  wheelAmount = 0;
}

const dragMoving = () => mode === 'drag' && pointer?.moved;
const busy = () => mode === 'wheel' || dragMoving()
  || Math.abs(target - x) > SETTLE_PX || Math.abs(velocity) > SETTLE_SPEED;

function start() {
  if (frame || !busy()) return;
  gates.classList.add('is-moving');
  lastFrame = performance.now();
  frame = requestAnimationFrame(tick);
}

function stopFrame() {
  if (frame) cancelAnimationFrame(frame);
  frame = 0;
}

function tick(now) {
  const dt = Math.max(0, (now - lastFrame) / 1000);
  lastFrame = now;
  if (mode === 'wheel' && performance.now() - wheelTime > WHEEL_SNAP_MS) {
    target = nearest(target);
    mode = 'settle';
  }
  if (reduced.matches) {
    x = target;
    velocity = 0;
  } else {
    const w = dragMoving() ? OMEGA.drag : mode === 'wheel' ? OMEGA.wheel : OMEGA.settle;
    const d = x - target;
    const c = velocity + w * d;
    const e = Math.exp(-w * dt);
    x = target + (d + c * dt) * e;
    velocity = (velocity - w * c * dt) * e;
  }
  wrap();
  draw();
  if (busy()) {
    frame = requestAnimationFrame(tick);
    return;
  }
  x = target;
  draw();
  velocity = 0;
  frame = 0;
  gates.classList.remove('is-moving');
}

function measure() {
  const cards = track.children;
  const a = cards[0].getBoundingClientRect();
  const b = cards[1].getBoundingClientRect();
  const newStep = b.left - a.left;
  const newCenter = a.left + x + a.width / 2 - window.innerWidth / 2;
  if (!(newStep > 0)) return;
  const first = step === 0;
  if (!first && Math.abs(newStep - step) < 0.05 && Math.abs(newCenter - centerOffset) < 0.05) return;
  const units = (v) => (first ? home + CARDS : (v - centerOffset) / step);
  const ux = units(x);
  const ut = units(target);
  const ub = units(wheelBase);
  const uo = pointer ? units(pointer.origin) : 0;
  const ratio = first ? 1 : newStep / step;
  step = newStep;
  centerOffset = newCenter;
  cycle = step * CARDS;
  const px = (u) => centerOffset + u * step;
  x = px(ux);
  target = px(ut);
  wheelBase = px(ub);
  if (pointer) pointer.origin = px(uo);
  if (mode === 'settle') target = nearest(target);
  wheelAmount *= ratio;
  velocity *= ratio;
  wrap();
  draw();
  start();
}

function fit() {
  gates.classList.toggle('is-locked', document.documentElement.scrollHeight <= window.innerHeight + 1);
}

// ---- Wheel ----

function onWheel(event) {
  if (event.ctrlKey || pointer || !step) return;
  event.preventDefault();
  const now = performance.now();
  if (now - wheelTime > WHEEL_GAP_MS) {
    wheelAxis = Math.abs(event.deltaY) > Math.abs(event.deltaX) ? 'y' : 'x';
    wheelBase = wheelRan ? wheelBase + wheelAmount : nearest(target);
    wheelAmount = 0;
    wheelRan = true;
  }
  wheelTime = now;
  const delta = wheelAxis === 'x' ? event.deltaX : event.deltaY;
  if (!delta) return;
  const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? window.innerWidth : 1;
  wheelAmount += delta * unit;
  const raw = wheelBase + wheelAmount;
  if (mode === 'settle' && !frame && Math.abs(raw - x) < WHEEL_NOISE_PX) return;
  if (reduced.matches) {
    target = nearest(raw);
    mode = 'settle';
  } else {
    target = raw;
    mode = 'wheel';
  }
  start();
}

// ---- Pointer drag ----

function onPointerDown(event) {
  if (event.button !== 0 || !event.isPrimary || !step) return;
  forgetWheel();
  mode = 'drag';
  pointer = { id: event.pointerId, startX: event.clientX, lastX: event.clientX, time: performance.now(), origin: x, speed: 0, moved: false };
  stopFrame();
  velocity = 0;
  target = x;
  gates.classList.remove('is-moving');
}

function onPointerMove(event) {
  if (!pointer || event.pointerId !== pointer.id) return;
  const distance = event.clientX - pointer.startX;
  if (!pointer.moved) {
    if (Math.abs(distance) <= DRAG_START_PX) return;
    pointer.moved = true;
    try {
      gates.setPointerCapture(pointer.id);
    } catch {
      // The pointer may already be gone.
    }
    gates.classList.add('is-dragging');
  }
  const now = performance.now();
  const dt = Math.max(0.008, (now - pointer.time) / 1000);
  pointer.speed = 0.6 * pointer.speed + 0.4 * (pointer.lastX - event.clientX) / dt;
  pointer.lastX = event.clientX;
  pointer.time = now;
  target = pointer.origin - distance;
  start();
}

function release(cancelled) {
  const p = pointer;
  if (!p) return;
  if (p.moved) {
    suppressClickUntil = performance.now() + CLICK_SWALLOW_MS;
    const fresh = performance.now() - p.time < FLING_FRESH_MS;
    const speed = fresh ? p.speed : 0;
    const coast = cancelled ? 0 : Math.max(-1.5 * step, Math.min(1.5 * step, speed * COAST_S));
    const base = nearest(p.origin);
    let direction = 0;
    if (!cancelled) {
      if (Math.abs(speed) > FLICK_SPEED) direction = Math.sign(speed);
      else if (Math.abs(target - base) > 0.15 * step) direction = Math.sign(target - base);
    }
    const far = nearest(target + coast);
    target = direction && Math.abs(far - base) < step ? base + direction * step : far;
  } else {
    target = nearest(x);
  }
  mode = 'settle';
  pointer = null;
  gates.classList.remove('is-dragging');
  try {
    if (gates.hasPointerCapture(p.id)) gates.releasePointerCapture(p.id);
  } catch {
    // Nothing to release.
  }
  start();
}

function onPointerUp(event) {
  if (pointer && event.pointerId === pointer.id) release(false);
}

function onPointerCancel(event) {
  if (pointer && event.pointerId === pointer.id) release(true);
}

// Only the carousel's own lost capture ends a drag; a card's is the capture
// moving to the carousel.
function onLostCapture(event) {
  if (event.target === gates && pointer && event.pointerId === pointer.id) release(true);
}

function onClick(event) {
  if (performance.now() < suppressClickUntil) {
    event.preventDefault();
    event.stopPropagation();
  }
}

// ---- Keys and focus ----

function onKey(event) {
  if (event.target !== gates || !step) return;
  if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
  event.preventDefault();
  forgetWheel();
  mode = 'settle';
  target = nearest(target) + (event.key === 'ArrowRight' ? step : -step);
  start();
}

function onFocusIn(event) {
  const card = event.target.closest?.('.gate__card');
  gates.scrollLeft = 0;
  if (!card || !step) return;
  const href = card.getAttribute('href');
  for (const c of track.children) c.classList.toggle('is-focused', c.getAttribute('href') === href);
  if (pointer) return;
  const index = pageCards().indexOf(card);
  if (index < 0) return;
  forgetWheel();
  mode = 'settle';
  target = centerOffset + index * step;
  // The page's own cards stand in the middle third, one cycle on from the first clone.
  target += Math.round((x - target) / cycle) * cycle;
  start();
}

function onFocusOut() {
  for (const c of track.querySelectorAll('.is-focused')) c.classList.remove('is-focused');
}

function interrupt() {
  if (mode === 'wheel') {
    target = nearest(target);
    mode = 'settle';
  }
  if (pointer) release(true);
  forgetWheel();
  start();
}

function onPageShow(event) {
  if (!event.persisted || !step || pointer) return;
  stopFrame();
  mode = 'settle';
  velocity = 0;
  forgetWheel();
  home = lastGate();
  x = target = centerOffset + (home + CARDS) * step;
  wrap();
  draw();
  gates.classList.remove('is-moving');
}

writeClock();
cloneCards();
home = lastGate();
measure();
fit();

new ResizeObserver(() => {
  measure();
  fit();
}).observe(gates);
window.addEventListener('resize', fit);
gates.addEventListener('wheel', onWheel, { passive: false });
gates.addEventListener('pointerdown', onPointerDown);
window.addEventListener('pointermove', onPointerMove);
window.addEventListener('pointerup', onPointerUp);
window.addEventListener('pointercancel', onPointerCancel);
gates.addEventListener('lostpointercapture', onLostCapture);
gates.addEventListener('dragstart', (event) => event.preventDefault());
gates.addEventListener('click', onClick, true);
gates.addEventListener('keydown', onKey);
gates.addEventListener('focusin', onFocusIn);
gates.addEventListener('focusout', onFocusOut);
gates.addEventListener('scroll', () => {
  gates.scrollLeft = 0;
});
window.addEventListener('blur', interrupt);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) interrupt();
});
window.addEventListener('pageshow', onPageShow);
