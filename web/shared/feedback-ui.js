// The feedback dialog: a message, a signature, and a POST to api/feedback
// through the program's forwarding. What the user typed survives any failure.
import { esc } from './html.js';
import { confirmInScript } from './language-ui.js';
import { fetchText } from './time-limit.js';

const CLOSE_ICON = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6l12 12M18 6L6 18"/></svg>';
const HEAD = '<header class="sheet__head"><span class="seal seal--vesmire sheet__seal" aria-hidden="true"></span>'
  + '<h2 id="feedbackTitle">意见反馈</h2></header>';
const CLOSE = `<button type="button" class="sheet__close" data-fb="close" aria-label="关闭">${CLOSE_ICON}</button>`;
const NO_REPLY = '连不上服务器，请检查网络后再试。';
const NOT_SENT = '没有寄出，请稍后再试。';
const UNSENT = '留言还没寄出，确定关闭吗？';

// The account rules arrive with the account client; until then nobody is
// signed in as far as this form knows.
let accountRules = null;
function signedInEmail(win) {
  accountRules ??= import('./account.js').catch(() => null);
  return accountRules.then((rules) => {
    if (!rules?.readCache) return '';
    const cache = rules.readCache(win.localStorage.getItem(rules.CACHE_KEY ?? 'account.v1'));
    const email = cache?.account?.email;
    return typeof email === 'string' && email.includes('@') ? email : '';
  }).catch(() => '');
}

function formHtml(email) {
  return `${HEAD}
<p class="sheet__lead">您的建议和反馈对我们至关重要。哪里不好用、想添什么术数、哪处排盘看着不对，都可以告诉我们。</p>
<form data-form="feedback" novalidate>
  <div class="acct__field"><label class="acct__label" for="fb-message">留言</label>
    <textarea id="fb-message" name="message" rows="6" maxlength="2000" required></textarea></div>
  <fieldset class="fb__sign"><legend>署名</legend>
    <label class="fb__opt"><input type="radio" name="sign" value="email" checked><span>邮箱地址<small>（如果您需要我们联系您）</small></span></label>
    <div class="acct__field fb__name" data-for="email"><input type="email" name="contact" maxlength="254" autocomplete="email" aria-label="联系邮箱" placeholder="您的邮箱" required value="${esc(email)}"></div>
    <label class="fb__opt"><input type="radio" name="sign" value="name"><span>自己填写</span></label>
    <div class="acct__field fb__name" data-for="name" hidden><input type="text" name="name" maxlength="40" aria-label="署名" placeholder="怎么称呼您" required disabled></div>
    <label class="fb__opt"><input type="radio" name="sign" value="anon"><span>匿名</span></label>
    <div class="acct__field fb__room" hidden aria-hidden="true"><input type="text" tabindex="-1" disabled></div>
  </fieldset>
  <button type="submit" class="sheet__btn sheet__btn--main sheet__btn--wide">寄出</button>
</form>
<p class="sheet__message" hidden></p>
${CLOSE}`;
}

const THANKS = `${HEAD}
<p class="sheet__lead">已收到，谢谢您！每一条我们都会认真看。</p>
<div class="sheet__actions"><button type="button" class="sheet__btn sheet__btn--main" data-fb="close">好</button></div>
${CLOSE}`;

export function mountFeedback(doc) {
  const win = doc.defaultView;
  const dialog = doc.createElement('dialog');
  dialog.className = 'sheet fb';
  dialog.setAttribute('aria-labelledby', 'feedbackTitle');
  doc.body.append(dialog);
  let sent = false;

  const unsent = () => {
    const field = dialog.querySelector('#fb-message');
    return !sent && Boolean(field) && field.value.trim() !== '';
  };
  const close = () => {
    if (unsent() && !confirmInScript(win, UNSENT)) return;
    dialog.close();
  };

  async function open() {
    sent = false;
    dialog.innerHTML = formHtml('');
    if (!dialog.open) dialog.showModal();
    dialog.querySelector('#fb-message').focus();
    const email = await signedInEmail(win);
    const contact = dialog.querySelector('input[name="contact"]');
    if (email && contact && contact.value === '') contact.value = email;
  }

  function choose(sign) {
    // No field for the anonymous choice, but its room: the form keeps its height.
    dialog.querySelector('.fb__room').hidden = sign !== 'anon';
    for (const row of dialog.querySelectorAll('.fb__name')) {
      const on = row.dataset.for === sign;
      row.hidden = !on;
      const input = row.querySelector('input');
      input.disabled = !on;
      if (on) input.focus();
    }
  }

  async function submit(form) {
    if (!form.reportValidity()) return;
    const button = form.querySelector('button[type="submit"]');
    const message = dialog.querySelector('.sheet__message');
    const data = new FormData(form);
    const sign = data.get('sign') ?? 'anon';
    const body = {
      message: String(data.get('message') ?? ''),
      sign,
      name: String((sign === 'email' ? data.get('contact') : data.get('name')) ?? ''),
      page: win.location.pathname,
    };
    button.disabled = true;
    message.hidden = true;
    try {
      let reply;
      let json = null;
      try {
        const { res, text } = await fetchText(win, 'api/feedback', {
          method: 'POST',
          credentials: 'same-origin',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(body),
        });
        reply = res;
        if ((reply.headers.get('Content-Type') ?? '').includes('json')) json = JSON.parse(text);
      } catch (error) {
        // An answer whose body broke off still says by its status whether the message went.
        if (!reply && !error.res) throw new Error(NO_REPLY);
        reply ??= error.res;
        json = null;
      }
      if (!reply.ok) throw new Error(typeof json?.message === 'string' && json.message ? json.message : NOT_SENT);
      sent = true;
      dialog.innerHTML = THANKS;
      dialog.querySelector('.sheet__btn--main').focus();
    } catch (error) {
      message.textContent = error.message || NOT_SENT;
      message.classList.add('is-bad');
      message.hidden = false;
      button.disabled = false;
    }
  }

  dialog.addEventListener('click', (event) => {
    if (event.target === dialog) {
      const r = dialog.getBoundingClientRect();
      const inside = event.clientX >= r.left && event.clientX <= r.right && event.clientY >= r.top && event.clientY <= r.bottom;
      if (!inside) close();
      return;
    }
    if (event.target.closest('[data-fb="close"]')) close();
  });
  dialog.addEventListener('change', (event) => {
    if (event.target.name === 'sign') choose(event.target.value);
  });
  dialog.addEventListener('submit', (event) => {
    event.preventDefault();
    submit(event.target);
  });
  // Escape closes a modal by itself; ask first when a message would be lost.
  dialog.addEventListener('cancel', (event) => {
    if (unsent() && !confirmInScript(win, UNSENT)) event.preventDefault();
  });
  return { dialog, open };
}
