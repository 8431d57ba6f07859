#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/app_handle.hpp"

namespace vesmire {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view MAIN_WINDOW_TITLE = "Vesmire";

// Tells the shell which script the page shows: once after the document is
// parsed, and on every switch of the page's language switcher.
inline constexpr std::string_view LANGUAGE_SCRIPT =
    "(() => {\n"
    "  const say = v => { if (v) fetch('/__shell/language', { method: 'POST', body: v }).catch(() => {}); };\n"
    "  document.addEventListener('shared:language', e => say(e.detail && e.detail.language));\n"
    "  addEventListener('DOMContentLoaded', () => setTimeout(() => say(document.documentElement.lang), 0));\n"
    "})();";

// A page whose engine ended is loaded again at once, unless it was loaded
// again for that within this long: then its engine ends of the page itself
// (it dies as it loads, or the system is still short of memory), and
// loading it again would only repeat it.
inline constexpr std::chrono::seconds PAGE_RELOAD_SPACING{60};

// Whether a page whose engine ended `now` is loaded again, given when it last
// was for that (nothing when never).
bool reload_ended_page(std::optional<std::chrono::steady_clock::time_point> last_reload,
                       std::chrono::steady_clock::time_point now);

// The initialisation script of the main window: the script and a line feed.
std::string main_window_script();

// Opens window "main" at the app origin's root; the error on failure.
Status open_main_window(const platform::AppHandle& app);

}  // namespace vesmire
