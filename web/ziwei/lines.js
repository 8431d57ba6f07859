// The 三方四正 lines over the board, measured from the drawn palaces (row
// heights follow the stars and the fonts, so nothing is assumed).

const NS = 'http://www.w3.org/2000/svg';
const INSET = 9;

/** Anchor of a palace box on its side facing the centre box, moved INSET towards the centre's middle. */
export function anchorOf(box, centre) {
  const tol = 1;
  const x = box.right <= centre.left + tol ? box.right : box.left >= centre.right - tol ? box.left : (box.left + box.right) / 2;
  const y = box.bottom <= centre.top + tol ? box.bottom : box.top >= centre.bottom - tol ? box.top : (box.top + box.bottom) / 2;
  const cx = (centre.left + centre.right) / 2;
  const cy = (centre.top + centre.bottom) / 2;
  const len = Math.hypot(cx - x, cy - y) || 1;
  return { x: x + ((cx - x) / len) * INSET, y: y + ((cy - y) / len) * INSET };
}

export function drawLines(board, { related, showRelated }) {
  const svg = board.querySelector('.chart-lines');
  if (!svg) return;
  svg.replaceChildren();
  if (!showRelated || !related) return;
  const frame = board.getBoundingClientRect();
  if (!frame.width || !frame.height) return;
  svg.setAttribute('width', String(frame.width));
  svg.setAttribute('height', String(frame.height));
  svg.setAttribute('viewBox', `0 0 ${frame.width} ${frame.height}`);
  const local = (r) => ({ left: r.left - frame.left, right: r.right - frame.left, top: r.top - frame.top, bottom: r.bottom - frame.top });
  const centreEl = board.querySelector('.chart-center');
  if (!centreEl) return;
  const centre = local(centreEl.getBoundingClientRect());
  const points = related.map((pos) => {
    const el = board.querySelector(`.palace[data-palace="${pos}"]`);
    return anchorOf(local(el.getBoundingClientRect()), centre);
  });
  const doc = board.ownerDocument;
  const make = (tag, attrs) => {
    const el = doc.createElementNS(NS, tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
    return el;
  };
  const f = (n) => n.toFixed(1);
  const g = make('g', { class: 'related-lines' });
  g.append(
    make('polygon', { class: 'related-triangle', points: points.slice(0, 3).map((p) => `${f(p.x)},${f(p.y)}`).join(' ') }),
    make('line', { class: 'opposition-line', x1: f(points[0].x), y1: f(points[0].y), x2: f(points[3].x), y2: f(points[3].y) }),
    ...points.map((p) => make('circle', { class: 'relation-point', cx: f(p.x), cy: f(p.y), r: 2.7 })),
  );
  svg.append(g);
}
