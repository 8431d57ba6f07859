// The account client: the account button at the top right and one modal
// dialog in which every account task runs as a named view. Requests are
// relative `api/…` paths on the page's own origin (in the desktop program the
// shell forwards them with its cookie jar); the sign-in lives in the service's
// cookie, so this module keeps no token of its own.
import { esc } from './html.js';
import { fetchText } from './time-limit.js';
import { sayingFull } from './local-store.js';
import { mountSync } from './account-sync.js';
import { mountSettings } from './account-settings-ui.js';
import { mountCipher } from './account-e2e-ui.js';
import {
  CACHE_KEY, RETURN_TEXT, SEEN_KEY, SIGNUP_LOGIN, badge, entryView, googleStart, parseReturn, readCache,
  signupLoginDue, signupLoginRetry, stripReturn,
} from './account.js';

// The administrator key is a secret: it is kept for this browser session
// only, never in local storage.
const ADMIN_KEY = 'account.adminKey';

const OFFLINE = '连不上服务器，请检查网络后再试。';
const NO_ANSWER = '服务器没有应答。';
const FAILED = '请求失败';
const APPLE_OFF = 'Apple 登录尚未开通';

const CLOSE = '<button type="button" class="sheet__close" data-act="close" aria-label="关闭">'
  + '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6l12 12M18 6L6 18"/></svg></button>';
const MESSAGE = '<p class="sheet__message" role="status" hidden></p>';

// An eye; the slash goes while the password shows.
const PEEK = '<button type="button" class="acct__peek" data-act="peek" aria-label="显示密码" aria-pressed="false">'
  + '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12Z"/>'
  + '<circle cx="12" cy="12" r="3.2"/><path class="acct__peek-slash" d="M4 4 20 20"/></svg></button>';

// The four-colour G, drawn here as quarter rings around a bar so that it shows
// offline.
const G_MARK = '<svg class="acct__g" viewBox="0 0 48 48" aria-hidden="true">'
  + '<path fill="#EA4335" d="M7.62 12.53A20 20 0 0 1 38.86 10.62L32.92 15.97A12 12 0 0 0 14.17 17.12Z"/>'
  + '<path fill="#FBBC05" d="M7.62 35.47A20 20 0 0 1 7.62 12.53L14.17 17.12A12 12 0 0 0 14.17 30.88Z"/>'
  + '<path fill="#34A853" d="M39.32 36.86A20 20 0 0 1 7.62 35.47L14.17 30.88A12 12 0 0 0 33.19 31.71Z"/>'
  + '<path fill="#4285F4" d="M44 24A20 20 0 0 1 39.32 36.86L33.19 31.71A12 12 0 0 0 36 24ZM24 20H44V28H24Z"/></svg>';

const head = (title) => '<header class="sheet__head"><span class="seal seal--vesmire sheet__seal" aria-hidden="true"></span>'
  + `<h2 id="accountTitle">${title}</h2></header>`;

// A form row; the aside sits outside the label so that a screen reader does
// not read a link such as 忘记密码 as part of the field's name.
function field(name, label, type, extra = '', aside = '') {
  const input = `<input id="acct-${name}" name="${name}" type="${type}"${extra ? ` ${extra}` : ''} required>`;
  return `<div class="acct__field"><span class="acct__label"><label for="acct-${name}">${label}</label>${aside}</span>`
    + `${type === 'password' ? `<span class="acct__pass">${input}${PEEK}</span>` : input}</div>`;
}

const actions = (main, back) => '<div class="sheet__actions">'
  + `<button class="sheet__btn sheet__btn--main">${main}</button>`
  + `<button type="button" class="sheet__btn" data-go="${back}">返回</button></div>`;

const submitOnly = (main) => `<div class="sheet__actions"><button class="sheet__btn sheet__btn--main">${main}</button></div>`;

const tabs = (current) => '<nav class="acct__tabs" aria-label="登录或注册">'
  + `<a href="#" data-go="signin"${current === 'signin' ? ' aria-current="page"' : ''}>登录</a>`
  + `<a href="#" data-go="register"${current === 'register' ? ' aria-current="page"' : ''}>免费注册</a></nav>`;

const OR = '<p class="acct__or" data-way><span>或</span></p>';

// A request that came back without the service's answer; `unanswered` when
// the service may have taken it all the same.
function offline(message, unanswered) {
  const error = failure(message, 'offline');
  error.unanswered = unanswered;
  return error;
}

