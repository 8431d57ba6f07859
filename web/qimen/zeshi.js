// Picking the best coming hours for a question: chart the middle of each
// double hour (one noon chart a day for the day family) and rank the readings.
import { clockDate } from '../shared/calendar.js';
import { paipan, GONG } from './qimen.js';
import { wen } from './duan.js';

export function shichenMid(date) {
  const h = date.getUTCHours();
  return clockDate(
    date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate(), h % 2 === 1 ? h + 1 : h,
  );
}

// Each slot is built from the calendar date and the wall-clock hour, so a
// night whose clock jumps still keeps every slot on its double hour's middle.
function slotsOf(from, days, byDay, night) {
  const start = shichenMid(from);
  const y = from.getUTCFullYear();
  const m = from.getUTCMonth();
  const d = from.getUTCDate();
  const out = [];
  for (let i = 0; i < days; i++) {
    if (byDay) {
      out.push(clockDate(y, m, d + i, 12));
      continue;
    }
    for (let h = 0; h < 24; h += 2) {
      if (!night && h <= 4) continue;
      const slot = clockDate(y, m, d + i, h);
      if (slot.getTime() >= start.getTime()) out.push(slot);
    }
  }
  return out;
}

export function zeshi({ from, days = 7, shi = '谋事', night = false, top = 8, tzMin = null, opts } = {}) {
  const byDay = opts?.jia === '日';
  const entries = slotsOf(from, days, byDay, night).map((when) => {
    const plate = paipan(when, tzMin ?? undefined, opts);
    const r = wen(plate, shi);
    const first = r.yong[0];
    return {
      when,
      dayName: plate.dayName,
      hourName: plate.hourName,
      ju: `${plate.yang ? '阳' : '阴'}${plate.ju}局`,
      score: r.score,
      verdict: r.verdict,
      main: { name: first.name, gong: first.gong, dir: GONG[first.gong].dir, verdict: first.verdict },
      ge: plate.marks.gongs.filter((mk) => mk.ji === '吉').map((mk) => mk.name),
    };
  });
  // Array sort is stable: equal scores keep time order.
  entries.sort((a, b) => b.score - a.score);
  return entries.slice(0, top);
}
