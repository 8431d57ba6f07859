// The coin types, the throw, its wording, the link and the log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { COINS, coinById, randomCoin } from '../../web/shared/coins.js';
import { flip, describe, tally, SIDES, MAX_COINS } from '../../web/zhiyingbi/zhiyingbi.js';
import { coinFrom, normalizeLink, linkQuery, readLink, MAX_THROWS } from '../../web/zhiyingbi/link.js';
import { coinHtml, logParts } from '../../web/zhiyingbi/view.js';
import { TOOLS } from '../../web/zhiyingbi/mcp.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const bytes = (list) => {
  let k = 0;
  const next = () => list[Math.min(k++, list.length - 1)];
  next.count = () => k;
  return next;
};
const MSG_COIN = '钱样只有：秦半两（banliang）、汉五铢（wuzhu）、开元通宝（kaiyuan）、宋元通宝（songyuan）、永乐通宝（yongle）';

test('five coin types in order, each with its pictures and a note; unknown ids fall back to 汉五铢', () => {
  assert.deepEqual(COINS.map((c) => c.id), ['banliang', 'wuzhu', 'kaiyuan', 'songyuan', 'yongle']);
  assert.deepEqual(COINS.map((c) => c.name), ['秦半两', '汉五铢', '开元通宝', '宋元通宝', '永乐通宝']);
  for (const c of COINS) {
    assert.equal(c.face, `shared/coins/${c.id}-face.webp`);
    assert.equal(c.back, `shared/coins/${c.id}-back.webp`);
    assert.ok(c.note.length > 20);
  }
  assert.equal(coinById('kaiyuan').name, '开元通宝');
  assert.equal(coinById('nope'), COINS[1]);
  assert.equal(coinById(undefined), COINS[1]);
});

test('randomCoin: rejection sampling over bytes below 255, at most 64 draws', () => {
  const next = bytes([255, 255, 7]);
  assert.equal(randomCoin(next), COINS[2]);
  assert.equal(next.count(), 3);
  const only255 = bytes([255]);
  assert.equal(randomCoin(only255), COINS[1]);
  assert.equal(only255.count(), 64);
  for (const bad of [256, -1, 1.5, '3']) assert.throws(() => randomCoin(() => bad), { message: '取钱随机数无效。' });
  const counts = [0, 0, 0, 0, 0];
  for (let b = 0; b < 255; b++) counts[COINS.indexOf(randomCoin(() => b))]++;
  assert.deepEqual(counts, [51, 51, 51, 51, 51]);
});

test('flip, describe and tally', () => {
  assert.deepEqual(SIDES, { ZI: 0, BEI: 1 });
  assert.equal(MAX_COINS, 3);
  assert.deepEqual(flip(6, 3), [0, 1, 1]);
  assert.deepEqual(flip(255), [1]);
  assert.deepEqual(flip(254), [0]);
  for (const bad of [256, -1, 0.5]) assert.throws(() => flip(bad), { message: '掷钱随机数无效。' });
  for (const bad of [0, 4, 1.5]) assert.throws(() => flip(1, bad), { message: '一掷一至3枚。' });
  const table = [[[], ''], [[0], '字'], [[1], '背'], [[0, 1, 1], '一字两背'], [[0, 0, 0], '三枚皆字'],
    [[1, 1], '两枚皆背'], [[0, 0, 1], '两字一背'], [[1, 0], '一字一背']];
  for (const [sides, text] of table) assert.equal(describe(sides), text);
  assert.deepEqual(tally([[0, 1, 1], [1], [0]]), { throws: 3, coins: 5, zi: 2, bei: 3 });
});

test('coinFrom: ids, names, legends, 钱 endings; the bare 钱 is refused', () => {
  for (const v of ['开元通宝', '開元通寶', '开元', 'kaiyuan', ' kaiyuan ', '开元钱']) assert.equal(coinFrom(v), 'kaiyuan', v);
  assert.equal(coinFrom('五铢钱'), 'wuzhu');
  assert.equal(coinFrom('半兩'), 'banliang');
  assert.equal(coinFrom(''), 'kaiyuan');
  assert.equal(coinFrom(undefined), 'kaiyuan');
  for (const bad of ['钱', '錢', ' 钱 ', '铜板', 'x']) {
    assert.throws(() => coinFrom(bad), (e) => e instanceof ToolInputError && e.message === MSG_COIN, bad);
  }
});

test('the link: replays, refuses bad sides, round-trips', () => {
  assert.deepEqual(readLink('?sides=1'), { coin: 'kaiyuan', throws: [[1]] });
  const input = normalizeLink({ coin: 'yongle', sides: '011-100-110' });
  assert.deepEqual(input.throws, [[0, 1, 1], [1, 0, 0], [1, 1, 0]]);
  assert.equal(linkQuery(input), 'coin=yongle&sides=011-100-110');
  assert.deepEqual(readLink(`?${linkQuery(input)}`), input);
  assert.equal(readLink('?sides=01-1'), null);
  assert.equal(readLink(`?sides=${Array(MAX_THROWS + 1).fill('1').join('-')}`), null);
  assert.equal(readLink(`?sides=${Array(MAX_THROWS).fill('1').join('-')}`).throws.length, 64);
  assert.equal(readLink('?sides=0110'), null);
  assert.equal(readLink('?sides=12'), null);
  assert.equal(readLink('?sides='), null);
  assert.equal(readLink('?coin=铜板&sides=1'), null);
  assert.equal(readLink('?coin=kaiyuan'), null);
});

test('coin and log markup', () => {
  const c = COINS[2];
  assert.equal(coinHtml(c, true), '<span class="coin is-back"><i><img src="shared/coins/kaiyuan-face.webp" alt=""><img src="shared/coins/kaiyuan-back.webp" alt=""></i></span>');
  assert.ok(!coinHtml(c, false).includes('is-back'));
  const history = Array.from({ length: 25 }, (_, i) => ({ coin: c, sides: [i % 2] }));
  const log = logParts(history, 20);
  assert.equal(log.throws, 25);
  const numbers = [...log.html.matchAll(/log__n">(\d+)</g)].map((m) => Number(m[1]));
  assert.equal(numbers.length, 20);
  assert.deepEqual([numbers[0], numbers[19]], [25, 6]);
  assert.equal(log.ratio, '字 52% · 背 48%');
  assert.deepEqual(logParts([], 20), { throws: 0, ratio: '', html: '' });
  // Rounded separately: a third each way need not add up to 100.
  assert.equal(logParts([{ coin: c, sides: [0, 1, 1] }], 20).ratio, '字 33% · 背 67%');
  assert.deepEqual(TOOLS, []);
});
