// The carousel of the ten tools: an endless track pulled by a critically
// damped spring to whole cards, driven by the wheel, a pointer drag with
// flicks, the arrow keys and focus. It draws `state.carousel` (the moves are
// in flow.js); the animation frame stays here.

import { CARDS } from './state.js';
import {
  busy, frame, measured, wheel, press, drag, release, stepBy, centreCard, interrupt, jumpHome, gateIndex, carouselKey,
} from './flow.js';

// Where the arrow keys are someone else's: fields, menus, lists and open dialogs.
const OWN_KEYS = 'input, textarea, select, [contenteditable]:not([contenteditable="false"]), [role="menu"], [role="listbox"], dialog[open]';

/** Mounts the carousel; `page` holds doc, win, el and state. */
export function mountCarousel(page) {
  const { doc, win, el, state } = page;
  const c = state.carousel;
  const gates = el.gates;
  const track = gates.querySelector('.gates__track');
  const reduced = win.matchMedia('(prefers-reduced-motion: reduce)');
  const now = () => win.performance.now();
  let pending = 0;
  let lastFrame = 0;

  // One set of clones before the cards and one after, so that the view at x
  // and at x ± cycle is the same picture.
  const cards = [...track.children];
  const clone = (card) => {
    const copy = card.cloneNode(true);
    copy.setAttribute('aria-hidden', 'true');
    copy.tabIndex = -1;
    copy.dataset.clone = '';
    return copy;
  };
  track.prepend(...cards.map(clone));
  track.append(...cards.map(clone));

  function lastGate() {
    let name = null;
    try {
      name = win.sessionStorage.getItem('portal.gate');
    } catch {
      name = null;
    }
    return gateIndex(cards.map((card) => card.getAttribute('href')), name);
  }

  function render() {
    track.style.transform = `translate3d(${-c.x}px, 0, 0)`;
  }

  function tick(at) {
    const dt = Math.max(0, (at - lastFrame) / 1000);
    lastFrame = at;
    const moving = frame(c, dt, now(), reduced.matches);
    render();
    if (moving) {
      pending = win.requestAnimationFrame(tick);
      return;
    }
    pending = 0;
    gates.classList.remove('is-moving');
  }

  function start() {
    if (pending || !busy(c)) return;
    gates.classList.add('is-moving');
    lastFrame = now();
    pending = win.requestAnimationFrame(tick);
  }

  function stopFrame() {
    if (pending) win.cancelAnimationFrame(pending);
    pending = 0;
  }

  function measure() {
    const [a, b] = track.children;
    const ra = a.getBoundingClientRect();
    const rb = b.getBoundingClientRect();
    if (!measured(c, rb.left - ra.left, ra.left + c.x + ra.width / 2 - win.innerWidth / 2)) return;
    render();
    start();
  }

  function fit() {
    gates.classList.toggle('is-locked', doc.documentElement.scrollHeight <= win.innerHeight + 1);
  }

  function endDrag(cancelled) {
    const p = c.pointer;
    if (!p) return;
    release(c, cancelled, now());
    gates.classList.remove('is-dragging');
    try {
      if (gates.hasPointerCapture(p.id)) gates.releasePointerCapture(p.id);
    } catch {
      // Nothing to release.
    }
    start();
  }

  gates.addEventListener('wheel', (e) => {
    if (e.ctrlKey || c.pointer || !c.step) return;
    e.preventDefault();
    if (wheel(c, e, now(), {
      pageWidth: win.innerWidth, pageHeight: win.innerHeight, reduced: reduced.matches, running: pending !== 0,
    }) === 'move') start();
  }, { passive: false });

  gates.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || !e.isPrimary || !c.step) return;
    press(c, e.pointerId, e.clientX, now());
    stopFrame();
    gates.classList.remove('is-moving');
  });
  win.addEventListener('pointermove', (e) => {
    if (!c.pointer || e.pointerId !== c.pointer.id) return;
    const what = drag(c, e.clientX, now());
    if (what === 'wait') return;
    if (what === 'begin') {
      try {
        gates.setPointerCapture(e.pointerId);
      } catch {
        // The pointer may already be gone.
      }
      gates.classList.add('is-dragging');
    }
    start();
  });
  win.addEventListener('pointerup', (e) => {
    if (c.pointer && e.pointerId === c.pointer.id) endDrag(false);
  });
  win.addEventListener('pointercancel', (e) => {
    if (c.pointer && e.pointerId === c.pointer.id) endDrag(true);
  });
  // Only the carousel's own lost capture ends a drag; a card's is the capture
  // moving to the carousel.
  gates.addEventListener('lostpointercapture', (e) => {
    if (e.target === gates && c.pointer && e.pointerId === c.pointer.id) endDrag(true);
  });
  gates.addEventListener('dragstart', (e) => e.preventDefault());
  gates.addEventListener('click', (e) => {
    if (now() < c.suppressClickUntil) {
      e.preventDefault();
      e.stopPropagation();
    }
  }, true);

  // The arrow keys pick a card wherever no field or dialog has the focus; on a card of
  // the page the focus goes along to the card that comes to the centre.
  doc.addEventListener('keydown', (e) => {
    const active = doc.activeElement;
    const dir = carouselKey(e, Boolean(active?.closest?.(OWN_KEYS)));
    if (!dir || !c.step) return;
    e.preventDefault();
    const at = cards.indexOf(active);
    if (at >= 0) {
      cards[(at + dir + CARDS) % CARDS].focus();
      return;
    }
    stepBy(c, dir);
    start();
  });
  gates.addEventListener('focusin', (e) => {
    const card = e.target.closest?.('.gate__card');
    gates.scrollLeft = 0;
    if (!card || !c.step) return;
    const href = card.getAttribute('href');
    for (const each of track.children) each.classList.toggle('is-focused', each.getAttribute('href') === href);
    if (c.pointer) return;
    const index = cards.indexOf(card);
    if (index < 0) return;
    centreCard(c, index);
    start();
  });
  gates.addEventListener('focusout', () => {
    for (const each of track.querySelectorAll('.is-focused')) each.classList.remove('is-focused');
  });
  gates.addEventListener('scroll', () => {
    gates.scrollLeft = 0;
  });

  const stopAll = () => {
    interrupt(c, now());
    start();
  };
  win.addEventListener('blur', stopAll);
  doc.addEventListener('visibilitychange', () => {
    if (doc.hidden) stopAll();
  });
  win.addEventListener('pageshow', (e) => {
    if (!e.persisted || !c.step || c.pointer) return;
    stopFrame();
    jumpHome(c, lastGate());
    render();
    gates.classList.remove('is-moving');
  });

  c.home = lastGate();
  measure();
  fit();
  new win.ResizeObserver(() => {
    measure();
    fit();
  }).observe(gates);
  win.addEventListener('resize', fit);
  return { render };
}
