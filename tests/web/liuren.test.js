import test from 'node:test';
import assert from 'node:assert/strict';
import { buildChart, GENERALS, JI, JIANG, GENERAL_SAY } from '../../web/liuren/liuren.js';

const ZHI = '子丑寅卯辰巳午未申酉戌亥';
const GAN = '甲乙丙丁戊己庚辛壬癸';
const z = (ch) => ZHI.indexOf(ch);
const dayOf = (name) => {
  for (let i = 0; i < 60; i++) if (GAN[i % 10] + ZHI[i % 12] === name) return i;
  throw new Error(name);
};
const lesson = (dayName, month, hour, opts = {}) =>
  buildChart({ day: dayOf(dayName), month: z(month), hour: z(hour), ...opts });
const names = (list) => list.map((t) => t.name).join('');

test('tables', () => {
  assert.deepEqual([...JI].map((b) => ZHI[b]).join(''), '寅辰巳未巳未申戌亥丑');
  assert.equal(JIANG[z('亥')], '登明');
  assert.equal(JIANG[z('子')], '神后');
  assert.equal(GENERALS.length, 12);
  assert.equal(GENERAL_SAY.length, 12);
  assert.equal(GENERALS[11], '天后');
});

test('a whole lesson: 甲子, 午将加卯时', () => {
  const c = lesson('甲子', '午', '卯');
  assert.equal(c.dayName, '甲子');
  assert.equal(c.shift, 3);
  assert.equal(c.sky.map((s) => ZHI[s]).join(''), '卯辰巳午未申酉戌亥子丑寅');
  assert.equal(c.daytime, true);
  assert.equal(ZHI[c.noble], '丑');
  assert.equal(ZHI[c.nobleAt], '戌');
  assert.equal(c.forward, false);
  const over = (earth) => GENERALS[c.generals[z(earth)]];
  assert.deepEqual(
    [...'戌酉申未午巳辰卯寅丑子亥'].map(over),
    ['贵人', '螣蛇', '朱雀', '六合', '勾陈', '青龙', '天空', '白虎', '太常', '玄武', '太阴', '天后'],
  );
  assert.deepEqual(
    c.lessons.map((l) => [l.lower, ZHI[l.upper], l.relation, GENERALS[l.general]]),
    [
      ['甲', '巳', '下生上', '太常'],
      ['巳', '申', '下贼上', '青龙'],
      ['子', '卯', '下生上', '太阴'],
      ['卯', '午', '下生上', '白虎'],
    ],
  );
  assert.deepEqual(c.lessons.map((l) => ZHI[l.base]).join(''), '寅巳子卯');
  assert.equal(c.method, '贼克');
  assert.equal(c.type, '重审');
  assert.deepEqual(
    c.transmissions.map((t) => [t.name, t.kin, GENERALS[t.general], t.dun, t.empty]),
    [
      ['申', '官鬼', '青龙', '壬', false],
      ['亥', '父母', '朱雀', '', true],
      ['寅', '兄弟', '天后', '丙', false],
    ],
  );
  assert.deepEqual(c.transmissions.map((t) => ZHI[t.base]).join(''), '巳申亥');
  assert.equal(c.empty.map((s) => ZHI[s]).join(''), '戌亥');
  assert.equal(ZHI[c.horse], '寅');
  assert.deepEqual(c.steps, ['午将加卯时，天盘顺布十二支。', '四课有下贼上，取申候选。', '三传为申、亥、寅。']);
  assert.equal(c.gui, 'auto');
  assert.equal(c.shehai, 'depth');
});

test('palaces decorate the heaven branch over each earth branch', () => {
  const c = lesson('甲子', '午', '卯');
  c.palaces.forEach((p, i) => {
    assert.equal(p.base, i);
    assert.equal(p.zhi, c.sky[i]);
    assert.equal(p.general, c.generals[i]);
  });
  assert.equal(c.palaces[z('子')].name, '卯');
  assert.equal(c.palaces[z('子')].wx, '木');
});

test('methods and types of the worked lessons', () => {
  const cases = [
    ['甲子', '丑', '子', {}, '贼克', '重审', '辰巳午'],
    ['甲子', '巳', '子', {}, '比用', '知一', '子巳戌'],
    ['丁卯', '辰', '子', {}, '涉害', '缀瑕', '亥卯未'],
    ['丁卯', '辰', '子', { shehai: 'meng' }, '涉害', '察微', '未亥卯'],
    ['甲子', '午', '子', {}, '涉害', '反吟 · 见机', '寅申寅'],
    ['辛未', '午', '子', {}, '反吟', '井栏射', '巳丑辰'],
    ['甲子', '子', '子', {}, '伏吟', '自任', '寅巳申'],
    ['乙丑', '子', '子', {}, '伏吟', '不虞', '辰丑戌'],
    ['丁卯', '子', '子', {}, '伏吟', '自信', '卯子午'],
    ['丁未', '卯', '子', {}, '八专', '八专', '亥戌戌'],
    ['丙寅', '酉', '子', {}, '遥克', '蒿矢', '亥申巳'],
    ['戊辰', '卯', '子', {}, '遥克', '弹射', '亥寅巳'],
    ['戊辰', '丑', '子', {}, '别责', '别责', '寅午午'],
    ['庚午', '丑', '子', {}, '昴星', '虎视', '戌未酉'],
    ['己巳', '丑', '子', {}, '昴星', '冬蛇掩目', '申申午'],
  ];
  for (const [day, month, hour, opts, method, type, trio] of cases) {
    const c = lesson(day, month, hour, opts);
    const label = `${day} ${month}将加${hour}时 ${JSON.stringify(opts)}`;
    assert.equal(c.method, method, label);
    assert.equal(c.type, type, label);
    assert.equal(names(c.transmissions), trio, label);
  }
});

