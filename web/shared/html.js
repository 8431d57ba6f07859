// Text set into markup built as strings: everything stored, linked or typed
// passes through here first.

/** The text with &, <, > and " written as entities. */
export const esc = (v) =>
  String(v ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
