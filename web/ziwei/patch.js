// Brings a drawn element up to new markup in place when only attributes and
// texts differ: `before` and `after` are parsed, never shown, copies of the
// old and the new markup. Writing only what changed keeps the element, its
// focus and what the script painter made of the texts it leaves alone; a new
// element would cost its whole layout again.

const alike = (a, b) => a.nodeType === b.nodeType && a.nodeName === b.nodeName && a.childNodes.length === b.childNodes.length;

// Whether the three trees have one shape: node types, names and child counts all the way down.
function sameShape(a, b, c) {
  if (!alike(a, b) || !alike(a, c)) return false;
  for (let i = 0; i < a.childNodes.length; i++) if (!sameShape(a.childNodes[i], b.childNodes[i], c.childNodes[i])) return false;
  return true;
}

function write(live, before, after) {
  if (after.nodeType === 3) {
    if (before.data !== after.data) live.data = after.data;
    return;
  }
  if (after.nodeType !== 1) return;
  for (const { name, value } of after.attributes) {
    if (before.getAttribute(name) !== value) live.setAttribute(name, value);
  }
  for (const { name } of before.attributes) {
    if (!after.hasAttribute(name)) live.removeAttribute(name);
  }
  for (let i = 0; i < after.childNodes.length; i++) write(live.childNodes[i], before.childNodes[i], after.childNodes[i]);
}

/** Writes into `live` what differs from `before` to `after`; false, with nothing written, when their shapes differ. */
export function patchInPlace(live, before, after) {
  if (!sameShape(live, before, after)) return false;
  write(live, before, after);
  return true;
}