test('reason sentences of each method', () => {
  const cases = [
    ['甲子', '丑', '子', {}, ['丑将加子时，天盘顺布十二支。', '四课有下贼上，取辰候选。', '三传为辰、巳、午。']],
    [
      '甲子', '巳', '子', {},
      [
        '巳将加子时，天盘顺布十二支。',
        '四课有下贼上，取未、子、巳候选。',
        '与日干同阴阳者仅子，取为初传。',
        '三传为子、巳、戌。',
      ],
    ],
    [
      '丁卯', '辰', '子', {},
      [
        '辰将加子时，天盘顺布十二支。',
        '四课有下贼上，取未、亥候选。',
        '未临卯，涉害2重；亥临未，涉害3重。',
        '先取涉害最深，同深再取孟仲；仍同者刚日取干上、柔日取支上。取亥。',
        '三传为亥、卯、未。',
      ],
    ],
    [
      '丁卯', '辰', '子', { shehai: 'meng' },
      [
        '辰将加子时，天盘顺布十二支。',
        '四课有下贼上，取未、亥候选。',
        '未临卯，涉害2重；亥临未，涉害3重。',
        '取孟仲法，先孟后仲；仍同者刚日取干上、柔日取支上。取未。',
        '三传为未、亥、卯。',
      ],
    ],
    [
      '辛未', '午', '子', {},
      [
        '午将加子时，天盘顺布十二支。',
        '四课无下贼上、上克下。',
        '天地盘相冲；有克照贼克、比用、涉害取传，无克取日支驿马为初传、支上为中传、干上为末传。',
        '三传为巳、丑、辰。',
      ],
    ],
    [
      '丁卯', '子', '子', {},
      [
        '子将加子时，天盘顺布十二支。',
        '四课无下贼上、上克下。',
        '天地盘重合；有克取克，无克刚日取干上、柔日取支上；中末递刑，自刑转取干支，刑回初传或中传自刑则取冲。',
        '三传为卯、子、午。',
      ],
    ],
    [
      '丁未', '卯', '子', {},
      [
        '卯将加子时，天盘顺布十二支。',
        '四课无下贼上、上克下。',
        '干支同位，无克不取遥克；刚日干上顺数三位，柔日支阴逆数三位，中末俱干上。',
        '三传为亥、戌、戌。',
      ],
    ],
    [
      '丙寅', '酉', '子', {},
      ['酉将加子时，天盘顺布十二支。', '四课无下贼上、上克下。', '上神遥克日干，多者取与日干同比，亥发用。', '三传为亥、申、巳。'],
    ],
    [
      '戊辰', '卯', '子', {},
      ['卯将加子时，天盘顺布十二支。', '四课无下贼上、上克下。', '日干遥克上神，多者取与日干同比，亥发用。', '三传为亥、寅、巳。'],
    ],
    [
      '戊辰', '丑', '子', {},
      [
        '丑将加子时，天盘顺布十二支。',
        '四课无下贼上、上克下。',
        '三课无克无遥；刚日取合干寄宫上神，柔日取日支前三合，中末俱干上。',
        '三传为寅、午、午。',
      ],
    ],
    [
      '庚午', '丑', '子', {},
      [
        '丑将加子时，天盘顺布十二支。',
        '四课无下贼上、上克下。',
        '四课全备，无克无遥；刚日取酉上、支上、干上，柔日取酉下、干上、支上。',
        '三传为戌、未、酉。',
      ],
    ],
  ];
  for (const [day, month, hour, opts, steps] of cases) {
    assert.deepEqual(lesson(day, month, hour, opts).steps, steps, `${day} ${month}将加${hour}时`);
  }
});

test('反吟 with candidates gives the choice reasons before its own', () => {
  const c = lesson('甲子', '午', '子');
  assert.equal(c.steps.length, 6);
  assert.equal(c.steps[1], '四课有下贼上，取寅、午候选。');
  assert.match(c.steps[2], /涉害\d重/);
  assert.match(c.steps[4], /^天地盘相冲/);
  assert.equal(c.steps[5], '三传为寅、申、寅。');
});

test('only controls: the candidate sentence names them', () => {
  // 癸 under 丑 in 伏吟 is the one control of a 癸丑 day.
  const c = lesson('癸丑', '子', '子');
  assert.equal(c.steps[1], '四课无下贼上，取上克下丑候选。');
  assert.equal(c.type, '不虞');
});

