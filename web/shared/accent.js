// Accent rules shared by the account client and the service. shared/theme.js
// repeats the ids and keys because a classic script cannot import; a test keeps
// the two in step.

export const ACCENTS = ['huo', 'jin', 'tu', 'mu', 'shui'];
export const DEFAULT_ACCENT = 'huo';
export const LOCAL_KEY = 'shared.accent.v1';
export const ACCOUNT_KEY = 'account.accent';

export function validAccent(value) {
  return typeof value === 'string' && ACCENTS.includes(value);
}

// The device's own choice wins over the account's copy.
export function effectiveAccent(local, account) {
  if (validAccent(local)) return local;
  if (validAccent(account)) return account;
  return DEFAULT_ACCENT;
}

// Once the account's data has arrived: what the account copy must hold (null =
// remove it) and what to store on the account (null = nothing). An account
// without an accent adopts the device's choice.
export function reconcile({ signedIn, server, local } = {}) {
  if (!signedIn) return { cache: null, push: null };
  if (validAccent(server)) return { cache: server, push: null };
  if (validAccent(local)) return { cache: local, push: local };
  return { cache: null, push: null };
}
