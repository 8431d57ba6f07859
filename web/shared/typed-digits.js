// Digit fields that show a value (the dial's cells, the tools' year, month and
// time fields, the Zi Wei birth fields). One rule for all of them: a key or a
// paste over the shown value, at a plain caret or over the whole text, becomes
// the field's whole new text; over part of the text, or once something was
// typed, it goes in where the caret or the selection is, as far as the field
// has room. A paste gives its first group of digits.
//
// The field carries no maxlength: an engine cuts a key or a paste to the room
// the limit leaves before the page hears of it (WebKitGTK then reports the
// key as no text at all), so the field's length lives in `data-digits` and the
// text an edit put in is read off the field itself, not off the event.

const INSERTS = new Set(['insertText', 'insertFromPaste', 'insertFromDrop', 'insertReplacementText']);

/** The first group of digits in `text`, or '' when it has none. */
const firstDigits = (text) => /\d+/.exec(text)?.[0] ?? '';

/**
 * What an edit put in, from the text and selection before it and the text
 * after it; null when the text after is not the one before with its selection
 * replaced (an edit elsewhere, as a drop can make).
 */
export function insertedBetween({ value, start, end }, after) {
  const head = value.slice(0, start);
  const tail = value.slice(end);
  if (after.length < head.length + tail.length || !after.startsWith(head) || !after.endsWith(tail)) return null;
  return after.slice(head.length, after.length - tail.length);
}

/**
 * The field's text and caret once `text` goes in over the selection
 * [start, end) of `value`: the whole text replaced where `shows` (nothing
 * typed since the field showed its value) and the caret is plain or the
 * selection whole, in place otherwise. Null when nothing would change (no
 * digit, or no room).
 */
export function typedOver({ value, start, end, text, shows, length }) {
  const digits = firstDigits(text);
  if (digits === '') return null;
  if (shows && (start === end || (start === 0 && end === value.length))) {
    const whole = digits.slice(0, length);
    return { value: whole, caret: whole.length };
  }
  const room = length - (value.length - (end - start));
  const put = digits.slice(0, Math.max(0, room));
  if (put === '' && start === end) return null;
  return { value: value.slice(0, start) + put + value.slice(end), caret: start + put.length };
}

/** The digits of `text`, cut to `length`: what is left of an edit the rule does not read. */
const cleanDigits = (text, length) => text.replace(/\D/g, '').slice(0, length);

/**
 * Keeps `input`, of `data-digits` digits, to the rule. `shows()` tells
 * whether nothing was typed since the field showed its value; `typedIn(full)`
 * is the field's own handling of an edit once the field holds its new text
 * (`full`: as many digits as it takes); `otherKey(text)` hears a typed
 * character that is no digit, the field's text kept as it was.
 */
export function keepDigits(input, { shows, typedIn, otherKey = () => {} }) {
  const length = Number(input.dataset.digits);
  // The text and selection the edit under way started from.
  let from = null;

  input.addEventListener('beforeinput', (e) => {
    from = INSERTS.has(e.inputType) && !e.isComposing
      ? { value: input.value, start: input.selectionStart, end: input.selectionEnd }
      : null;
  });

  input.addEventListener('input', (e) => {
    const was = from;
    from = null;
    const text = was && INSERTS.has(e.inputType) ? insertedBetween(was, input.value) : null;
    if (text === null) {
      // Deletions, an input method's text, an undo: the engine's edit, cleaned.
      const clean = cleanDigits(input.value, length);
      if (clean !== input.value) input.value = clean;
      typedIn(clean.length === length);
      return;
    }
    const next = typedOver({ ...was, text, shows: shows(), length });
    if (!next) {
      input.value = was.value;
      input.setSelectionRange(was.start, was.end);
      if (e.inputType === 'insertText' && firstDigits(text) === '') otherKey(text);
      return;
    }
    input.value = next.value;
    input.setSelectionRange(next.caret, next.caret);
    typedIn(next.value.length === length);
  });
}
