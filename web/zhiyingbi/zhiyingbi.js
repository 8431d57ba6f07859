// The coin toss: sides from a random byte, the result in words, the tally.
export { COINS, coinById } from '../shared/coins.js';

export const SIDES = Object.freeze({ ZI: 0, BEI: 1 });
export const MAX_COINS = 3;

const COUNT = ['零', '一', '两', '三'];

export function flip(byte, count = 1) {
  if (!Number.isInteger(byte) || byte < 0 || byte > 255) throw new Error('掷钱随机数无效。');
  if (!Number.isInteger(count) || count < 1 || count > MAX_COINS) throw new Error('一掷一至3枚。');
  return Array.from({ length: count }, (_, i) => (byte >> i) & 1);
}

export function describe(sides) {
  if (!sides || sides.length === 0) return '';
  if (sides.length === 1) return sides[0] ? '背' : '字';
  const bei = sides.filter((s) => s === 1).length;
  const zi = sides.length - bei;
  if (bei === 0) return `${COUNT[zi]}枚皆字`;
  if (zi === 0) return `${COUNT[bei]}枚皆背`;
  return `${COUNT[zi]}字${COUNT[bei]}背`;
}

export function tally(history) {
  let coins = 0;
  let bei = 0;
  for (const sides of history) {
    coins += sides.length;
    bei += sides.filter((s) => s === 1).length;
  }
  return { throws: history.length, coins, zi: coins - bei, bei };
}
