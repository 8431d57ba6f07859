// Brightness grades (庙旺) of twenty stars on each branch, columns from 寅 to 丑.
// "–" marks a branch where the star can never stand.
const rows = {
  紫微: '旺旺得旺庙庙旺旺得旺平庙',
  天机: '得旺利平庙陷得旺利平庙陷',
  太阳: '旺庙旺旺旺得得平不陷陷不',
  武曲: '得利庙平旺庙得利庙平旺庙',
  天同: '利平平庙陷不旺平平庙旺不',
  廉贞: '庙平利陷平利庙平利陷平利',
  天府: '庙得庙得旺庙得旺庙得庙庙',
  太阴: '旺陷陷陷不不利旺旺庙庙庙',
  贪狼: '平利庙陷旺庙平利庙陷旺庙',
  巨门: '庙庙陷旺旺不庙庙陷旺旺不',
  天相: '庙陷得得庙得庙陷得得庙庙',
  天梁: '庙庙庙陷庙旺陷得庙陷庙旺',
  七杀: '庙旺庙平旺庙庙旺庙平旺庙',
  破军: '得陷旺平庙旺得陷旺平庙旺',
  文昌: '陷利得庙陷利得庙陷利得庙',
  文曲: '平旺得庙陷旺得庙陷旺得庙',
  火星: '庙利陷得庙利陷得庙利陷得',
  铃星: '庙利陷得庙利陷得庙利陷得',
  擎羊: '–陷庙–陷庙–陷庙–陷庙',
  陀罗: '陷–庙陷–庙陷–庙陷–庙',
};

export const BRIGHTNESS = Object.freeze(
  Object.fromEntries(Object.entries(rows).map(([star, grades]) => [star, Object.freeze([...grades])])),
);
