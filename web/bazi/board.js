// The time board's controller: the dial, the chart with its pinnable
// characters, the held pins and the walker. It draws `state.board` and
// changes it only from its own controls; the page redraws through
// `page.render`.

import { mountDial, WHEEL_STEP } from '../shared/dial.js';
import { civilAt, clockYmd } from '../shared/calendar.js';
import { esc } from '../shared/html.js';
import { mountStepButtons } from '../shared/step-place.js';
import { paipan, localTzOf } from './bazi.js';
import { impossible, stepTo, noHitMessage } from './search.js';
import { gridHtml, benZi, pinZiOf, heldHtml, foundZhuHtml, PIN_ORDER, SHI_NAME } from './view.js';

const SPIN_MS = 420;

const NO_PIN =
  '<p class="pin__void">未钉一字。<br>点排盘中的天干或地支，即钉住该位之字；此处便可在合于所钉的时辰之间前后游走，生辰与排盘随之而动。</p>';

/** Mounts the time board; `page` holds doc, win, el, state, render and nowMinute. */
export function mountBoard(page) {
  const { doc, win, el, state } = page;
  const board = state.board;
  const anyPin = () => PIN_ORDER.some((k) => board.pins[k]);
  let spinTimer = 0;
  let wheel = 0;

  const dial = mountDial(el.cells, {
    get: () => board.when,
    set: (d) => {
      board.when = d;
      page.render();
    },
  });

  function drawPins() {
    const html = heldHtml(board.pins);
    el.pinBar.hidden = !html;
    if (!html) {
      el.held.innerHTML = NO_PIN;
      return;
    }
    el.pinCount.textContent = `已钉 ${PIN_ORDER.filter((k) => board.pins[k]).length} 字`;
    el.held.innerHTML = html;
  }

  function drawWalker(chart) {
    const any = anyPin();
    el.found.hidden = !any;
    if (!any) {
      el.pinMsg.hidden = true;
      return;
    }
    const conflict = impossible(board.pins);
    el.pinMsg.textContent = conflict ?? '';
    el.pinMsg.hidden = !conflict;
    el.foundWhen.innerHTML =
      `<span class="found__stamp"><span>${clockYmd(board.when)}</span>` +
      `<span>${SHI_NAME[chart.shichen.index]}</span></span>`;
    el.foundZhu.innerHTML = foundZhuHtml(chart, board.pins);
  }

  function render() {
    board.tz = localTzOf(board.when);
    dial.paint();
    const chart = paipan(board.when, board.sex, board.tz);
    el.grid.className = 'grid';
    el.grid.style.setProperty('--cols', '4');
    el.grid.innerHTML = gridHtml(chart.pillars, state.side === 'pin' ? pinZiOf(board.pins) : benZi);
    el.crownBazi.innerHTML = chart.pillars.map((p) => `<span>${p.gan}${p.zhi}</span>`).join(' ');
    const next = civilAt(chart.nextJie.ms, board.tz);
    el.crownJie.innerHTML =
      `<span class="jie__terms"><span>${esc(chart.jie.name)}后 · ${SHI_NAME[chart.shichen.index]}</span>` +
      `<span>下节 ${esc(chart.nextJie.name)} ${next.m}月${next.d}日</span></span>`;
    drawPins();
    drawWalker(chart);
  }

  function spin() {
    el.found.classList.add('is-spun');
    win.clearTimeout(spinTimer);
    spinTimer = win.setTimeout(() => el.found.classList.remove('is-spun'), SPIN_MS);
  }

  function say(text) {
    el.pinMsg.textContent = text;
    el.pinMsg.hidden = false;
  }

  function walk(dir) {
    if (!anyPin()) return;
    const r = stepTo(board.pins, board.when, dir, { sex: board.sex, tz: board.tz });
    if (r.conflict) return say(r.conflict);
    if (!r.hit) return say(noHitMessage(board.when, dir));
    board.when = new Date(r.hit.when.getTime());
    page.render();
    spin();
  }

  el.grid.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-pin]');
    if (!b || state.side !== 'pin') return;
    const k = b.dataset.k;
    if (board.pins[k] === b.dataset.zi) delete board.pins[k];
    else board.pins[k] = b.dataset.zi;
    page.render();
  });

  el.held.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-unpin]');
    if (!b) return;
    delete board.pins[b.dataset.unpin];
    page.render();
  });

  mountStepButtons(doc, el.prevHit, el.nextHit, walk);
  el.found.addEventListener(
    'wheel',
    (e) => {
      if (!anyPin()) return;
      e.preventDefault();
      wheel += e.deltaY;
      while (Math.abs(wheel) >= WHEEL_STEP) {
        const down = wheel > 0;
        wheel -= down ? WHEEL_STEP : -WHEEL_STEP;
        walk(down ? -1 : 1);
      }
    },
    { passive: false },
  );

  el.nowBtn.addEventListener('click', () => {
    board.when = page.nowMinute();
    page.render();
  });

  return { render };
}
