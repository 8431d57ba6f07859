#include "main/sign_in_return.hpp"

#include "main/main_window.hpp"
#include "platform/window.hpp"

namespace vesmire {

std::string auth_return_address(std::string_view url, std::string_view word) {
  std::size_t hash = url.find('#');
  std::string_view fragment = hash == std::string_view::npos ? std::string_view() : url.substr(hash);
  std::string_view before = url.substr(0, hash);
  before = before.substr(0, before.find('?'));
  return std::string(before) + "?auth=" + std::string(word) + std::string(fragment);
}

void reload_main_with_auth(const platform::AppHandle& app, const std::string& word) {
  // Window operations belong to the UI thread; a refusal drops the result.
  app.run_on_main_thread([app, word] {
    auto window = platform::get_window(app, MAIN_WINDOW_LABEL);
    if (!window) return;
    std::string current = window->url();
    if (current.empty()) return;
    window->load_url(auth_return_address(current, word));
  });
}

}  // namespace vesmire
