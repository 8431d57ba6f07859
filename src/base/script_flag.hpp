#pragma once
// Which script the page shows: 0 Simplified (at start), 1 Traditional. Only the
// language endpoint writes it (and a start that finds the program already
// open, from what the open run noted); the menu, the shell's dialogs, the
// update check and the webview's languages read it when they need it, and
// keep no copy.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vesmire {

inline std::atomic<std::uint8_t> TRADITIONAL{0};

// One text of the shell in both scripts.
struct ScriptText {
  std::string_view simplified, traditional;
};

// The text in the script that TRADITIONAL names now.
inline std::string in_current_script(const ScriptText& text) {
  return std::string(TRADITIONAL.load() ? text.traditional : text.simplified);
}

// The same with each "{}" in it replaced by the next of `values`, in order: a
// sentence with names or numbers in it is written whole in both scripts.
inline std::string in_current_script(const ScriptText& text, std::initializer_list<std::string_view> values) {
  std::string_view rest = TRADITIONAL.load() ? text.traditional : text.simplified;
  std::string out;
  auto value = values.begin();
  for (auto at = rest.find("{}"); at != std::string_view::npos && value != values.end(); at = rest.find("{}")) {
    out.append(rest.substr(0, at)).append(*value++);
    rest.remove_prefix(at + 2);
  }
  return out.append(rest);
}

}  // namespace vesmire
