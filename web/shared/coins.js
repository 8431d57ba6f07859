// The five antique coin types that the coin toss and the six-line cast show.
// Only the pictures differ; the counting never does.

const MSG_BYTE = '取钱随机数无效。';

const coin = (id, name, legend, era, note) => Object.freeze({
  id, name, legend, era, note,
  face: `shared/coins/${id}-face.webp`,
  back: `shared/coins/${id}-back.webp`,
});

export const COINS = Object.freeze([
  coin('banliang', '秦半两', '半兩', '秦 · 前 221 年统一币制',
    '秦并天下，以圆形方孔的半两钱通行全国。钱文「半两」即其重，无内外郭，背平素。'),
  coin('wuzhu', '汉五铢', '五銖', '汉 · 前 118 年始铸',
    '汉武帝元狩五年始铸，以五铢为重。此后七百余年间历朝屡铸，是行用最久的钱式之一。'),
  coin('kaiyuan', '开元通宝', '開元通寶', '唐 · 621 年始铸',
    '唐高祖武德四年铸，钱文相传出自欧阳询。此后历代铜钱多称「通宝」「元宝」，不再以重量为名。'),
  coin('songyuan', '宋元通宝', '宋元通寶', '宋 · 960 年始铸',
    '宋太祖建隆元年始铸，不以年号而以国号为名。钱文仿开元通宝旧制，书体端庄。'),
  coin('yongle', '永乐通宝', '永樂通寶', '明 · 1408 年始铸',
    '明成祖永乐六年始铸，多用于郑和船队的海外贸易，至今在东亚与东南亚各地常有出土。'),
]);

const FALLBACK = COINS[1];

export function coinById(id) {
  return COINS.find((c) => c.id === id) ?? FALLBACK;
}

// 255 = 5 × 51: a byte below 255 picks a type with equal chance; 255 is
// drawn again, at most 64 times.
export function randomCoin(nextByte) {
  for (let draw = 0; draw < 64; draw++) {
    const b = nextByte();
    if (!Number.isInteger(b) || b < 0 || b > 255) throw new Error(MSG_BYTE);
    if (b < 255) return COINS[b % 5];
  }
  return FALLBACK;
}