test('伏吟 generals at the hour 子 use the night noble', () => {
  const c = lesson('甲子', '子', '子');
  assert.equal(c.daytime, false);
  assert.equal(ZHI[c.noble], '未');
  assert.equal(ZHI[c.nobleAt], '未');
  assert.equal(c.forward, false);
  assert.deepEqual(c.transmissions.map((t) => GENERALS[t.general]), ['青龙', '朱雀', '天后']);
});

test('gui forces the day or night noble regardless of the hour', () => {
  const night = lesson('甲子', '午', '卯', { gui: 'night' });
  assert.equal(night.daytime, false);
  assert.equal(ZHI[night.noble], '未');
  const day = lesson('甲子', '子', '子', { gui: 'day' });
  assert.equal(day.daytime, true);
  assert.equal(ZHI[day.noble], '丑');
  // auto: 卯 through 申 are day hours, 酉 and 寅 are not
  assert.equal(lesson('甲子', '子', '申').daytime, true);
  assert.equal(lesson('甲子', '子', '酉').daytime, false);
  assert.equal(lesson('甲子', '子', '寅').daytime, false);
});

test('the noble stands at 贵人 and the others follow in the laying direction', () => {
  for (let day = 0; day < 60; day += 7) {
    for (let month = 0; month < 12; month++) {
      const c = buildChart({ day, month, hour: (day + month) % 12 });
      assert.equal(c.generals[c.nobleAt], 0);
      const step = c.forward ? 1 : 11;
      assert.equal(c.generals[(c.nobleAt + step) % 12], 1);
      assert.equal(c.sky[c.nobleAt], c.noble);
      assert.deepEqual([...c.generals].sort((p, q) => p - q), [...Array(12).keys()]);
    }
  }
});

test('census of the 720 day lessons', () => {
  const types = {};
  let differ = 0;
  for (let day = 0; day < 60; day++) {
    for (let month = 0; month < 12; month++) {
      const deep = buildChart({ day, month, hour: 0 });
      types[deep.type] = (types[deep.type] ?? 0) + 1;
      const meng = buildChart({ day, month, hour: 0, shehai: 'meng' });
      if (names(meng.transmissions) !== names(deep.transmissions)) differ++;
    }
  }
  assert.deepEqual(types, {
    重审: 218, 元首: 119, 知一: 81, 见机: 44, 缀瑕: 23, 察微: 9, 蒿矢: 40, 弹射: 25, 自任: 30, 自信: 18,
    不虞: 12, '反吟 · 重审': 30, '反吟 · 知一': 16, '反吟 · 见机': 6, '反吟 · 元首': 2, 井栏射: 6, 八专: 16,
    冬蛇掩目: 12, 虎视: 4, 别责: 9,
  });
  assert.equal(differ, 23);
});

test('a lesson depends only on the month general minus the hour', () => {
  // The same turn of the plate at another hour gives the same lessons and transmissions.
  for (const day of [0, 13, 27, 44, 59]) {
    for (let shift = 0; shift < 12; shift++) {
      const p = buildChart({ day, month: shift, hour: 0, gui: 'day' });
      const q = buildChart({ day, month: (shift + 5) % 12, hour: 5, gui: 'day' });
      assert.equal(q.type, p.type);
      assert.equal(names(q.transmissions), names(p.transmissions));
      assert.deepEqual(q.generals, p.generals);
    }
  }
});

test('no field of any lesson is undefined or NaN', () => {
  const check = (v, path) => {
    assert.notEqual(v, undefined, path);
    if (typeof v === 'number') assert.ok(Number.isFinite(v), path);
    if (v && typeof v === 'object') for (const [k, x] of Object.entries(v)) check(x, `${path}.${k}`);
  };
  for (let day = 0; day < 60; day++) {
    for (let month = 0; month < 12; month++) {
      for (const gui of ['auto', 'day', 'night']) {
        for (const shehai of ['depth', 'meng']) {
          check(buildChart({ day, month, hour: (month * 5) % 12, gui, shehai }), `${day}/${month}`);
        }
      }
    }
  }
});

test('bad lesson input fails with the range message', () => {
  const ok = { day: 0, month: 0, hour: 0 };
  const bad = [
    { ...ok, month: 12 },
    { ...ok, hour: -1 },
    { ...ok, day: 60 },
    { ...ok, day: 1.5 },
    { ...ok, day: '0' },
    { ...ok, month: NaN },
    { ...ok, hour: null },
    { ...ok, gui: 'noon' },
    { ...ok, gui: '' },
    { ...ok, shehai: 'wide' },
    { ...ok, gui: null },
    { month: 0, hour: 0 },
  ];
  for (const input of bad) {
    assert.throws(() => buildChart(input), { name: 'RangeError', message: '日柱、月将、占时或取法无效。' }, JSON.stringify(input));
  }
  for (const input of [undefined, null, 7, 'x']) {
    assert.throws(() => buildChart(input), { name: 'RangeError', message: '日柱、月将、占时或取法无效。' });
  }
});
