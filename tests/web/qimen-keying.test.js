import test from 'node:test';
import assert from 'node:assert/strict';
import { KEYING } from '../../web/qimen/keying.js';

const ORDER = ['戊', '乙', '丙', '丁', '己', '庚', '辛', '壬', '癸'];

// Names and tones row by row (heaven stem), columns in ORDER (earth stem).
const GRID = {
  戊: '伏吟凶 青龙合灵平 青龙返首吉 青龙耀明吉 贵人入狱凶 天乙飞宫凶 青龙折足凶 青龙入天牢凶 青龙华盖平',
  乙: '阴害阳门平 日奇伏吟凶 奇仪顺遂吉 奇仪相佐吉 日奇入雾凶 日奇被刑凶 青龙逃走凶 日奇入地凶 华盖逢星平',
  丙: '飞鸟跌穴吉 日月并行吉 月奇悖师凶 星奇朱雀吉 火悖入刑凶 荧入太白凶 谋事就成吉 火入天罗凶 华盖悖师凶',
  丁: '青龙转光吉 人遁吉格吉 星随月转平 星奇伏吟吉 火入勾陈凶 年月日时格凶 朱雀入狱凶 五神互合吉 朱雀投江凶',
  己: '犬遇青龙平 墓神不明凶 火悖地户凶 朱雀入墓凶 地户逢鬼凶 利格反名凶 游魂入墓凶 地网高张凶 地刑玄武凶',
  庚: '天乙伏宫凶 太白逢星凶 太白入荧凶 亭亭之格凶 刑格凶 太白同宫凶 白虎干格凶 小格凶 大格凶',
  辛: '困龙被伤凶 白虎猖狂凶 干合悖师平 狱神得奇吉 入狱自刑凶 白虎出力凶 伏吟天庭凶 凶蛇入狱凶 天牢华盖凶',
  壬: '小蛇化龙吉 小蛇得势吉 水蛇入火凶 干合蛇刑平 反吟蛇刑凶 太白擒蛇平 螣蛇相缠凶 蛇入地罗凶 幼女奸淫凶',
  癸: '天乙会合吉 华盖逢星吉 华盖悖师平 螣蛇夭矫凶 华盖地户凶 太白入网凶 网盖天牢凶 复见螣蛇凶 天网四张凶',
};

test('81 pairs in order, each with the fixed name and tone', () => {
  const keys = ORDER.flatMap((t) => ORDER.map((d) => t + d));
  assert.deepEqual(Object.keys(KEYING), keys);
  for (const t of ORDER) {
    const cells = GRID[t].split(' ');
    ORDER.forEach((d, i) => {
      const { name, ji } = KEYING[t + d];
      assert.equal(name + ji, cells[i], t + d);
    });
  }
  const count = (ji) => Object.values(KEYING).filter((k) => k.ji === ji).length;
  assert.deepEqual([count('凶'), count('吉'), count('平')], [54, 17, 10]);
});

test('quoted glosses', () => {
  for (const [pair, say] of [
    ['戊丙', '动作大利，所谋易成'],
    ['丙戊', '不劳而获，百事可为'],
    ['庚丙', '贼必来；为客进利，为主破财'],
    ['丙庚', '门户破败，盗贼耗失；贼必去'],
    ['庚癸', '行人不至，官事不止，车马损伤'],
    ['庚己', '官司口舌，车破马伤'],
    ['庚壬', '远行迷失，音信难通'],
    ['庚戊', '百事不可谋，主客皆不利，宜守'],
    ['戊庚', '吉事不吉，凶事更凶；主客皆不利'],
    ['戊戊', '凡事阻滞不前，宜守旧待时'],
    ['乙丁', '文书、考试、求名最吉'],
  ]) {
    assert.equal(KEYING[pair].say, say, pair);
  }
});

test('every gloss is one short sentence; 平 glosses turn on the door', () => {
  for (const [pair, k] of Object.entries(KEYING)) {
    assert.ok(k.say.length >= 6 && k.say.length <= 24, `${pair}: ${k.say}`);
    assert.doesNotMatch(k.say, /[。！？.!?]/, pair);
    if (k.ji === '平') assert.match(k.say, /门/, pair);
  }
});
