// The almanac's ring ornament: three circles, the twelve branches, the
// twenty-four terms turned so that 冬至 stands at the top by 子, and the four
// moon phases. Pure: returns the SVG's inner markup for a 400 × 400 box.

import { ZHI } from '../shared/ganzhi.js';
import { TERMS } from '../shared/solar.js';

const C = 200;
const PHASES = ['朔', '上弦', '望', '下弦'];

/** Position of angle `a` (radians, 0 at three o'clock, clockwise) at radius r. */
export function ringPoint(r, a) {
  return [C + r * Math.cos(a), C + r * Math.sin(a)];
}

export const branchAngle = (i) => (i / 12) * 2 * Math.PI - Math.PI / 2;
export const termAngle = (i) => ((i + 3) / 24) * 2 * Math.PI - Math.PI / 2;

const f = (v) => Number(v.toFixed(2));

function text(r, a, size, label, rotate = null) {
  const [x, y] = ringPoint(r, a).map(f);
  const turn = rotate === null ? '' : ` transform="rotate(${rotate} ${x} ${y})"`;
  return `<text x="${x}" y="${y}" font-size="${size}" text-anchor="middle" dominant-baseline="central" fill="currentColor"${turn}>${label}</text>`;
}

export function ringMarkup() {
  let out = '';
  for (const r of [182, 146, 100]) {
    out += `<circle cx="${C}" cy="${C}" r="${r}" fill="none" stroke="currentColor" stroke-width="1"/>`;
  }
  ZHI.forEach((z, i) => { out += text(123, branchAngle(i), 18, z); });
  TERMS.forEach((t, i) => { out += text(164, termAngle(i), 11, t, (i + 3) * 15); });
  PHASES.forEach((p, i) => { out += text(62, (i / 4) * 2 * Math.PI - Math.PI / 2, 14, p); });
  return out;
}
