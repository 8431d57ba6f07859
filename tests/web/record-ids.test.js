// Every tool's saved record takes only an id the sync can carry (1 to ID_MAX
// UTF-16 code units), so that no record is listed that would never leave the device.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ID_MAX } from '../../web/shared/sync.js';
import * as bazi from '../../web/bazi/records.js';
import * as ziwei from '../../web/ziwei/records.js';
import * as liuyao from '../../web/liuyao/records.js';
import * as liuren from '../../web/liuren/records.js';
import * as meihua from '../../web/meihua/records.js';

const TOOLS = [
  ['bazi', bazi.normalizeRecord, { name: '甲', sex: 1, type: 'birth', year: 1990, month: 5, day: 12, hour: 8, minute: 30, tz: 480 }],
  ['ziwei', ziwei.normalizeRecord, {
    name: '张三', year: 1990, month: 5, day: 12, hour: 8, minute: 30, gender: '男', leapRule: 'split', ziRule: 'next',
  }],
  ['liuyao', liuyao.normalize, { time: '2026-10-29T15:20', values: [7, 8, 9, 6, 6, 7], question: '', note: '', use: '', method: '铜钱摇卦' }],
  ['liuren', liuren.normalizeRecord, {
    clock: [2026, 10, 29, 15, 20], tzMin: 480, opts: { month: null, hour: null, gui: 'auto', shehai: 'depth' }, question: '', note: '',
  }],
  ['meihua', meihua.normalizeRecord, {
    name: '', event: '', time: [2026, 3, 5, 9, 5], mode: 'xiang', chart: { upper: 'qian', lower: 'xun', clock: [2026, 2, 5, 9, 5, 0, 0] },
  }],
];

// The longest id counted in code units: a character outside the BMP counts two.
const longest = '\u{1D11E}'.repeat(ID_MAX / 2);

test('each tool takes an id of 1 to ID_MAX code units and refuses a longer or empty one', () => {
  for (const [tool, normalize, fields] of TOOLS) {
    assert.ok(normalize({ id: 'a', ...fields }), tool);
    assert.equal(normalize({ id: longest, ...fields })?.id, longest, tool);
    for (const id of [`${longest}x`, '', 7]) assert.equal(normalize({ id, ...fields }), null, `${tool} ${String(id).length}`);
  }
});

test('a Da Liu Ren or plum-blossom store holding an id too long to sync does not read, and stays as it was', () => {
  const stores = [
    [liuren, TOOLS[3][2], '已存课式格式不符，请保留原数据后检查。'],
    [meihua, TOOLS[4][2], '已存卦例格式不符，请保留原数据后检查。'],
  ];
  for (const [mod, fields, message] of stores) {
    const text = JSON.stringify([{ id: 'a', ...fields }, { id: 'x'.repeat(ID_MAX + 1), ...fields }]);
    const storage = { getItem: (k) => (k === mod.KEY ? text : null), setItem: () => assert.fail('written') };
    assert.throws(() => mod.readRecords(storage), { message });
    assert.throws(() => mod.writeRecords(storage, [{ id: 'x'.repeat(ID_MAX + 1), ...fields }]));
  }
});
