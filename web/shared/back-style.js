// Back-link style rules: the style lives only on the account; signed out it is
// the arrow. shared/theme.js repeats the ids and the key.

export const BACK_STYLES = ['arrow', 'seal'];
export const DEFAULT_BACK = 'arrow';
export const ACCOUNT_KEY = 'account.back';
// A narrow window with a mouse is still a computer.
export const PHONE_MEDIA = '(max-width: 768px) and (pointer: coarse)';

export function validBack(value) {
  return typeof value === 'string' && BACK_STYLES.includes(value);
}

export function effectiveBack(account) {
  return validBack(account) ? account : DEFAULT_BACK;
}

// Whether the first click on the back arrow or the home seal should ask which
// style to keep.
export function backAskDue({ signedIn, known, server, phone = false } = {}) {
  return Boolean(signedIn) && Boolean(known) && !phone && !validBack(server);
}
