// The house chart's side: the period picker, the 24-mountain compass and the
// period line and patterns. It changes only the house (`state.zhai`), stores it
// on every change, and leaves the redraw to `page.render`.

import { SHAN, NUM, yuanOf } from './xuankong.js';
import { luopanSvg, zhaiHtml, C } from './view.js';
import { ZHAI_KEY, keptZhai, houseOfYun, stepYun, stepZuo, arrowDir, wheelSteps } from './state.js';

/** Mounts the house side; `page` holds doc, el, state, render and store. */
export function mountHouse(page) {
  const { doc, el, state } = page;
  let wheel = 0;
  let angle = null;

  for (let n = 1; n <= 9; n++) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.setAttribute('role', 'radio');
    b.dataset.yun = String(n);
    b.setAttribute('aria-checked', 'false');
    b.setAttribute('aria-label', `${yuanOf(n)}${NUM[n]}运`);
    b.textContent = NUM[n];
    el.yunPick.append(b);
  }
  const yunBtns = [...el.yunPick.children];

  el.luopan.innerHTML = luopanSvg();
  const groups = [...el.luopan.querySelectorAll('.lp__shan')];
  const needle = el.luopan.querySelector('#needle');

  const keep = () => page.store(ZHAI_KEY, keptZhai(state.zhai));

  function chooseYun(n) {
    state.zhai = houseOfYun(state.zhai, n);
    keep();
    page.render();
    yunBtns[n - 1].focus();
  }

  function turnTo(i, focus) {
    state.zhai = { ...state.zhai, zuo: i };
    keep();
    page.render();
    if (focus) groups[i].focus();
  }

  el.yunPick.addEventListener('click', (e) => {
    const b = e.target.closest?.('[data-yun]');
    if (b) chooseYun(Number(b.dataset.yun));
  });
  el.yunPick.addEventListener('keydown', (e) => {
    const d = arrowDir(e.key);
    if (!d) return;
    e.preventDefault();
    chooseYun(stepYun(state.zhai.yun, d));
  });

  el.luopan.addEventListener('click', (e) => {
    const g = e.target.closest?.('.lp__shan');
    if (g) turnTo(Number(g.dataset.i), true);
  });
  el.luopan.addEventListener('keydown', (e) => {
    const d = arrowDir(e.key);
    if (d) {
      e.preventDefault();
      turnTo(stepZuo(state.zhai.zuo, d), true);
      return;
    }
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      const g = doc.activeElement?.closest?.('.lp__shan');
      if (g) turnTo(Number(g.dataset.i), true);
    }
  });
  // Wheel down turns back, as the dial's wheel goes to the earlier value.
  el.luopan.addEventListener('wheel', (e) => {
    e.preventDefault();
    const { steps, rest } = wheelSteps(wheel, e.deltaY);
    wheel = rest;
    if (steps) turnTo(stepZuo(state.zhai.zuo, steps), false);
  }, { passive: false });

  function drawCompass() {
    const { zuo } = state.zhai;
    const xiang = (zuo + 12) % 24;
    groups.forEach((g, i) => {
      g.classList.toggle('is-zuo', i === zuo);
      g.classList.toggle('is-xiang', i === xiang);
      g.setAttribute('aria-checked', String(i === zuo));
      g.setAttribute('tabindex', i === zuo ? '0' : '-1');
    });
    const deg = SHAN[zuo].deg;
    needle.setAttribute('transform', `rotate(${deg} ${C} ${C})`);
    // The drawn turn takes the short way round (345° to 0° is 15°, not back 345°).
    angle = angle === null ? deg : angle + ((((deg - angle) % 360) + 540) % 360) - 180;
    needle.style.transform = `rotate(${angle}deg)`;
    el.zuoName.textContent = SHAN[zuo].name;
    el.zuoLine.textContent = `坐${SHAN[zuo].name}向${SHAN[xiang].name}`;
  }

  function render(layers) {
    for (const b of yunBtns) {
      const on = Number(b.dataset.yun) === state.zhai.yun;
      b.setAttribute('aria-checked', String(on));
      b.tabIndex = on ? 0 : -1;
    }
    el.zhaiYearBox.hidden = !state.lens.zhai.includes('nian');
    const side = zhaiHtml(layers, state.zhai, state.year);
    el.zhaiLine.innerHTML = side.line;
    drawCompass();
    el.juSub.textContent = side.sub;
    el.ju.innerHTML = side.html;
  }

  return { render };
}
