import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeInput, linkQuery, readLink, LINK_KEYS } from '../../web/qimen/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const NO_TIME = '须给起局时刻 time（起局地钟表上的时间，YYYY-MM-DDTHH:mm）';
const SHI_MSG = 'shi 只认 谋事、求财、事业、考试、官司、婚恋、疾病、出行、寻物';

test('defaults: 480, 时家, 拆补, 转盘, no subject', () => {
  assert.deepEqual(normalizeInput({ time: '2026-10-29T15:20' }), {
    clock: { year: 2026, month: 10, day: 29, hour: 15, minute: 20 },
    tz: 480, jia: '时', ding: '拆补', pan: '转', shi: null,
  });
  assert.deepEqual(LINK_KEYS, ['time', 'tz', 'jia', 'ding', 'pan', 'shi']);
});

test('zones in minutes or written out; an empty subject counts as absent', () => {
  assert.equal(normalizeInput({ time: '2026-10-29T15:20', tz: 60 }).tz, 60);
  assert.equal(normalizeInput({ time: '2026-10-29T15:20', tz: '60' }).tz, 60);
  assert.equal(normalizeInput({ time: '2026-10-29T15:20', tz: '+01:00' }).tz, 60);
  assert.equal(normalizeInput({ time: '2026-10-29T15:20', shi: '' }).shi, null);
});

test('bad input is refused in order with the sentence to show', () => {
  const cases = [
    [{}, NO_TIME],
    [{ time: '', jia: '周' }, NO_TIME],
    [{ time: '2026-10-29 15:20:00' }, '时间须写作 YYYY-MM-DDTHH:mm，如 1990-05-12T08:30（出生地钟表上的时间）'],
    [{ time: '2026-10-29T15:20', tz: '+8', jia: '周' }, '时区须是相对 UTC 的分钟数（东为正，如北京 480），或写作 +08:00'],
    [{ time: '2026-10-29T15:20', jia: '周', pan: '旋' }, 'jia 只认 时、日、月、年'],
    [{ time: '2026-10-29T15:20', ding: '茅山' }, 'ding 只认 拆补、置闰'],
    [{ time: '2026-10-29T15:20', pan: '旋' }, 'pan 只认 转、飞'],
    [{ time: '2026-10-29T15:20', shi: '问天' }, SHI_MSG],
  ];
  for (const [raw, message] of cases) {
    assert.throws(() => normalizeInput(raw), (e) => e instanceof ToolInputError && e.message === message, JSON.stringify(raw));
  }
});

test('linkQuery writes the keys in order and reads back to the same input', () => {
  const inputs = [
    normalizeInput({ time: '2026-10-29T15:20', tz: 60, jia: '日', pan: '飞' }),
    normalizeInput({ time: '0999-01-31T23:05', tz: -210, ding: '置闰', shi: '寻物' }),
  ];
  assert.equal(
    decodeURIComponent(linkQuery(inputs[0])),
    'time=2026-10-29T15:20&tz=60&jia=日&ding=拆补&pan=飞',
  );
  for (const input of inputs) assert.deepEqual(readLink(`?${linkQuery(input)}`), input);
});

test('readLink: null without time or for a refused value; the last repeated key counts; a raw plus stays', () => {
  assert.equal(readLink(''), null);
  assert.equal(readLink('?jia=日'), null);
  assert.equal(readLink('?time=2026-10-29T15:20&pan=旋'), null);
  assert.equal(readLink('?time='), null);
  const link = readLink('?time=2026-10-29T15:20&tz=+01:00&jia=时&jia=月');
  assert.equal(link.tz, 60);
  assert.equal(link.jia, '月');
});
