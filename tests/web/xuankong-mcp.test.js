// The flying-star AI tool: declaration, the filling of the year, both chart
// kinds' results, the embedded board and the link back to the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOOLS, chartOf, viewOf } from '../../web/xuankong/mcp.js';
import { normalizeInput, readLink } from '../../web/xuankong/link.js';
import { ToolInputError, fillNow } from '../../web/shared/chart-link.js';

const [tool] = TOOLS;

test('one declaration with its schema', () => {
  assert.equal(TOOLS.length, 1);
  assert.equal(tool.name, 'xuankong_feixing');
  assert.equal(tool.title, '玄空飞星排盘');
  assert.ok(tool.description.startsWith('玄空飞星（风水飞星盘、沈氏玄空、九宫飞星、Flying Stars Feng Shui / Xuan Kong）。用于'));
  assert.ok(tool.description.endsWith('宅盘未给 year 不叠流年。'));
  const s = tool.inputSchema;
  assert.equal(s.type, 'object');
  assert.equal(s.additionalProperties, false);
  assert.equal(s.required, undefined);
  assert.deepEqual(Object.keys(s.properties), ['mode', 'zuo', 'yun', 'build', 'year', 'tz', 'lang']);
  assert.deepEqual(s.properties.yun, { type: 'integer', minimum: 1, maximum: 9, description: '宅运 1–9' });
  assert.deepEqual(s.properties.lang.enum, ['hans', 'hant']);
  assert.deepEqual(s.properties.zuo.type, ['string', 'number']);
  assert.deepEqual(JSON.parse(JSON.stringify(s)), s);
});

test('an empty year means the present one only for a time chart', () => {
  const { now } = tool;
  assert.deepEqual([now.key, now.kind], ['year', 'year']);
  // 2026-02-03 23:00 in Beijing is before 立春 2026.
  const ms = Date.parse('2026-02-03T23:00:00+08:00');
  assert.equal(fillNow(now, {}, ms).args.year, 2025);
  assert.equal(fillNow(now, { mode: 'shi', tz: '+00:00' }, Date.parse('2026-02-05T00:00:00Z')).args.year, 2026);
  for (const args of [{ zuo: '子', yun: 8 }, { mode: 'zhai', yun: 8 }, { zuo: '子', yun: 8, mode: null }]) {
    assert.deepEqual(fillNow(now, args, ms), { args, note: null }, JSON.stringify(args));
  }
});

test('a time chart: the annual stars by palace and their tones', () => {
  const r = tool.run({ mode: 'shi', year: 2026, tz: 480, lang: 'hans' });
  assert.deepEqual(Object.keys(r.data), ['year', 'yun', 'ruZhong', 'gongs']);
  assert.equal(r.data.yun, '下元九运');
  assert.equal(r.data.ruZhong, '一白入中');
  assert.deepEqual(r.data.gongs[1], {
    gong: '离（南）', nian: '五黄', ji: '大凶', state: '煞', key: '五黄煞',
    say: '九星最凶，主灾病、意外、破财。', yi: '最忌动土装修、钉钉敲打；旧说以铜铃、铜器泄之。',
  });
  const lines = r.summary.split('\n');
  assert.equal(lines.length, 10);
  assert.equal(lines[0], '2026 年（立春换年）：下元九运，一白入中');
  assert.equal(lines[5], '中（中）：一白，吉，桃花 · 人缘 —— 主人缘、姻缘、升迁与智慧，利谈婚论嫁、求职谋事。');
  assert.deepEqual(r.link, { art: 'xuankong', query: 'mode=shi&year=2026' });
  assert.match(r.html, /^<section class="pan"><div class="pan__grid is-shi">.*<p class="pan__legend">上南下北 · 中为流年、左上运星 · <em>朱<\/em>书者为当运旺星<\/p><\/section>$/s);
});

