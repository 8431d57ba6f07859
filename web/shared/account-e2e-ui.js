// The account client's end-to-end encryption views: switching it on (with a
// recovery code shown once), unlocking a further device, changing the
// passphrase, recovering, switching off, and wiping the cloud records when
// both secrets are lost. The recovery code lives only in memory while it is
// being switched on; it is copied or saved only when asked.
import {
  PASS_MIN, createMaterial, newRecoveryCode, normalizeRecovery, proofOf, rewrapPassphrase, sealRecord, toB64,
  unlockWithPassphrase, unlockWithRecovery,
} from './e2e.js';
import { refuseUnreadable, stageSealed } from './sync.js';

export const CODE_FILE = 'Vesmire恢复码.txt';

// What is true after a switch whose answer never came, as the account says.
const STILL_OFF = '端到端加密没有开启，请再试一次。';
const STILL_ON = '端到端加密仍开着，请再试一次。';
const ON_ELSEWHERE = '端到端加密已由另一台设备开启，请输那边设的口令解锁。';

/** The passphrase when it is long enough and typed the same twice; else a message. */
export function newPass(pass, again) {
  if (String(pass ?? '').normalize('NFC').length < PASS_MIN) throw new Error(`口令至少 ${PASS_MIN} 位。`);
  if (pass !== again) throw new Error('两遍口令不一致。');
  return pass;
}

/** The text of the recovery-code file. */
export function codeFileText(email, code, when) {
  return ['Vesmire存档恢复码', '', `账号：${email ?? ''}`, `恢复码：${code}`, `生成于：${when.toLocaleString('zh-CN')}`, '',
    '忘了端到端加密的口令时，凭它设新口令。请妥善保存，我们这里没有副本。'].map((line) => `${line}\n`).join('');
}

