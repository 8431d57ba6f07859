#include "main/outside_link.hpp"

#include "main/main_window.hpp"
#include "main/navigation_policy.hpp"
#include "main/shell_dialogs.hpp"
#include "platform/application.hpp"
#include "platform/dialog.hpp"
#include "url/url.hpp"

namespace vesmire {

bool opens_outside(const platform::LinkClick& click) {
  std::optional<Url> url = read_address(click.url);
  if (!url) return false;
  const std::string& scheme = url->scheme;
  if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") return false;
  // Only the primary button (or a click without one, from the keyboard) makes a click.
  if (click.button > 1) return false;
  if (click.ctrl || click.shift) return true;
  return click.new_window && !click.meta && !click.alt;
}

}  // namespace vesmire

namespace vesmire {

std::optional<std::string> outside_address(const platform::LinkClick& click, const Url& service) {
  if (opens_outside(click)) return click.url;
  // A plain navigation to such a link reaches the navigation policy, which sends it out too.
  if (!click.new_window) return std::nullopt;
  std::optional<Url> url = read_address(click.url);
  if (!url) return std::nullopt;
  return service_file_address(*url, service);
}

void open_outside(const platform::AppHandle& app, const std::string& address) {
  std::optional<Url> url = read_address(address);
  bool web = url && (url->scheme == "http" || url->scheme == "https");
  // Over the page whose link it was, as one of its dialogs.
  auto tell = [app, address] {
    if (auto window = platform::get_window(app, MAIN_WINDOW_LABEL))
      window->show_page_notice(browser_failed_notice(address));
    else
      platform::show_message(app, browser_failed_notice(address));
  };
  if (!platform::open_url(app, address, web ? std::function<void()>(tell) : nullptr) && web) tell();
}

}  // namespace vesmire
