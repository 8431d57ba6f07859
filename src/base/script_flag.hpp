#pragma once
// Which script the page shows: 0 Simplified (at start), 1 Traditional. Only the
// language endpoint writes it; the menu, the shell's dialogs, the update check
// and the webview's languages read it when they need it, and keep no copy.
#include <atomic>
#include <cstdint>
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

}  // namespace vesmire
