// The coin panel's controller: tossing, undoing and restarting, the coins of
// the last toss with their flight, and the log. It changes `state.coinValues`
// and `state.coinHistory`; the sixth toss asks the plate to cast.

import { toss, LINE_NAMES } from './liuyao.js';
import { POS, escape, glyph } from './view.js';
import { coinHeading } from './flow.js';

const FIELDS = 'button, a, input, select, textarea, summary, [contenteditable=""], [contenteditable="true"]';

/** Mounts the coin panel; `page` holds doc, el, state, reduced, randomByte, say and the plate. */
export function mountToss(page) {
  const { doc, el, state } = page;

  function coinSpan(back) {
    const c = state.coin;
    return `<span class="coin${back ? ' is-back' : ''}"><i><img src="${escape(c.face)}" alt=""><img src="${escape(c.back)}" alt=""></i>`
      + `<b class="coin__cap">${back ? '背' : '面'}</b></span>`;
  }

  function render(animate = false) {
    const n = state.coinValues.length;
    const last = state.coinHistory[n - 1] ?? [0, 1, 0];
    el.coins.innerHTML = last.map((b) => coinSpan(b === 1)).join('');
    if (animate && !page.reduced()) {
      el.coins.querySelectorAll('.coin > i').forEach((coin, k) => {
        const end = last[k] ? 1260 : 1080;
        coin.animate([
          { transform: 'translateY(0) rotateX(0deg)' },
          { transform: `translateY(-38px) rotateX(${end / 2 + 90 * k}deg)`, offset: 0.45 },
          { transform: `translateY(0) rotateX(${end}deg)` },
        ], { duration: 760, delay: 80 * k, easing: 'cubic-bezier(.25,.7,.35,1)', fill: 'backwards' });
      });
    }
    const head = coinHeading(n);
    el.coinTitle.textContent = head.title;
    el.toss.textContent = head.toss;
    el.toss.disabled = head.done;
    el.undoToss.disabled = n === 0;
    el.resetToss.disabled = n === 0;
    el.tossLog.innerHTML = state.coinValues.map((v, i) => `<li><span>${POS[i]}</span>${glyph(v % 2, v === 6 || v === 9)}<span>${v} · ${LINE_NAMES[v]}</span></li>`).reverse().join('');
  }

  function tossOnce() {
    if (state.coinValues.length >= 6) return;
    let t;
    try {
      t = toss(page.randomByte());
    } catch {
      page.say(el.castMessage, '浏览器随机数不可用，请用实体铜钱摇卦并手工录爻。');
      return;
    }
    state.coinValues.push(t.value);
    state.coinHistory.push(t.coins);
    render(true);
    if (state.coinValues.length === 6) page.plate.cast({ auto: true });
  }

  el.toss.addEventListener('click', tossOnce);
  el.undoToss.addEventListener('click', () => {
    state.coinValues.pop();
    state.coinHistory.pop();
    render();
  });
  el.resetToss.addEventListener('click', () => {
    state.coinValues = [];
    state.coinHistory = [];
    render();
  });
  doc.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.defaultPrevented || e.repeat || e.isComposing || e.keyCode === 229) return;
    if (e.metaKey || e.ctrlKey || e.altKey) return;
    if (el.coinPanel.hidden || state.coinValues.length >= 6) return;
    if (doc.querySelector('dialog[open]')) return;
    if (e.target.closest?.(FIELDS)) return;
    e.preventDefault();
    tossOnce();
  });

  return { render };
}
