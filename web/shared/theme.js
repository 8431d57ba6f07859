// Runs in the head before any style sheet is requested, so that the first paint
// already carries the accent and the back-link style. A classic script cannot
// import: the ids and keys below repeat shared/accent.js and
// shared/back-style.js, and a test keeps the copies in step.
(function () {
  'use strict';

  var ACCENTS = ['huo', 'jin', 'tu', 'mu', 'shui'];
  var ACCENT_LABELS = { huo: '朱红', jin: '金橙', tu: '赭褐', mu: '苍绿', shui: '靛蓝' };
  var ACCENT_SWATCHES = { huo: '--brand-zhu', jin: '--wx-jin', tu: '--wx-tu', mu: '--wx-mu', shui: '--wx-shui' };
  var DEFAULT_ACCENT = 'huo';
  var LOCAL_ACCENT_KEY = 'shared.accent.v1';
  var ACCOUNT_ACCENT_KEY = 'account.accent';
  var BACK_STYLES = ['arrow', 'seal'];
  var DEFAULT_BACK = 'arrow';
  var ACCOUNT_BACK_KEY = 'account.back';
  var GATE_KEY = 'portal.gate';

  var LONG_PRESS_MS = 500;
  var LONG_PRESS_SLOP = 10;
  var EDGE = 8;
  var ANCHOR_GAP = 6;

  var root = document.documentElement;

  // Hidden or minimised, the page pauses its animations (chrome.css).
  function markHidden() {
    root.classList.toggle('is-hidden', document.visibilityState === 'hidden');
  }
  document.addEventListener('visibilitychange', markHidden);
  markHidden();

  // Private modes may throw on any access; that counts as an empty store.
  function read(area, key) {
    try {
      return window[area].getItem(key);
    } catch (e) {
      return null;
    }
  }

  function write(area, key, value) {
    try {
      window[area].setItem(key, value);
    } catch (e) { /* the choice then lasts only for this page */ }
  }

  function validAccent(value) {
    return ACCENTS.indexOf(value) >= 0;
  }

  function applyAccent(id) {
    root.setAttribute('data-accent', validAccent(id) ? id : DEFAULT_ACCENT);
  }

  // The device's own choice wins, then the account's copy, then the default.
  function restoreAccent() {
    var local = read('localStorage', LOCAL_ACCENT_KEY);
    applyAccent(validAccent(local) ? local : read('localStorage', ACCOUNT_ACCENT_KEY));
  }

  function restoreBack() {
    var back = read('localStorage', ACCOUNT_BACK_KEY);
    root.setAttribute('data-back', BACK_STYLES.indexOf(back) >= 0 ? back : DEFAULT_BACK);
  }

  restoreAccent();
  window.addEventListener('vesmire:accent', restoreAccent);
  restoreBack();
  window.addEventListener('vesmire:back', restoreBack);
  window.addEventListener('storage', function (e) {
    if (e.key === ACCOUNT_BACK_KEY || e.key === null) restoreBack();
  });

  // Only top-level pages count, so a topic page visited from a tool leaves the
  // portal centred on that tool.
  var gate = /^\/(?:hans\/)?([a-z]+)\.html$/.exec(location.pathname);
  if (gate && gate[1] !== 'index') write('sessionStorage', GATE_KEY, gate[1]);

  function isMenuSeal(el) {
    return !el.classList.contains('sheet__seal') && !el.closest('.sheet__head');
  }

  function mountMenu() {
    var seals = Array.prototype.filter.call(document.querySelectorAll('.seal'), isMenuSeal);
    if (!seals.length) return;

    var menu = document.createElement('div');
    menu.className = 'theme-menu';
    menu.id = 'themeMenu';
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', '选择强调色');
    menu.hidden = true;

    var rows = ACCENTS.map(function (id) {
      var row = document.createElement('button');
      row.type = 'button';
      row.className = 'theme-menu__item';
      row.setAttribute('role', 'menuitemradio');
      row.tabIndex = -1;
      row.setAttribute('data-accent', id);
      var swatch = document.createElement('span');
      swatch.className = 'theme-menu__swatch';
      swatch.setAttribute('aria-hidden', 'true');
      swatch.style.background = 'var(' + ACCENT_SWATCHES[id] + ')';
      var label = document.createElement('span');
      label.textContent = ACCENT_LABELS[id];
      var mark = document.createElement('span');
      mark.className = 'theme-menu__mark';
      mark.setAttribute('aria-hidden', 'true');
      mark.textContent = '当前';
      row.appendChild(swatch);
      row.appendChild(label);
      row.appendChild(mark);
      row.addEventListener('click', function () { pick(id); });
      menu.appendChild(row);
      return row;
    });
    document.body.appendChild(menu);

    var opener = null;

    function markRows() {
      var current = root.getAttribute('data-accent');
      rows.forEach(function (row) {
        row.setAttribute('aria-checked', String(row.getAttribute('data-accent') === current));
      });
    }

    function isOpen() {
      return !menu.hidden;
    }

    function sealTitle(seal) {
      return seal.tagName === 'A' ? '返回Vesmire首页；右键或长按选择强调色' : '右键或长按选择强调色';
    }

    function close(refocus) {
      if (!isOpen()) return;
      menu.hidden = true;
      var seal = opener;
      if (seal) {
        seal.setAttribute('aria-expanded', 'false');
        seal.title = sealTitle(seal);
      }
      if (refocus && seal) seal.focus();
    }

    function openAt(seal, x, y) {
      close(false);
      opener = seal;
      markRows();
      menu.hidden = false;
      seal.setAttribute('aria-expanded', 'true');
      // The seal's tooltip would stand over the rows next to it.
      seal.removeAttribute('title');
      var width = document.documentElement.clientWidth || window.innerWidth;
      var height = document.documentElement.clientHeight || window.innerHeight;
      var left = Math.max(EDGE, Math.min(x, width - menu.offsetWidth - EDGE));
      var top = Math.max(EDGE, Math.min(y, height - menu.offsetHeight - EDGE));
      menu.style.left = left + 'px';
      menu.style.top = top + 'px';
      var current = rows[ACCENTS.indexOf(root.getAttribute('data-accent'))] || rows[0];
      current.focus({ preventScroll: true });
    }

    function anchorOf(seal) {
      var r = seal.getBoundingClientRect();
      return { x: r.left, y: r.bottom + ANCHOR_GAP };
    }

    function openAtAnchor(seal) {
      var a = anchorOf(seal);
      openAt(seal, a.x, a.y);
    }

    function pick(id) {
      applyAccent(id);
      write('localStorage', LOCAL_ACCENT_KEY, id);
      window.dispatchEvent(new CustomEvent('vesmire:accent-pick', { detail: id }));
      close(true);
    }

    menu.addEventListener('keydown', function (e) {
      var at = rows.indexOf(document.activeElement);
      var next = -1;
      if (e.key === 'ArrowDown') next = (at + 1) % rows.length;
      else if (e.key === 'ArrowUp') next = at <= 0 ? rows.length - 1 : at - 1;
      else if (e.key === 'Home') next = 0;
      else if (e.key === 'End') next = rows.length - 1;
      else if (e.key === 'Escape') {
        // Cancelled so that the global Escape does not also go back.
        e.preventDefault();
        close(true);
        return;
      } else if (e.key === 'Tab') {
        // The default action then moves on from the seal.
        close(true);
        return;
      }
      if (next >= 0) {
        e.preventDefault();
        rows[next].focus({ preventScroll: true });
      }
    });

    // A long press that opened the menu must not also follow the seal's link or
    // open it again through the click that ends the press.
    var longPressSeal = null;
    window.addEventListener('click', function (e) {
      if (!longPressSeal) return;
      var seal = longPressSeal;
      if (!(e.target instanceof Node) || !seal.contains(e.target)) return;
      longPressSeal = null;
      if (seal.tagName === 'A') e.preventDefault();
      else e.stopPropagation();
    }, true);

    seals.forEach(function (seal) {
      var isLink = seal.tagName === 'A';
      seal.setAttribute('aria-haspopup', 'menu');
      seal.setAttribute('aria-controls', 'themeMenu');
      seal.setAttribute('aria-expanded', 'false');
      seal.title = sealTitle(seal);

      seal.addEventListener('contextmenu', function (e) {
        e.preventDefault();
        // A long press that opened the menu by its timer is followed by this.
        if (isOpen() && opener === seal) return;
        var hasPoint = e.clientX || e.clientY;
        if (hasPoint) openAt(seal, e.clientX, e.clientY);
        else openAtAnchor(seal);
      });

      seal.addEventListener('keydown', function (e) {
        if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) {
          e.preventDefault();
          openAtAnchor(seal);
        }
      });

      if (!isLink) {
        seal.addEventListener('click', function () { openAtAnchor(seal); });
      }

      var timer = 0;
      var start = null;
      function cancelPress() {
        if (timer) clearTimeout(timer);
        timer = 0;
        start = null;
      }
      seal.addEventListener('pointerdown', function (e) {
        cancelPress();
        if (longPressSeal === seal) longPressSeal = null;
        if (e.pointerType === 'mouse') return;
        start = { x: e.clientX, y: e.clientY };
        timer = setTimeout(function () {
          timer = 0;
          start = null;
          longPressSeal = seal;
          if (!(isOpen() && opener === seal)) openAtAnchor(seal);
        }, LONG_PRESS_MS);
      });
      seal.addEventListener('pointermove', function (e) {
        if (!timer || !start) return;
        var dx = e.clientX - start.x;
        var dy = e.clientY - start.y;
        if (Math.sqrt(dx * dx + dy * dy) > LONG_PRESS_SLOP) cancelPress();
      });
      seal.addEventListener('pointerup', cancelPress);
      seal.addEventListener('pointercancel', cancelPress);
      seal.addEventListener('pointerleave', cancelPress);
    });

    document.addEventListener('pointerdown', function (e) {
      if (isOpen() && !menu.contains(e.target)) close(false);
    }, true);
    document.addEventListener('focusin', function (e) {
      if (isOpen() && !menu.contains(e.target) && e.target !== opener) close(false);
    });
    document.addEventListener('scroll', function () { close(false); }, true);
    window.addEventListener('resize', function () { close(false); });
    window.addEventListener('blur', function () { close(false); });

    function reread() {
      restoreAccent();
      markRows();
    }
    window.addEventListener('storage', function (e) {
      if (e.key === LOCAL_ACCENT_KEY || e.key === ACCOUNT_ACCENT_KEY || e.key === null) reread();
    });
    window.addEventListener('pageshow', reread);
    // Registered after the restore of the parse-time step, so it runs after it.
    window.addEventListener('vesmire:accent', markRows);
    markRows();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', mountMenu);
  else mountMenu();
})();