test('a house chart with and without a year', () => {
  const r = tool.run({ zuo: '坐北朝南', build: 2010, year: 2026 });
  assert.equal(r.data.zhai, '子山午向（坐坎天元，0°）');
  assert.equal(r.data.yun, '下元八运（2004–2023）');
  assert.equal(r.data.build, 2010);
  assert.equal(r.data.shanIn, '山星四入中顺飞');
  assert.equal(r.data.xiangIn, '向星三入中逆飞');
  assert.equal(r.data.ju, '双星到向：山向两旺星同到向首 —— 旺财；丁星须向前见山方能收，否则人丁不旺。');
  assert.deepEqual(r.data.ge, []);
  assert.deepEqual(r.data.gongs[1], {
    gong: '离（南）', yun: '三', shan: '八白左辅（土，旺）', xiang: '八白左辅（土，旺）', nian: '五黄（大凶，五黄煞）',
  });
  assert.equal(r.data.year, 2026);
  assert.equal(r.data.yearStar, '一白入中');
  const lines = r.summary.split('\n');
  assert.equal(lines[0], '子山午向（坐坎天元，0°），下元八运（2004–2023）；山星四入中顺飞，向星三入中逆飞');
  assert.equal(lines[2], '巽（东南）：运七　山三碧禄存（木，死）　向四绿文曲（木，死）　流年九紫（大吉，喜庆）');
  assert.deepEqual(lines.slice(-2), ['2026 年一白入中', '沈氏玄空下卦；替卦未收，兼线过三度者只作参看']);
  assert.deepEqual(readLink(`?${r.link.query}`), normalizeInput({ zuo: '子', build: 2010, year: 2026 }));

  // Without a year: no annual layer anywhere, and the embedded board hides it.
  const bare = tool.run({ zuo: '丑', yun: 8 });
  assert.deepEqual(bare.data.ge, ['向星反吟：五黄入中逆飞，九宫向星各落对宫。', '运山合十：九宫运星与山星俱合十，主旺丁。']);
  assert.equal(bare.data.year, undefined);
  assert.ok(bare.data.gongs.every((g) => !('nian' in g)));
  assert.doesNotMatch(bare.summary, /流年|入中$/m);
  assert.equal(bare.summary.split('\n')[1], '旺山旺向：山星旺星到坐，向星旺星到向 —— 丁财两旺之局，当运最吉。');
  assert.match(bare.html, /<div class="pan__grid is-zhai off-nian">/);
  assert.equal(chartOf(normalizeInput({ zuo: '丑', yun: 8 })).nian, null);
  // Without a build the span is the one round the given year, else round 2024.
  assert.equal(tool.run({ zuo: '子', yun: 2, year: 2100 }).data.yun, '上元二运（2064–2083）');
  assert.equal(tool.run({ zuo: '子', yun: 2 }).data.yun, '上元二运（1884–1903）');
});

test('bad arguments come back as the link reader\'s sentences', () => {
  assert.throws(() => tool.run({ zuo: '子', build: 2010, yun: 9 }), (e) => e instanceof ToolInputError && e.message === '2010 年建成属八运，与所给 yun=9 不合');
  assert.throws(() => tool.run({ mode: 'shi' }), ToolInputError);
  // No arguments at all is refused the same way, never as a fault of the tool.
  for (const args of [null, undefined]) assert.throws(() => tool.run(args), ToolInputError, String(args));
});

test('the embedded board takes the present year when none is given', () => {
  const input = normalizeInput({ zuo: '子', yun: 8 });
  const jan = Date.parse('2026-01-20T12:00:00+08:00');
  const html = viewOf(input, jan);
  // 2025 (before 立春) has 二黑 in the centre; the annual layer is there but hidden.
  assert.match(html, /<div class="gong gong--mid"[^>]*>.*?<span class="gong__nian" aria-hidden="true">二<\/span>/);
  assert.match(html, /off-nian/);
  assert.match(viewOf(normalizeInput({ zuo: '子', yun: 8, year: 2026 })), /<div class="pan__grid is-zhai">/);
});
