// A saved record's name where a page shows it. The user's own words stay as
// typed (the script painter leaves them alone); the stand-in for a record
// without a name is the page's text and is painted like the rest of it.

export const NO_NAME = '无名氏';

/** Shows `name` in `el`, or 无名氏 when it is empty. */
export function showRecordName(el, name) {
  // The mark goes first: the painter reads it when the new text arrives.
  if (name) el.setAttribute('translate', 'no');
  else el.removeAttribute('translate');
  el.textContent = name || NO_NAME;
}
