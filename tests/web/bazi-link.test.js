import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeInput, linkQuery, readLink } from '../../web/bazi/link.js';
import { ToolInputError } from '../../web/shared/chart-link.js';

const NEITHER = '须给出生时间 time（YYYY-MM-DDTHH:mm），或径给八字 pillars';
const YEAR_MSG = '流年 year 须是 1–3000 的整数公历年（立春换年）';

test('a birth wins over pillars; the offset defaults to 480', () => {
  const input = normalizeInput({ time: '1990-05-12T08:30', pillars: '甲子乙丑丙寅丁卯', sex: '乾' });
  assert.deepEqual(input, {
    type: 'birth',
    clock: { year: 1990, month: 5, day: 12, hour: 8, minute: 30 },
    tz: 480,
    sex: 1,
  });
});

test('pillars input with a flow year; sex left out is null', () => {
  assert.deepEqual(normalizeInput({ pillars: '庚午 辛巳 庚辰 庚辰', year: '2026' }), {
    type: 'pillars',
    pillars: ['庚午', '辛巳', '庚辰', '庚辰'],
    sex: null,
    year: 2026,
  });
});

test('bad input throws ToolInputError with the sentence to show', () => {
  const cases = [
    [{}, NEITHER],
    [{ time: '', pillars: null }, NEITHER],
    [{ time: '1990-05-12T08:30', year: '02026' }, YEAR_MSG],
    [{ time: '1990-05-12T08:30', year: '20.5' }, YEAR_MSG],
    [{ time: '1990-05-12T08:30', year: 20.5 }, YEAR_MSG],
    [{ time: '1990-05-12T08:30', year: '0' }, YEAR_MSG],
    [{ time: '1990-05-12T08:30', year: '3001' }, YEAR_MSG],
    [{ time: '1990-05-12T08:30', sex: 'x' }, '性别只认 m（男）或 f（女）'],
    [{ time: '1990-5-12T08:30' }, '时间须写作 YYYY-MM-DDTHH:mm，如 1990-05-12T08:30（出生地钟表上的时间）'],
    [{ time: '1990-05-12T08:30', tz: '+8' }, '时区须是相对 UTC 的分钟数（东为正，如北京 480），或写作 +08:00'],
    [{ pillars: '庚午己巳庚辰庚辰' }, '庚年巳月，月柱当为辛巳，不是己巳。'],
  ];
  for (const [raw, message] of cases) {
    let err;
    try {
      normalizeInput(raw);
    } catch (e) {
      err = e;
    }
    assert.ok(err instanceof ToolInputError, JSON.stringify(raw));
    assert.equal(err.message, message, JSON.stringify(raw));
  }
});

test('a pillars error carries the pillar parser text', () => {
  assert.throws(() => normalizeInput({ pillars: '庚午辛巳庚辰' }), { name: 'ToolInputError', message: /须八字/ });
});

test('linkQuery writes keys in order and reads back to the same input', () => {
  const inputs = [
    { type: 'birth', clock: { year: 1990, month: 5, day: 12, hour: 8, minute: 30 }, tz: 480, sex: 1 },
    { type: 'birth', clock: { year: 45, month: 1, day: 2, hour: 23, minute: 5 }, tz: -210, sex: 0, year: 50 },
    { type: 'pillars', pillars: ['庚午', '辛巳', '庚辰', '庚辰'], sex: null, year: 2026 },
  ];
  assert.equal(linkQuery(inputs[0]), 'time=1990-05-12T08%3A30&tz=480&sex=m');
  assert.equal(linkQuery({ ...inputs[0], sex: null }), 'time=1990-05-12T08%3A30&tz=480');
  assert.equal(linkQuery(inputs[1]), 'time=0045-01-02T23%3A05&tz=-210&sex=f&year=50');
  assert.match(linkQuery(inputs[2]), /^pillars=%E5%BA%9A.*&year=2026$/);
  for (const input of inputs) assert.deepEqual(readLink('?' + linkQuery(input)), input);
});

test('readLink: no key, a bad link and unencoded forms', () => {
  assert.equal(readLink(''), null);
  assert.equal(readLink('?sex=m&year=2020'), null);
  assert.equal(readLink('?time=1990-05-12&sex=m'), null);
  assert.equal(readLink('?time=1990-05-12T08:30&sex=q'), null);
  assert.deepEqual(readLink('time=1990-05-12T08:30&tz=+08:00&sex=m')?.tz, 480);
  assert.deepEqual(readLink('?time=1990-05-12T08:30&tz=UTC+5:45')?.tz, 345);
  assert.deepEqual(readLink('?pillars=庚午辛巳庚辰庚辰&sex=女')?.pillars, ['庚午', '辛巳', '庚辰', '庚辰']);
  // A repeated key counts once, with its last value.
  assert.equal(readLink('?time=1990-05-12T08:30&sex=m&sex=f').sex, 0);
  // A space written as "+" in the time is the form encoding.
  assert.deepEqual(readLink('?time=1990-05-12+08:30').clock.hour, 8);
  assert.equal(readLink('?__proto__=x&pillars=庚午辛巳庚辰庚辰').type, 'pillars');
});
