// The portal's state: one plain object holding the carousel's numbers. Lengths
// in CSS pixels, times from the page's high-resolution clock in milliseconds.
// Nothing here touches the page.

export const CARDS = 10;

/**
 * A fresh state. `carousel`: `step` the distance between two cards' left
 * edges, `centerOffset` the offset that centres card 0, `cycle` one full
 * turn; `x`, `target` and `velocity` the track's offset, goal and speed;
 * `mode` 'settle', 'wheel' or 'drag'; the running wheel gesture (`wheelTime`,
 * `wheelBase`, `wheelAmount`, `wheelAxis`, `wheelRan`); `pointer` the drag in
 * progress or null; `suppressClickUntil`; `home` the card to centre on arrival.
 */
export function createState() {
  return {
    carousel: {
      step: 0,
      centerOffset: 0,
      cycle: 0,
      x: 0,
      target: 0,
      velocity: 0,
      mode: 'settle',
      wheelTime: -Infinity,
      wheelBase: 0,
      wheelAmount: 0,
      wheelAxis: 'x',
      wheelRan: false,
      pointer: null,
      suppressClickUntil: 0,
      home: 0,
    },
  };
}
