// The flying-star link and tool input: sitting mountains from names, bearings
// and everyday words; the order of the checks and their sentences; links that
// read back to the same input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zuoFrom, normalizeInput, linkQuery, readLink } from '../../web/xuankong/link.js';
import { SHAN, shanIndex } from '../../web/xuankong/xuankong.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const at = (name) => shanIndex(name);
const refused = (fn, message) => assert.throws(fn, (e) => e instanceof ToolInputError && e.message === message);
const NOT_SHAN = (t) => `「${t}」不是二十四山：壬子癸丑艮寅甲卯乙辰巽巳丙午丁未坤申庚酉辛戌乾亥`;

test('a sitting mountain from a name, a bearing or everyday words', () => {
  const cases = [
    ['子', '子'], ['坐子', '子'], ['子山午向', '子'], [' 午 ', '午'], ['亥山巳向', '亥'],
    ['坐北朝南', '子'], ['坐北向南', '子'], ['北', '子'], ['北方', '子'], ['坐北', '子'],
    ['朝南', '子'], ['南向', '子'], ['向南', '子'], ['大门朝东', '酉'], ['大門朝東', '酉'],
    ['门向西北', '巽'], ['房子朝西南', '艮'], ['窗朝北', '午'], ['坐东北朝西南', '艮'], ['东北', '艮'],
    ['西南向', '艮'], ['坐西方', '酉'], ['宅向东', '酉'], ['面朝南', '子'],
    [0, '子'], ['0', '子'], [352.5, '子'], ['359.9', '子'], [337.5, '壬'], ['352.4', '壬'],
    [7.4, '子'], [7.5, '癸'], [180, '午'], ['90', '卯'], [45, '艮'], [315, '乾'],
  ];
  for (const [raw, name] of cases) assert.equal(SHAN[zuoFrom(raw)].name, name, String(raw));
});

test('every bearing falls in the mountain whose 15° it lies in', () => {
  for (let tenth = 0; tenth < 3600; tenth += 7) {
    const deg = tenth / 10;
    const s = SHAN[zuoFrom(deg)];
    const off = ((deg - s.deg + 540) % 360) - 180;
    assert.ok(off >= -7.5 && off < 7.5, `${deg}° → ${s.name} (${s.deg}°)`);
  }
});

test('refused sitting mountains and their sentences', () => {
  for (const v of [undefined, null, '', '   ']) refused(() => zuoFrom(v), '宅盘须给坐山 zuo：山名如「子」「子山午向」，或坐方罗盘度数 0–360');
  for (const v of [360, '360', '720.5']) refused(() => zuoFrom(v), '罗盘度数须在 0–360 之间');
  // Sitting north and facing east is no house; the words give nothing, and 北 is no mountain.
  for (const v of ['坐北朝东', '中', '-5', '东东', '门朝']) refused(() => zuoFrom(v), NOT_SHAN(v));
});

test('normalised input: mode, years, period and mountain', () => {
  const cases = [
    [{ year: 2026 }, { mode: 'shi', year: 2026 }],
    [{ mode: 'shi', year: ' 2026 ' }, { mode: 'shi', year: 2026 }],
    [{ zuo: '子', yun: 8 }, { mode: 'zhai', yun: 8, build: null, zuo: at('子'), year: null }],
    [{ mode: 'zhai', zuo: '午', yun: '9', year: '2026' }, { mode: 'zhai', yun: 9, build: null, zuo: at('午'), year: 2026 }],
    [{ zuo: '坐北朝南', build: 2010 }, { mode: 'zhai', yun: 8, build: 2010, zuo: at('子'), year: null }],
    [{ zuo: 180, build: '2024', yun: 9 }, { mode: 'zhai', yun: 9, build: 2024, zuo: at('午'), year: null }],
    [{ zuo: '子', build: 2010, yun: '8' }, { mode: 'zhai', yun: 8, build: 2010, zuo: at('子'), year: null }],
    [{ mode: null, zuo: '艮', yun: 1, build: '', year: null }, { mode: 'zhai', yun: 1, build: null, zuo: at('艮'), year: null }],
  ];
  for (const [raw, want] of cases) assert.deepEqual(normalizeInput(raw), want, JSON.stringify(raw));
});

test('refused input, each with its sentence, checked in order', () => {
  const cases = [
    [{ mode: 'house', zuo: '子', yun: 8 }, 'mode 只认 zhai（宅盘）或 shi（流年时盘）'],
    [{ mode: '', year: 2026 }, 'mode 只认 zhai（宅盘）或 shi（流年时盘）'],
    [{ mode: 'shi' }, '时盘须给 year：看哪一年的流年九星'],
    [{}, '时盘须给 year：看哪一年的流年九星'],
    [{ year: 0 }, 'year 须是 1–3000 的公历年'],
    [{ year: '2026.5' }, 'year 须是 1–3000 的公历年'],
    [{ year: 2026.5 }, 'year 须是 1–3000 的公历年'],
    [{ zuo: '子', yun: 8, year: 3001 }, 'year 须是 1–3000 的公历年'],
    [{ zuo: '子', build: 'x' }, 'build 须是 1–3000 的公历年'],
    [{ zuo: '子', build: 0, yun: 8 }, 'build 须是 1–3000 的公历年'],
    [{ zuo: '子', yun: 10 }, 'yun 须是 1–9'],
    [{ zuo: '子', yun: '8.5' }, 'yun 须是 1–9'],
    [{ zuo: '子' }, '宅盘须给宅运 yun（1–9）或建成之年 build'],
    [{ zuo: '子', build: 2010, yun: 9 }, '2010 年建成属八运，与所给 yun=9 不合'],
    [{ zuo: '子', build: 2010, yun: ' 09x' }, '2010 年建成属八运，与所给 yun= 09x 不合'],
    [{ mode: 'zhai', yun: 8 }, '宅盘须给坐山 zuo：山名如「子」「子山午向」，或坐方罗盘度数 0–360'],
    [{ zuo: '坐北朝东', yun: 8 }, NOT_SHAN('坐北朝东')],
  ];
  for (const [raw, message] of cases) refused(() => normalizeInput(raw), message);
});

test('the link writes the normalised period and the mountain name and reads back', () => {
  const inputs = [
    normalizeInput({ zuo: '子', build: 2010 }),
    normalizeInput({ zuo: '大门朝东', yun: 3, year: 1999 }),
    normalizeInput({ mode: 'shi', year: 2026 }),
    ...SHAN.map((s) => normalizeInput({ zuo: s.deg, yun: (s.i % 9) + 1 })),
  ];
  for (const input of inputs) assert.deepEqual(readLink(`?${linkQuery(input)}`), input, linkQuery(input));
  assert.equal(linkQuery(inputs[0]), 'mode=zhai&yun=8&build=2010&zuo=%E5%AD%90');
  assert.equal(linkQuery(inputs[2]), 'mode=shi&year=2026');
});

test('a link without mode or with bad input is no link', () => {
  assert.equal(readLink('?zuo=子&yun=8'), null);
  assert.equal(readLink(''), null);
  assert.equal(readLink(undefined), null);
  assert.equal(readLink('?mode=zhai&yun=12&zuo=子'), null);
  assert.equal(readLink('?mode=shi'), null);
  assert.deepEqual(readLink('?mode=zhai&yun=9&zuo=%E5%8D%88'), { mode: 'zhai', yun: 9, build: null, zuo: at('午'), year: null });
  assert.deepEqual(readLink('mode=zhai&yun=9&zuo=坐北朝南&year=2020&year=2026'), { mode: 'zhai', yun: 9, build: null, zuo: at('子'), year: 2026 });
});
