// Digit fields that show a value (the dial's cells, the tools' year, month and
// time fields): the first text typed or pasted over the shown value becomes
// the field's whole new text, wherever a click left the caret. Text merged
// into the old digits, or a selection left over them, would turn the keys
// that follow into another number than the one typed.

/** What a key or a paste puts into a field, or null for any other edit. */
export function insertedText(e) {
  if (e.inputType === 'insertText') return e.data;
  if (e.inputType === 'insertFromPaste') return e.data ?? e.dataTransfer?.getData('text/plain') ?? null;
  return null;
}

/** The digits of `text`, cut to what the field holds. */
export const digitsFor = (input, text) => text.replace(/\D/g, '').slice(0, input.maxLength);

/**
 * Makes `text` the field's whole text with the caret after it. Writing a field
 * the text it already holds moves neither caret nor selection, so the caret is
 * placed apart.
 */
export function replaceText(input, text) {
  if (input.value !== text) input.value = text;
  input.setSelectionRange(text.length, text.length);
}

/**
 * While `shows()` holds (nothing typed since the field showed its value), a
 * text typed or pasted replaces the field's text with its digits and is
 * handed to `typedIn`, the field's own handling of an input.
 */
export function replaceShownValue(input, shows, typedIn) {
  input.addEventListener('beforeinput', (e) => {
    const text = insertedText(e);
    if (text === null || !shows()) return;
    e.preventDefault();
    replaceText(input, digitsFor(input, text));
    typedIn();
  });
}
