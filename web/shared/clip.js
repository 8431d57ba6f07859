// A text cut to at most `max` UTF-16 units, never keeping the first half of a
// surrogate pair: lengths count units, but a half character is no text.
export function clip(s, max) {
  if (s.length <= max) return s;
  const last = s.charCodeAt(max - 1);
  return s.slice(0, last >= 0xd800 && last <= 0xdbff ? max - 1 : max);
}
