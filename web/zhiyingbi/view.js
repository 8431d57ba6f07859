// Markup of the coin and the throw log. Pure.
import { esc } from '../shared/html.js';
import { tally } from './zhiyingbi.js';

export function coinHtml(coin, back) {
  return `<span class="coin${back ? ' is-back' : ''}"><i><img src="${esc(coin.face)}" alt=""><img src="${esc(coin.back)}" alt=""></i></span>`;
}

export function logParts(history, keep) {
  const t = tally(history.map((h) => h.sides));
  const ratio = t.coins ? `字 ${Math.round((t.zi / t.coins) * 100)}% · 背 ${Math.round((t.bei / t.coins) * 100)}%` : '';
  const html = history.slice(0, keep).map((h, i) => `<li><span class="log__n">${history.length - i}</span>`
    + `<span class="log__coin">${esc(h.coin.name)}</span><span class="log__sides">`
    + h.sides.map((s) => (s ? '<i class="is-back">背</i>' : '<i>字</i>')).join('')
    + '</span></li>').join('');
  return { throws: t.throws, ratio, html };
}
