// The four-pillar page's Chromium helpers, shared by its test files.
// The present is fixed at 2026-03-15 10:20 in Shanghai.
import assert from 'node:assert/strict';
import { openPage, pageSuite } from './harness.js';

export const NOW = new Date('2026-03-15T10:20:00+08:00');
export const BIRTH_PILLARS = '庚午 辛巳 丁丑 甲辰';

const suite = pageSuite();

// A fresh context (empty storage unless seeded once) and the page opened in it.
export function open(path = 'bazi.html', { seed = null, init = null, timezoneId = 'Asia/Shanghai', install = false } = {}) {
  return openPage(suite, path, {
    contextOptions: { timezoneId }, seed, seedFlag: 'localStorage', init, now: NOW, install, ready: '#grid .zi', attached: true,
  });
}

export const text = (page, sel) => page.locator(sel).innerText();
export const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

// Types a whole moment into a dial: each full cell commits and moves on.
export async function typeMoment(page, host, [y, m, d, h, mi]) {
  await page.click(`${host} .cell[data-key="y"] input`);
  const p2 = (v) => String(v).padStart(2, '0');
  await page.keyboard.type(`${String(y).padStart(4, '0')}${p2(m)}${p2(d)}${p2(h)}${p2(mi)}`);
}

export const crown = (page) => text(page, '#crownBazi');

export async function addBirth(page, name, moment, sex = '1') {
  await page.click('#newSavedChart');
  await page.fill('#savedName', name);
  await page.check(`input[name="benSex"][value="${sex}"]`);
  await typeMoment(page, '#formCells', moment);
  assert.match(await text(page, '#formPreview'), /^四柱\u3000/);
  await saveForm(page);
}

// Saves the panel's form; resolves once the panel says how it went (opening
// the form, new or for an edit, cleared its message).
export async function saveForm(page) {
  await page.click('#saveChart');
  await page.waitForFunction(() => !document.getElementById('savedMessage').hidden);
}

