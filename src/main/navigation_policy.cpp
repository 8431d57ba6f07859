#include "main/navigation_policy.hpp"

#include "main/app_origin.hpp"

namespace vesmire {

// Until addresses can be handed to the system, the page stays on its own
// origin and the browser-internal addresses; everything else is refused.
bool navigation_policy(const platform::AppHandle&, const std::string& url) {
  std::string own = std::string(APP_SCHEME) + ":";
  return url.starts_with(own) || url.starts_with("about:") || url.starts_with("blob:");
}

// The page is not told about focus changes yet.
void relay_window_focus(platform::Window&, const platform::WindowEvent&) {}

}  // namespace vesmire
