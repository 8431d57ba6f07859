// The acts of a typed path over a page's digit fields, as a person makes them.
// A string is typed key by key; `{ slow }` is typed key by key with the page's
// clock run on between the keys; `{ click }` clicks a field that has no focus
// (which selects its text); `{ again, at }` clicks the focused field once more
// at its left end, middle or right end (a caret); `{ paste }` pastes through
// the clipboard; `{ press }` presses a key or a chord. `locate` turns a field's
// name in the path into its selector.

/** Lets a page read and write the clipboard, for `{ paste }`. */
export const allowClipboard = (context) => context.grantPermissions(['clipboard-read', 'clipboard-write']);

export async function typingAct(page, a, locate = (name) => name) {
  if (typeof a === 'string') return page.keyboard.type(a);
  if (a.slow) {
    for (const key of a.slow) {
      await page.keyboard.type(key);
      await page.clock.runFor(1000);
    }
    return undefined;
  }
  if (a.click) {
    await page.evaluate(() => document.activeElement?.blur());
    return page.click(locate(a.click));
  }
  if (a.again) {
    const box = await page.locator(locate(a.again)).boundingBox();
    const x = a.at === 'left' ? 1 : a.at === 'middle' ? box.width / 2 : box.width - 1;
    return page.mouse.click(box.x + x, box.y + box.height / 2);
  }
  if (a.paste) {
    await page.evaluate((t) => navigator.clipboard.writeText(t), a.paste);
    return page.keyboard.press('ControlOrMeta+V');
  }
  return page.keyboard.press(a.press);
}
