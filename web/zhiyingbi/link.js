// The coin toss deep link (coin, sides): it replays throws, never throws again.
import { ToolInputError } from '../shared/chart-link.js';
import { COINS } from '../shared/coins.js';

export const MAX_THROWS = 64;

const MSG_COIN = '钱样只有：秦半两（banliang）、汉五铢（wuzhu）、开元通宝（kaiyuan）、宋元通宝（songyuan）、永乐通宝（yongle）';

export function coinFrom(value) {
  const raw = value === undefined || value === null ? '' : String(value).trim();
  if (raw === '') return 'kaiyuan';
  const t = raw.replace(/[钱錢]$/, '');
  // "钱" alone leaves nothing to match; an empty needle would match every name.
  if (t === '') throw new ToolInputError(MSG_COIN);
  const hit = COINS.find((c) => c.id === t || c.name === t || c.name.includes(t) || c.legend === t);
  if (!hit) throw new ToolInputError(MSG_COIN);
  return hit.id;
}

export function normalizeLink(raw = {}) {
  const coin = coinFrom(raw.coin);
  const parts = String(raw.sides ?? '').split('-');
  if (parts.length > MAX_THROWS || !parts.every((p) => /^[01]{1,3}$/.test(p))
    || parts.some((p) => p.length !== parts[0].length)) {
    throw new ToolInputError('sides 坏了');
  }
  return { coin, throws: parts.map((p) => [...p].map(Number)) };
}

export function linkQuery(input) {
  return new URLSearchParams([['coin', input.coin], ['sides', input.throws.map((t) => t.join('')).join('-')]]).toString();
}

export function readLink(search) {
  const q = new URLSearchParams(search ?? '');
  if (!q.has('sides')) return null;
  try {
    return normalizeLink({ coin: q.get('coin') ?? undefined, sides: q.get('sides') });
  } catch (e) {
    if (e instanceof ToolInputError) return null;
    throw e;
  }
}
