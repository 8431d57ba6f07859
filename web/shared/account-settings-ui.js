// The account client's settings: the ways of signing in, the two preferences
// that follow the account between devices (accent colour and the style of the
// link back to the portal), the one-time question about that link, and the
// removal of the account after a fresh proof of identity.
import { googleStart } from './account.js';
import { ACCOUNT_KEY as ACCENT_KEY, LOCAL_KEY as ACCENT_LOCAL_KEY, reconcile, validAccent } from './accent.js';
import { ACCOUNT_KEY as BACK_KEY, PHONE_MEDIA, backAskDue, effectiveBack, validBack } from './back-style.js';
import { lossText } from './account-sync.js';

const BACK_OPTIONS = [
  ['arrow', '印旁箭头（默认）', '页头左边一道箭头，点它回门厅；点印也照样回。',
    '<svg viewBox="0 0 8 14" aria-hidden="true"><path d="M7 1 1 7l6 6" fill="none" stroke="currentColor" stroke-width="1.6"/></svg>'],
  ['seal', '只点朱印', '页头不放箭头，点左上角的朱印回门厅。', ''],
];

export function backChoice(on, titled = true) {
  const options = BACK_OPTIONS.map(([value, name, note, pic]) => {
    const checked = on === value;
    return `<button type="button" class="acct__choice acct__choice--back" role="radio" aria-checked="${checked}"`
      + `${checked ? ' tabindex="-1"' : ''} data-act="back" data-back="${value}">`
      + `<em class="acct__backpic" aria-hidden="true">${pic}<i></i></em>`
      + `<span><b>${name}</b><br><small>${note}</small></span></button>`;
  }).join('');
  return `<section class="acct__cipher"><h3 id="backTitle"${titled ? '' : ' hidden'}>回门厅</h3>`
    + `<div role="radiogroup" aria-labelledby="backTitle">${options}</div>`
    + '<p class="acct__hint">只管电脑与桌面端；手机上一律点朱印回门厅。</p></section>';
}