function failure(message, code, status) {
  const error = new Error(message);
  error.code = code;
  if (status !== undefined) error.status = status;
  return error;
}

export function mountAccount(win) {
  const doc = win.document;

  // A sync that finds the storage full says so in its line.
  let storage = null;
  try {
    win.localStorage.getItem(CACHE_KEY);
    storage = sayingFull(win.localStorage);
  } catch {
    storage = null;
  }
  let session = null;
  try {
    session = win.sessionStorage;
    session.getItem(ADMIN_KEY);
  } catch {
    session = null;
  }
  const load = (key, store = storage) => {
    try {
      return store ? store.getItem(key) : null;
    } catch {
      return null;
    }
  };
  const save = (key, value, store = storage) => {
    try {
      store?.setItem(key, value);
    } catch {
      // nothing is remembered; the dialog still works for this page
    }
  };
  const remove = (key, store = storage) => {
    try {
      store?.removeItem(key);
    } catch {
      // as above
    }
  };

  const cache = readCache(load(CACHE_KEY)) ?? { account: null, records: null };
  let google = { enabled: false, email: null };
  let apple = { enabled: false, linked: false };
  // Whether the service has answered api/me on this page: until it has, the
  // sign-in ways it offers are unknown, and opening the dialog asks again.
  let meAnswered = false;
  const mobile = win.__VESMIRE_MOBILE__;
  const appleNative = mobile && mobile.source === 'apple' && typeof mobile.appleSignIn === 'function'
    ? (challenge) => mobile.appleSignIn(challenge) : null;
  let view = '';
  let resetToken = '';
  let linkInfo = null;
  let signup = null;
  let signingUp = false;
  const signedIn = () => cache.account !== null;
  const here = () => win.location.pathname + win.location.search;

  // What the sync driver and the settings views add to this client; they
  // fill these in when they are mounted below.
  const hooks = {};
  const syncSoon = (delay) => hooks.syncSoon?.(delay);
  const refreshLock = () => hooks.refreshLock?.();
  const syncState = () => hooks.syncState?.() ?? { text: '', ok: false };
  const lockLine = () => hooks.lockLine?.() ?? '';
  const settingsView = () => (VIEWS.settings ? 'settings' : 'account');

  async function call(path, json) {
    const init = json === undefined
      ? { credentials: 'same-origin' }
      : {
        method: 'POST', credentials: 'same-origin', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(json),
      };
    let res;
    let text;
    try {
      ({ res, text } = await fetchText(win, path, init));
    } catch (error) {
      throw offline(OFFLINE, error.unanswered);
    }
    // Any reply that is not the service's may follow a request the service
    // took: the program's forwarding gives its word for no connection also
    // when its own time limit ends a request the service is still answering.
    if (!(res.headers.get('Content-Type') ?? '').includes('json')) throw offline(NO_ANSWER, true);
    let data = {};
    try {
      const parsed = JSON.parse(text);
      if (parsed && typeof parsed === 'object') data = parsed;
    } catch {
      data = {};
    }
    if (res.status < 200 || res.status > 299) {
      const message = typeof data.message === 'string' && data.message ? data.message : FAILED;
      throw failure(message, data.error, res.status);
    }
    return data;
  }

  const persist = () => save(CACHE_KEY, JSON.stringify(cache));

  function render() {
    entry.textContent = badge({ signedIn: signedIn() });
    entry.title = signedIn() ? `${cache.account.email ?? ''} · 账号与同步` : '登录或注册';
  }

  async function refreshMe() {
    const me = await call('api/me');
    meAnswered = true;
    google = me.google ?? { enabled: false, email: null };
    apple = me.apple ?? { enabled: false, linked: false };
    cache.account = me.account ?? null;
    if (cache.account) save(SEEN_KEY, '1');
    cache.records = me.records ?? null;
    refreshLock();
    // A sign-in view opened before this answer gains the ways it offers,
    // without losing what was typed.
    const form = dialog.querySelector('form[data-form="login"], form[data-form="register"]');
    if (form) {
      for (const way of dialog.querySelectorAll('[data-way]')) way.remove();
      form.insertAdjacentHTML('afterend', otherWays());
    }
    hooks.afterMe?.(me);
    if (signedIn()) syncSoon(0);
    persist();
    render();
  }

  function otherWays() {
    let out = '';
    if (apple.enabled && appleNative) {
      out += `${OR}<button type="button" class="sheet__btn sheet__btn--wide acct__apple" data-act="apple-login" data-way>`
        + '<span aria-hidden="true"></span>通过 Apple 登录</button>';
    }
    if (google.enabled) {
      out += `${OR}<a class="sheet__btn sheet__btn--wide acct__google" href="${esc(googleStart(here()))}" data-way>`
        + `${G_MARK}用 Google 账号登录</a>`;
    }
    return out;
  }

  const VIEWS = {
    signin: () => `${head('Vesmire账号')}${tabs('signin')}<form data-form="login">`
      + field('email', '邮箱', 'text', 'autocomplete="username" inputmode="email" autocapitalize="off" spellcheck="false"')
      + field('password', '密码', 'password', 'autocomplete="current-password"',
        '<a href="#" class="acct__forgot" data-go="forgot">忘记密码</a>')
      + `<div data-keyfield hidden>${field('key', '管理员密钥', 'password', 'autocomplete="off" disabled')}</div>`
      + '<button class="sheet__btn sheet__btn--main sheet__btn--wide">登录</button></form>'
      + otherWays(),
    register: () => `${head('Vesmire账号')}${tabs('register')}`
      + '<p class="sheet__lead">我们会寄一封验证信，点信里的链接即完成注册。</p><form data-form="register">'
      + field('email', '邮箱', 'email', 'autocomplete="email"')
      + field('password', '密码', 'password', 'autocomplete="new-password" minlength="8"',
        '<small class="acct__hint">至少 8 位</small>')
      + '<button class="sheet__btn sheet__btn--main sheet__btn--wide">注册</button></form>'
      + otherWays(),
    forgot: () => `${head('忘记密码')}<p class="sheet__lead">填上注册用的邮箱，我们寄一个重设密码的链接给你。</p>`
      + `<form data-form="forgot">${field('email', '邮箱', 'email', 'autocomplete="email"')}${submitOnly('寄重设链接')}</form>`
      + '<p class="acct__alt"><a href="#" data-go="signin">← 返回登录</a></p>',
    reset: () => `${head('设新密码')}`
      + (linkInfo?.email ? `<p class="sheet__lead">为 <b>${esc(linkInfo.email)}</b> 设新密码。</p>` : '')
      + `<form data-form="reset">${field('password', '新密码（至少 8 位）', 'password',
        'autocomplete="new-password" minlength="8"')}${submitOnly('设定')}</form>`,
    confirm: () => {
      const verify = linkInfo?.purpose === 'verify';
      return `${head(verify ? '完成注册' : '登录Vesmire')}`
        + `<p class="sheet__lead">以 <b>${esc(linkInfo?.email)}</b> ${verify ? '完成注册并登录' : '登录Vesmire'}？</p>`
        + (linkInfo?.switching === true ? '<p class="acct__note">这台设备眼下登着另一个账号，确认后会换成上面这个。</p>' : '')
        + `<p class="acct__note">${verify ? '若不是你本人刚在Vesmire注册的，请别点确认，直接关掉。'
          : '若这不是你的邮箱、或不是你本人刚申请的登录链接，请别点确认，直接关掉。'}</p>`
        + `<form data-form="confirm">${actions('确认', signedIn() ? 'account' : 'signin')}</form>`;
    },
    account: () => {
      let out = `${head('账号')}<p class="acct__who">${esc(cache.account?.email)}</p>`;
      if (signedIn()) {
        const state = syncState();
        out += `<p class="acct__sync${state.ok ? ' is-ok' : ''}" data-sync>${esc(state.text)}</p>${lockLine()}`;
      }
      return `${out}<p class="acct__quiet"><button type="button" data-act="logout">退出登录</button>`
        + ' <a href="#" data-go="settings">账号设置</a></p>';
    },
  };

  function say(message, bad = false) {
    const line = dialog.querySelector('.sheet__message');
    if (!line) return;
    line.hidden = !message;
    line.textContent = message;
    line.classList.toggle('is-bad', bad);
  }

  function show(name, message = '', bad = false) {
    const build = VIEWS[name];
    if (!build) return;
    view = name;
    hooks.onShow?.(name);
    const focused = doc.activeElement?.getAttribute?.('name') ?? null;
    dialog.innerHTML = build() + MESSAGE + CLOSE;
    say(message, bad);
    if (!dialog.open) dialog.showModal();
    if (focused) {
      const again = [...dialog.querySelectorAll('[name]')].find((el) => el.getAttribute('name') === focused);
      again?.focus();
    }
  }

  async function busy(button, job) {
    if (button) button.disabled = true;
    try {
      await job();
    } catch (error) {
      say(error?.message || FAILED, true);
    } finally {
      if (button && button.isConnected) button.disabled = false;
    }
  }

  // Every failed sign-in offers registration, since the service never says
  // whether an address is registered.
  function offerRegistration() {
    const line = dialog.querySelector('.sheet__message');
    const link = doc.createElement('a');
    link.href = '#';
    link.dataset.go = 'register';
    link.textContent = '免费注册';
    line?.append(' · 还没有账号？', link);
  }

  async function signupLogin() {
    if (signingUp || signedIn() || !signupLoginDue(signup, Date.now())) return;
    signingUp = true;
    const pending = signup;
    pending.last = Date.now();
    pending.tries += 1;
    try {
      await call('api/auth/login', { email: pending.email, password: pending.password });
      signup = null;
      await refreshMe();
      show('account', RETURN_TEXT.ok);
    } catch (error) {
      // Failures stay quiet; only a not-yet-verified address is tried again.
      if (!signupLoginRetry(error?.code) && signup === pending) signup = null;
    } finally {
      signingUp = false;
    }
  }

  const SUBMITS = {
    async login(value) {
      const typed = value('key').trim();
      const key = typed || load(ADMIN_KEY, session) || undefined;
      try {
        await call('api/auth/login', { email: value('email').trim(), password: value('password'), key });
      } catch (error) {
        if (error.code === 'bad_login') {
          say(error.message, true);
          offerRegistration();
          return;
        }
        if (error.code === 'need_key' || error.code === 'bad_key') {
          if (error.code === 'bad_key' && !typed) remove(ADMIN_KEY, session);
          const box = dialog.querySelector('[data-keyfield]');
          const input = box?.querySelector('input');
          if (box) box.hidden = false;
          if (input) {
            input.disabled = false;
            input.focus();
          }
          say(error.message, true);
          return;
        }
        throw error;
      }
      if (typed) save(ADMIN_KEY, typed, session);
      signup = null;
      await refreshMe();
      show('account', RETURN_TEXT.ok);
    },
    async register(value) {
      const email = value('email').trim();
      const password = value('password');
      await call('api/auth/register', { email, password });
      signup = { email, password, at: Date.now(), last: 0, tries: 0 };
      for (const delay of SIGNUP_LOGIN.schedule) win.setTimeout(signupLogin, delay);
      say(`验证信已寄到 ${email}，点信里的链接即完成注册（24 小时内有效），验证后回到这一页即自动登录。没收到请看看垃圾邮件。`);
    },
    async forgot(value) {
      await call('api/auth/reset', { email: value('email').trim() });
      say('若这个邮箱注册过，重设链接已寄出，1 小时内有效。');
    },
    async reset(value) {
      await call('api/auth/reset/confirm', { token: resetToken, password: value('password') });
      resetToken = '';
      linkInfo = null;
      await refreshMe();
      show('account', '新密码已设好，其他设备上的登录已一并退出。');
    },
    async confirm() {
      await call('api/auth/link/confirm', { token: resetToken });
      resetToken = '';
      linkInfo = null;
      signup = null;
      await refreshMe();
      show('account', RETURN_TEXT.ok);
    },
  };

  async function appleWay(action) {
    if (!appleNative || !apple.enabled) throw failure(APPLE_OFF, 'apple_off');
    const linking = action === 'apple-link';
    const before = cache.account?.id ?? null;
    const challenge = await call('api/auth/apple/start', { mode: linking ? 'link' : 'login' });
    const result = await appleNative(challenge);
    if (result?.cancelled) {
      say('已取消 Apple 登录。');
      return;
    }
    if (result?.state !== challenge.state || (cache.account?.id ?? null) !== before) {
      throw failure('账号状态已变，请重新登录', 'changed');
    }
    await call('api/auth/apple/finish', { state: result.state, code: result.code });
    await refreshMe();
    if (linking) show(settingsView(), '已绑定 Apple 账号。');
    else show('account', '已登录。');
  }

  const ACTS = {
    close: () => dialog.close(),
    peek: (button) => {
      const input = button.previousElementSibling;
      if (!input) return;
      const shown = input.type === 'password';
      input.type = shown ? 'text' : 'password';
      button.setAttribute('aria-pressed', String(shown));
      button.setAttribute('aria-label', shown ? '隐藏密码' : '显示密码');
      input.focus();
    },
    'apple-login': (button) => busy(button, () => appleWay('apple-login')),
    'apple-link': (button) => busy(button, () => appleWay('apple-link')),
  };

  async function actOnReturn(auth) {
    if (auth === 'reset' || auth === 'confirm') {
      if (!resetToken) return;
      try {
        linkInfo = await call('api/auth/link/peek', { token: resetToken });
      } catch {
        resetToken = '';
        show('signin', RETURN_TEXT.expired, true);
        return;
      }
      show(auth);
    } else if (auth === 'ok') {
      show('account', RETURN_TEXT.ok);
    } else if (auth === 'expired') {
      show('signin', RETURN_TEXT.expired, true);
    } else if (auth === 'linked') {
      show(settingsView(), RETURN_TEXT.linked);
    } else if (auth) {
      show(signedIn() ? settingsView() : 'signin', RETURN_TEXT[auth], auth !== 'google-cancel');
    }
  }

  const entry = doc.createElement('button');
  entry.type = 'button';
  entry.className = 'account-entry';
  entry.setAttribute('aria-haspopup', 'dialog');
  entry.setAttribute('aria-controls', 'accountDialog');
  const dialog = doc.createElement('dialog');
  dialog.id = 'accountDialog';
  dialog.className = 'sheet acct';
  dialog.setAttribute('aria-labelledby', 'accountTitle');
  doc.body.append(entry, dialog);

  entry.addEventListener('click', () => {
    show(entryView({ signedIn: signedIn(), seen: load(SEEN_KEY) }));
    if (!meAnswered) refreshMe().catch(() => {});
  });
  win.addEventListener('vesmire:account-settings', () => {
    if (signedIn() && VIEWS.settings) show('settings');
    else show(entryView({ signedIn: signedIn(), seen: load(SEEN_KEY) }), signedIn() ? '' : '先登录，再改账号设置。');
  });
  dialog.addEventListener('click', (event) => {
    const go = event.target.closest?.('[data-go]');
    if (go && dialog.contains(go)) {
      event.preventDefault();
      const typed = dialog.querySelector('input[name="email"]')?.value.trim() ?? '';
      show(go.dataset.go);
      const email = dialog.querySelector('input[name="email"]');
      if (typed && email && email.value === '') email.value = typed;
      return;
    }
    const act = event.target.closest?.('[data-act]');
    if (act && dialog.contains(act)) ACTS[act.dataset.act]?.(act, event);
  });
  dialog.addEventListener('click', (event) => {
    if (event.target !== dialog) return;
    const box = dialog.getBoundingClientRect();
    const inside = event.clientX >= box.left && event.clientX <= box.right
      && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside) dialog.close();
  });
  dialog.addEventListener('submit', (event) => {
    event.preventDefault();
    const form = event.target;
    const handler = SUBMITS[form.dataset?.form];
    if (!handler) return;
    const value = (name) => {
      const element = form.elements.namedItem(name);
      return element && typeof element.value === 'string' ? element.value : '';
    };
    const button = [...form.querySelectorAll('button')].find((b) => b.type !== 'button') ?? null;
    busy(button, () => handler(value, form));
  });

  const ctx = {
    win, doc, storage, session, dialog, cache, hooks, VIEWS, SUBMITS, ACTS, G_MARK, ADMIN_KEY,
    call, refreshMe, show, say, busy, persist, render, load, save, remove, head, field, actions, esc, here, failure,
    signedIn, view: () => view, google: () => google, apple: () => apple, appleNative,
  };
  const sync = mountSync(ctx);
  mountSettings(ctx);
  mountCipher(ctx);

  // A return on the address is read once and taken off it, so that a reload,
  // a bookmark or a shared address does not repeat it and no token stays.
  const { auth, token } = parseReturn(win.location.search);
  if (auth) {
    win.history.replaceState(win.history.state, '', win.location.pathname + stripReturn(win.location.search)
      + win.location.hash);
    resetToken = token;
  }

  render();

  (async () => {
    if (cache.account) syncSoon(0);
    try {
      await refreshMe();
    } catch {
      if (cache.account) syncSoon(0);
    }
    render();
    await actOnReturn(auth);
  })();

  win.addEventListener('focus', () => signupLogin());
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'visible') signupLogin();
  });

  return {
    entry, dialog, syncNow: sync.syncNow, syncSoon: sync.syncSoon, syncState: sync.syncState, lockLine: sync.lockLine,
    dropLocal: sync.dropLocal,
  };
}

if (typeof document !== 'undefined' && document.body) mountAccount(window);
