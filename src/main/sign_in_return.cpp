#include "main/sign_in_return.hpp"

#include "main/main_window.hpp"
#include "platform/window.hpp"
#include "url/url.hpp"

namespace vesmire {

std::optional<std::string> auth_return_address(std::string_view url, std::string_view word) {
  auto address = read_address(url);
  // Without a host ("about:blank") the address is no page of ours to return to.
  if (!address || address->host.empty()) return std::nullopt;
  address->query = "auth=" + std::string(word);
  return address->serialize();
}

void reload_main_with_auth(const platform::AppHandle& app, const std::string& word) {
  // Window operations belong to the UI thread; a refusal drops the result.
  app.run_on_main_thread([app, word] {
    auto window = platform::get_window(app, MAIN_WINDOW_LABEL);
    if (!window) return;
    auto address = auth_return_address(window->url(), word);
    if (!address) return;
    // Pages that ask before leaving an unsaved draft stand aside for this reload.
    window->eval("document.dispatchEvent(new Event('shared:reload'))");
    window->load_url(*address);
  });
}

}  // namespace vesmire