export function mountSettings(ctx) {
  const { win, doc, dialog } = ctx;
  let backServer = null;
  let backKnown = false;
  let backHref = '';
  let dangerChallenge = null;
  // The unsent records a removal was last confirmed against, as their description.
  let removeAcked = null;

  const hasPassword = () => ctx.cache.account?.hasPassword !== false;

  function setAccountAccent(value) {
    if (value) ctx.save(ACCENT_KEY, value);
    else ctx.remove(ACCENT_KEY);
    win.dispatchEvent(new Event('vesmire:accent'));
  }

  function reconcileAccent(server) {
    const { cache, push } = reconcile({ signedIn: ctx.signedIn(), server, local: ctx.load(ACCENT_LOCAL_KEY) });
    setAccountAccent(cache);
    if (push) ctx.call('api/account/prefs', { accent: push }).catch(() => {});
  }

  function setAccountBack(value) {
    backServer = validBack(value) ? value : null;
    if (backServer) ctx.save(BACK_KEY, backServer);
    else ctx.remove(BACK_KEY);
    win.dispatchEvent(new Event('vesmire:back'));
  }

  async function pickBack(value) {
    await ctx.call('api/account/prefs', { back: value });
    setAccountBack(value);
  }

  function dangerFields() {
    if (hasPassword()) {
      return ctx.field('password', '重输登录密码以验证身份', 'password', 'autocomplete="current-password" maxlength="200"')
        + `<div data-keyfield hidden>${ctx.field('key', '管理员密钥', 'password', 'autocomplete="off" disabled')}</div>`;
    }
    return '<p class="acct__note">请先获取邮件验证码，5 分钟内有效。</p>'
      + '<button type="button" class="sheet__btn" data-act="danger-code">获取邮件验证码</button>'
      + ctx.field('verifyCode', '邮件验证码', 'text',
        'inputmode="numeric" autocomplete="one-time-code" pattern="[0-9]{8}" minlength="8" maxlength="8"');
  }

  async function dangerProof(form, value, action) {
    if (!hasPassword()) {
      if (!dangerChallenge || dangerChallenge.action !== action) throw ctx.failure('请先获取邮件验证码。', 'no_code');
      return { token: dangerChallenge.token, code: value('verifyCode').trim() };
    }
    const typed = value('key').trim();
    const key = typed || ctx.load(ctx.ADMIN_KEY, ctx.session) || undefined;
    try {
      const result = await ctx.call('api/account/reauth', { action, password: value('password'), key });
      return { token: result.token };
    } catch (error) {
      if (error.code === 'need_key' || error.code === 'bad_key') {
        const box = form.querySelector('[data-keyfield]');
        const input = box?.querySelector('input');
        if (box) box.hidden = false;
        if (input) {
          input.disabled = false;
          input.focus();
        }
      }
      throw error;
    }
  }

  function ways() {
    const google = ctx.google();
    const apple = ctx.apple();
    const appleShown = apple.enabled && ctx.appleNative;
    if (!google.enabled && !appleShown) return '';
    let out = '<section class="acct__ways" aria-labelledby="waysTitle"><h3 id="waysTitle">登录方式</h3>';
    if (google.enabled) {
      out += google.email
        ? `<p>${ctx.G_MARK}Google · ${ctx.esc(google.email)} <button type="button" data-act="google-unlink">解除</button></p>`
        : `<p><a href="${ctx.esc(googleStart(ctx.here(), 'link'))}">${ctx.G_MARK}绑定 Google 账号</a></p>`;
    }
    if (appleShown) {
      out += apple.linked ? '<p>Apple · 已绑定</p>'
        : '<p><button type="button" data-act="apple-link">绑定 Apple 账号</button></p>';
    }
    return `${out}</section>`;
  }

  ctx.VIEWS.settings = () => `${ctx.head('账号设置')}<p class="acct__who">${ctx.esc(ctx.cache.account?.email)}</p>`
    + ways() + (ctx.cipherChoice?.() ?? '') + backChoice(effectiveBack(backServer))
    + '<div class="sheet__actions"><button type="button" class="sheet__btn" data-go="account">返回</button></div>'
    + '<p class="acct__danger"><a href="#" data-go="remove">注销账号</a></p>';

  ctx.VIEWS['back-ask'] = () => `${ctx.head('怎样回门厅？')}`
    + '<p class="sheet__lead">各站页头新添了一道返回箭头。你想用哪一种回门厅？</p>'
    + backChoice(null, false) + '<p class="acct__note">以后可在「账号设置 · 回门厅」里改。</p>';

  ctx.VIEWS.remove = () => `${ctx.head('注销账号')}`
    + '<p class="sheet__lead">注销会删除这个账号，连同它在服务器上的一切：同步的卦例命盘、偏好设置，一样不留，也无法撤销。</p>'
    + '<form data-form="remove">'
    + ctx.field('email', '再输一遍本账号的邮箱以确认', 'email', 'autocomplete="off"')
    + dangerFields()
    + '<div class="sheet__actions"><button class="sheet__btn sheet__btn--main">确认注销</button>'
    + '<button type="button" class="sheet__btn" data-go="settings">返回</button></div></form>';

  ctx.ACTS.back = (button) => {
    if (button.getAttribute('aria-checked') === 'true') return;
    ctx.busy(button, async () => {
      await pickBack(button.dataset.back);
      if (ctx.view() === 'back-ask' && backHref) win.location.href = backHref;
      else ctx.show('settings', '已改。');
    });
  };

  ctx.ACTS['google-unlink'] = (button) => ctx.busy(button, async () => {
    await ctx.call('api/auth/google/unlink', {});
    await ctx.refreshMe();
    ctx.show('settings', '已解除 Google 绑定，仍可用邮箱登录。');
  });

  ctx.ACTS['danger-code'] = (button) => ctx.busy(button, async () => {
    const action = ctx.view() === 'remove' ? 'delete' : 'wipe';
    const form = button.form ?? button.closest('form');
    const result = await ctx.call('api/account/reauth', { action });
    if (!form || !form.isConnected) return;
    dangerChallenge = { token: result.token, action };
    ctx.say('验证码已寄到本账号邮箱，5 分钟内有效；没收到请看垃圾邮件。');
    form.elements.namedItem('verifyCode')?.focus();
  });

  ctx.SUBMITS.remove = async (value, form) => {
    // Records that never reached the service would go with the account: say
    // which, and go on only when asked again.
    const lost = lossText(ctx.unsentCounts());
    if (lost && removeAcked !== lost) {
      removeAcked = lost;
      ctx.say(`这台设备上还有没传上服务器的存档（${lost}），注销后一并删除，找不回。确实要注销，请再点一次「确认注销」。`, true);
      return;
    }
    const reauth = await dangerProof(form, value, 'delete');
    const reply = await ctx.call('api/account/delete', { email: value('email').trim(), reauth });
    await ctx.dropLocal({ push: false });
    await ctx.forget();
    ctx.cache.account = null;
    ctx.clearOwner();
    signedOut();
    ctx.persist();
    ctx.render();
    const apple = Array.isArray(reply.warnings) && reply.warnings.includes('apple_revoke_manual');
    ctx.show('signin', apple
      ? '账号已注销。Apple 授权暂未撤销，请到 iPhone 设置 → Apple 账户 → 通过 Apple 登录 → Vesmire，停止使用。'
      : '账号已注销。');
  };

  function signedOut() {
    setAccountAccent(null);
    setAccountBack(null);
    backKnown = false;
  }

  const before = ctx.hooks.afterMe;
  ctx.hooks.afterMe = (me) => {
    before?.(me);
    reconcileAccent(me.prefs?.accent ?? null);
    setAccountBack(ctx.signedIn() ? me.prefs?.back ?? null : null);
    backKnown = ctx.signedIn();
  };
  ctx.hooks.signedOut = signedOut;
  const shown = ctx.hooks.onShow;
  ctx.hooks.onShow = (name) => {
    shown?.(name);
    dangerChallenge = null;
    removeAcked = null;
  };

  win.addEventListener('vesmire:accent-pick', (event) => {
    const detail = event.detail;
    if (!ctx.signedIn() || !validAccent(detail)) return;
    ctx.save(ACCENT_KEY, detail);
    ctx.call('api/account/prefs', { accent: detail }).catch(() => {});
  });

  doc.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const link = event.target.closest?.('a.crown__back, a.seal--home');
    if (!link) return;
    const phone = Boolean(win.matchMedia?.(PHONE_MEDIA).matches);
    if (!backAskDue({ signedIn: ctx.signedIn(), known: backKnown, server: backServer, phone })) return;
    event.preventDefault();
    backHref = link.href;
    ctx.show('back-ask');
  });

  const api = { setAccountAccent, reconcileAccent, setAccountBack, pickBack, dangerFields, dangerProof };
  Object.assign(ctx, api);
  return api;
}
