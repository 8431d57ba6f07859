#pragma once
// What a page heard of the keys and presses a window test gave it, in the
// order it heard them: each line the page's time, the event, the field it
// went to (a dial cell's key, or the element's id), what it carried (a
// mouse event its count of presses, x2 in a double click), the time
// the event was given (`given`, which the engine keeps from the display
// server, so a press heard after a later key shows it), and then the focused
// field with its value and selection. Printed when a test fails, it tells a
// key lost or taken out of the order typed from a rule that went wrong.
#include <cstdlib>
#include <string>

#include "real_page.hpp"

namespace input_log {

inline constexpr const char* INSTALL = R"JS(
if (!window.inputLog) {
  window.inputLog = [];
  const start = performance.now();
  const nameOf = (el) => el?.closest?.('.cell')?.dataset.key ?? (el?.id || el?.nodeName || '');
  const fieldNow = () => {
    const f = document.activeElement;
    const text = f && 'value' in f ? ` ${JSON.stringify(f.value)} ${f.selectionStart}-${f.selectionEnd}` : '';
    return `${nameOf(f)}${text}`;
  };
  const note = (e) => {
    const presses = e instanceof MouseEvent ? `x${e.detail}` : null;
    const what = [e.key, e.inputType, e.data, presses].filter((v) => v != null && v !== '').join(' ');
    inputLog.push(`${Math.round(performance.now() - start)} ${e.type} ${nameOf(e.target)} ${what}` +
      `${e.defaultPrevented ? ' (prevented)' : ''} given ${Math.round(e.timeStamp - start)} | ${fieldNow()}`);
  };
  for (const type of ['mousedown', 'mouseup', 'click', 'keydown', 'keyup', 'beforeinput', 'input',
                      'focus', 'blur', 'selectionchange'])
    addEventListener(type, note, true);
  // Keys arrive after they are sent: a test waits for them by this count.
  window.keysUp = 0;
  addEventListener('keyup', (e) => { if (!/^(Shift|Control)$/.test(e.key)) keysUp++; }, true);
}
)JS";

// Starts the log on the page the window shows (once; a new page needs it again).
inline void install(const vesmire::platform::Window& window) { real_page::page(window, INSTALL); }

// How many keys the page has had, by their release (Shift and Control aside).
inline int keys_up(const vesmire::platform::Window& window) {
  return std::atoi(real_page::page(window, "return keysUp").c_str());
}

// Where each key went, in the order the page heard them: the field of each
// keydown (Shift and Control aside), as the log names it, e.g. "m y y d".
inline std::string keys_went_to(const vesmire::platform::Window& window) {
  const std::string names = real_page::page(
      window, "return (window.inputLog ?? []).map((line) => line.split(' '))"
              ".filter((w) => w[1] === 'keydown' && !/^(Shift|Control)$/.test(w[3])).map((w) => w[2]).join(' ')");
  // The page function's JSON string, unquoted: the names carry no quote or backslash.
  return names.size() >= 2 ? names.substr(1, names.size() - 2) : names;
}

// The log so far, a line an event.
inline std::string read(const vesmire::platform::Window& window) {
  std::string lines = real_page::page(window, "return (window.inputLog ?? ['(no log on this page)']).join('\\n')");
  // The page function's JSON string, unquoted for reading.
  std::string out;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (lines[i] == '\\' && i + 2 < lines.size()) {
      char next = lines[++i];
      out += next == 'n' ? '\n' : next;
    } else {
      out += lines[i];
    }
  }
  return "events the page heard:\n" + out;
}

}  // namespace input_log