export function mountCipher(ctx) {
  const { win, dialog } = ctx;
  let pending = null;

  const accountId = () => ctx.cache.account?.id ?? null;
  const isE2e = () => ctx.cache.records?.mode === 'e2e';
  const material = () => ctx.cache.records?.e2e ?? null;
  const hint = `<small class="acct__hint">至少 ${PASS_MIN} 位</small>`;
  const passField = (name, label, aside = '') => ctx.field(name, label, 'password',
    `autocomplete="new-password" minlength="${PASS_MIN}"`, aside);
  const codeField = (name, label) => ctx.field(name, label, 'text',
    'autocomplete="off" autocapitalize="characters" spellcheck="false" translate="no"');
  const oldPass = (name, label, forgot) => ctx.field(name, label, 'password', 'autocomplete="current-password"',
    `<a href="#" class="acct__forgot" data-go="${forgot}">忘了口令</a>`);
  const lead = (text) => `<p class="sheet__lead">${text}</p>`;
  const plain = (label, go) => `<button type="button" class="sheet__btn" data-go="${go}">${label}</button>`;

  function cipherChoice() {
    const on = isE2e();
    const option = (checked, target, name, note) => `<button type="button" class="acct__choice" role="radio"`
      + ` aria-checked="${checked}"${checked ? ' tabindex="-1"' : ` data-go="${target}"`}>`
      + `<span><b>${name}</b><br><small>${note}</small></span></button>`;
    let below = '';
    if (ctx.lockState() === 'locked') {
      below = '<p class="acct__e2e is-bad">这台设备尚未解锁 · <a href="#" data-go="unlock">输口令解锁</a></p>';
    } else if (on) {
      below = '<p class="acct__e2e"><a href="#" data-go="e2e-change">改口令</a></p>';
    }
    return '<section class="acct__cipher"><h3 id="cipherTitle">存档加密</h3>'
      + '<div role="radiogroup" aria-labelledby="cipherTitle">'
      + option(!on, 'e2e-off', '服务端加密（默认）', '存档在服务器上加密保存，不必记密钥，忘了什么也不丢。')
      + option(on, 'e2e', '端到端加密',
        '存档先在设备上加密再上传，连我们也打不开；须设口令、记下一串恢复码，两样都丢了，云端存档无法恢复。')
      + `</div>${below}</section>`;
  }

  Object.assign(ctx.VIEWS, {
    e2e: () => (isE2e()
      ? `${ctx.head('端到端加密')}${lead('已开启。存档先在设备上加密再上传，服务器上只有密文，连我们也打不开。')}`
        + `<div class="sheet__actions">${plain('改口令', 'e2e-change')}${plain('关闭端到端加密', 'e2e-off')}`
        + `${plain('返回', 'settings')}</div>`
      : `${ctx.head('改用端到端加密')}${lead('存档先在设备上用你的口令加密再上传，服务器上只有密文，连我们也打不开。')}`
        + '<ul class="acct__points"><li>口令与登录密码分开。换设备时输一回，那台设备记到退出登录为止。</li>'
        + '<li>开启时给你一串恢复码，忘了口令凭它设新口令。</li>'
        + '<li>口令与恢复码都丢了，云端存档只能清空，再由各设备上留着的那份重新传上；哪台设备也没留，就找不回了。</li></ul>'
        + `<form data-form="e2e-pass">${passField('pass', '口令', hint)}${passField('pass2', '再输一遍')}`
        + `${ctx.actions('下一步', 'settings')}</form>`),
    'e2e-code': () => {
      const groups = (pending?.code ?? '').split('-').map((g) => `<span>${ctx.esc(g)}</span>`).join('-');
      return `${ctx.head('抄下恢复码')}${lead('忘了口令时凭它设新口令。请抄在纸上或存进密码管理器，我们这里没有副本。')}`
        + `<p class="acct__code" translate="no">${groups}</p>`
        + '<p class="acct__alt"><a href="#" data-act="code-copy">复制</a> · <a href="#" data-act="code-save">存成文件</a></p>'
        + `<form data-form="e2e-code">${codeField('code', '照抄一遍，确认抄对了')}${ctx.actions('开启端到端加密', 'e2e')}</form>`;
    },
    unlock: () => `${ctx.head('解锁存档')}${lead('这个账号的存档已端到端加密。输口令解开，这台设备记到退出登录为止。')}`
      + `<form data-form="unlock">${oldPass('pass', '口令', 'recover')}${ctx.actions('解锁', 'account')}</form>`,
    recover: () => `${ctx.head('凭恢复码设新口令')}<form data-form="recover">${codeField('code', '恢复码')}`
      + `${passField('pass', '新口令', hint)}${passField('pass2', '再输一遍')}${ctx.actions('设新口令并解锁', 'unlock')}</form>`
      + '<p class="acct__alt"><a href="#" data-go="wipe">口令与恢复码都丢了</a></p>',
    wipe: () => `${ctx.head('清空云端存档')}`
      + lead('没有口令或恢复码，服务器上的密文谁也解不开，只能清空。清空后改回服务端加密，各台已登录设备上留着的存档会自动重新传上来；哪台设备也没留，就找不回了。')
      + `<form data-form="wipe">${ctx.field('email', '再输一遍本账号的邮箱以确认', 'email', 'autocomplete="off"')}`
      + `${ctx.dangerFields()}${ctx.actions('清空云端存档', 'recover')}</form>`,
    'e2e-change': () => `${ctx.head('改口令')}<form data-form="e2e-change">${oldPass('old', '原口令', 'recover')}`
      + `${passField('pass', '新口令', hint)}${passField('pass2', '再输一遍')}${ctx.actions('改口令', 'settings')}</form>`,
    'e2e-off': () => `${ctx.head('关闭端到端加密')}`
      + lead('关闭后，钥匙交由服务器以主密钥保管，存档即刻改回服务端加密，我们又能读到。口令与恢复码随之作废。')
      + `<form data-form="e2e-off">${oldPass('pass', '再输一遍口令以确认', 'e2e-off-code')}${ctx.actions('确认关闭', 'settings')}</form>`,
    'e2e-off-code': () => `${ctx.head('关闭端到端加密')}${lead('凭恢复码关闭。关闭后存档改回服务端加密，口令与恢复码随之作废。')}`
      + `<form data-form="e2e-off">${codeField('code', '恢复码')}${ctx.actions('确认关闭', 'e2e-off')}</form>`,
    'cipher-ask': () => `${ctx.head('要不要端到端加密？')}`
      + '<p class="sheet__lead">卦例已存好。存档默认用<b>服务端加密</b>：在服务器上加密保存，不必记任何密钥，忘了什么也不丢。</p>'
      + '<ul class="acct__points"><li>改用<b>端到端加密</b>，存档先在设备上加密再上传，连我们也打不开。</li>'
      + '<li>但要设一个口令，并记下一串我们生成的恢复码（密钥）；口令与恢复码都丢了，保存的卦例无法恢复。</li>'
      + '<li>以后可在「账号设置 · 存档加密」里随时改。</li></ul>'
      + '<div class="sheet__actions"><button type="button" class="sheet__btn sheet__btn--main" data-act="close">不用，服务端加密</button>'
      + '<button type="button" class="sheet__btn sheet__btn--main" data-go="e2e">要，端到端加密</button></div>',
  });

  const wrong = (message) => () => {
    throw new Error(message);
  };

  // A switch that ended without an answer may have been made: the account is
  // asked again, and what it says is what the page tells. Still no answer:
  // the first failure stands.
  async function askAgain(error) {
    if (error?.code !== 'offline') throw error;
    try {
      await ctx.refreshMe();
    } catch {
      throw error;
    }
  }

  Object.assign(ctx.SUBMITS, {
    'e2e-pass': async (value) => {
      // Said before a recovery code is made and copied, not only at the end.
      if (ctx.storage) refuseUnreadable(ctx.storage);
      pending = { pass: newPass(value('pass'), value('pass2')), code: newRecoveryCode() };
      ctx.show('e2e-code');
    },
    'e2e-code': async (value) => {
      if (!pending) {
        ctx.show('e2e');
        return;
      }
      if (normalizeRecovery(value('code')) !== normalizeRecovery(pending.code)) {
        throw new Error('与上面的恢复码对不上，请照着再抄一遍。');
      }
      const id = accountId();
      ctx.say('正在生成钥匙……');
      const { material: made, keys } = await createMaterial({ accountId: id, passphrase: pending.pass, recovery: pending.code });
      for (let attempt = 0; ; attempt += 1) {
        ctx.say('正在加密已有存档……');
        await ctx.syncNow();
        const seal = (store, rid, json) => sealRecord(keys, id, store, rid, json);
        const send = (body) => ctx.call('api/records/e2e/stage', body);
        const version = await stageSealed(ctx.storage, id, seal, send);
        try {
          await ctx.call('api/records/e2e/enable', { material: made, version });
          break;
        } catch (error) {
          if (error.code === 'offline') {
            await askAgain(error);
            if (material()?.check === made.check) break;
            throw new Error(isE2e() ? ON_ELSEWHERE : STILL_OFF);
          }
          if (error.code !== 'records_changed' || attempt >= 2) throw error;
        }
      }
      pending = null;
      await ctx.remember(keys, made.check);
      await ctx.refreshMe();
      ctx.syncSoon(0);
      ctx.show('settings', '端到端加密已开启。');
    },
    unlock: async (value) => {
      ctx.say('正在解锁……');
      const m = material();
      if (!m) {
        ctx.show('account');
        return;
      }
      const { keys } = await unlockWithPassphrase(m, accountId(), value('pass')).catch(wrong('口令不对。'));
      await ctx.remember(keys, m.check);
      ctx.syncSoon(0);
      ctx.show('account', '已解锁，存档接着同步。');
    },
    recover: (value) => rewrap(value, 'recover'),
    'e2e-change': (value) => rewrap(value, 'change'),
    'e2e-off': async (value, form) => {
      const m = material();
      if (!m) {
        ctx.show('settings');
        return;
      }
      ctx.say('正在核对……');
      const { secret } = form.elements.namedItem('code')
        ? await unlockWithRecovery(m, accountId(), value('code')).catch(wrong('恢复码不对，请核对后再输。'))
        : await unlockWithPassphrase(m, accountId(), value('pass')).catch(wrong('口令不对。'));
      try {
        await ctx.call('api/records/e2e/disable', { secret: toB64(secret) });
      } catch (error) {
        await askAgain(error);
        if (isE2e()) throw new Error(STILL_ON);
      }
      await ctx.forget();
      await ctx.refreshMe();
      ctx.syncSoon(0);
      ctx.show('settings', '端到端加密已关闭，存档已改回服务端加密。');
    },
    wipe: async (value, form) => {
      const reauth = await ctx.dangerProof(form, value, 'wipe');
      await ctx.call('api/records/e2e/wipe', { email: value('email').trim(), reauth });
      await ctx.forget();
      await ctx.refreshMe();
      ctx.say('正在把本机存档重新传上……');
      await ctx.syncNow().catch(() => {});
      ctx.show('account', '云端存档已清空，本机的存档已重新传上。');
    },
  });

  async function rewrap(value, kind) {
    const m = material();
    if (!m) {
      ctx.show('account');
      return;
    }
    const pass = newPass(value('pass'), value('pass2'));
    const id = accountId();
    let opened;
    if (kind === 'recover') {
      ctx.say('正在核对恢复码……');
      opened = await unlockWithRecovery(m, id, value('code')).catch(wrong('恢复码不对，请核对后再输。'));
    } else {
      ctx.say('正在核对原口令……');
      opened = await unlockWithPassphrase(m, id, value('old')).catch(wrong('原口令不对。'));
    }
    const proof = await proofOf(opened.keys, id);
    const part = await rewrapPassphrase({ accountId: id, secret: opened.secret, passphrase: pass });
    await ctx.call('api/records/e2e/passphrase', { proof, pass: part });
    await ctx.remember(opened.keys, m.check);
    await ctx.refreshMe();
    ctx.syncSoon(0);
    if (kind === 'recover') ctx.show('account', '新口令已设好，存档已解锁。');
    else ctx.show('settings', '口令已改好，已解锁的设备不必重输。');
  }

  Object.assign(ctx.ACTS, {
    'code-copy': (link, event) => {
      event?.preventDefault();
      const clipboard = win.navigator?.clipboard;
      if (!clipboard?.writeText) return;
      clipboard.writeText(pending?.code ?? '').then(() => ctx.say('已复制。'), () => ctx.say('复制不了，请手抄。', true));
    },
    'code-save': (link, event) => {
      event?.preventDefault();
      if (!pending) return;
      const text = codeFileText(ctx.cache.account?.email, pending.code, new Date());
      const url = win.URL.createObjectURL(new win.Blob([text], { type: 'text/plain;charset=utf-8' }));
      const a = win.document.createElement('a');
      a.href = url;
      a.download = CODE_FILE;
      a.hidden = true;
      win.document.body.append(a);
      a.click();
      a.remove();
      win.setTimeout(() => win.URL.revokeObjectURL(url), 1000);
    },
  });

  // The recovery code is shown once: leaving its view or closing the dialog
  // forgets it, and going back to the passphrase step makes a new one.
  const shown = ctx.hooks.onShow;
  ctx.hooks.onShow = (name) => {
    shown?.(name);
    if (name !== 'e2e-code') pending = null;
  };
  dialog.addEventListener('close', () => {
    pending = null;
  });

  // The desktop program saves the file itself and says where it went. The
  // path is shown as it is, never repainted into the other script.
  win.document.addEventListener('shell:download', (event) => {
    if (!dialog.open || !pending) return;
    const { state, path } = event.detail ?? {};
    if (state === 'cancelled') return ctx.say('没有存成文件。');
    if (state !== 'saved') return ctx.say('文件没有存成，请复制或手抄恢复码。', true);
    ctx.say('恢复码已存到 ');
    const where = win.document.createElement('span');
    where.translate = false;
    where.textContent = String(path ?? '');
    dialog.querySelector('.sheet__message')?.append(where);
  });

  ctx.cipherChoice = cipherChoice;
  return { cipherChoice, newPass };
}
