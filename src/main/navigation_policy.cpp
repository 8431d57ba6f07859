#include "main/navigation_policy.hpp"

#include <memory>

#include "assets/app_config.hpp"
#include "main/app_origin.hpp"
#include "main/main_window.hpp"
#include "platform/application.hpp"

namespace vesmire {

namespace {

bool is_service_https(const ParsedUrl& url) {
  return url.scheme == "https" && url.host && *url.host == config::service_host;
}

// The same path, query and fragment on the app origin.
std::string on_app_origin(const ParsedUrl& url) {
  std::string address = APP_ORIGIN + url.path;
  if (url.query) address += "?" + *url.query;
  if (url.fragment) address += "#" + *url.fragment;
  return address;
}

}  // namespace

bool is_internal_url(const ParsedUrl& url) {
  if (url.scheme == "blob" || url.scheme == "about" || url.scheme == APP_SCHEME) return true;
  return is_service_https(url);
}

bool navigation_policy(const platform::AppHandle& app, const std::string& text, const NavigationEffects& effects) {
  std::optional<ParsedUrl> url = parse_address(text);
  if (!url) return false;
  if (is_internal_url(*url)) {
    if (url->path == SIGN_IN_START_PATH) {
      effects.start_sign_in(SignInTask{app, url->query});
      return false;
    }
    if (is_service_https(*url)) {
      effects.load_instead(on_app_origin(*url));
      return false;
    }
    return true;
  }
  if (url->scheme == "https" || url->scheme == "mailto") effects.open_with_system(url->text);
  return false;
}

bool navigation_policy(const platform::AppHandle& app, const std::string& url) {
  NavigationEffects effects{
      [&app](const std::string& address) { return platform::open_url(app, address); },
      [&app](SignInTask task) {
        // The sign-in polls for minutes: it gets a thread of its own.
        auto owned = std::make_shared<SignInTask>(std::move(task));
        app.spawn_long([owned] { google_sign_in(std::move(*owned)); });
      },
      [&app](const std::string& address) {
        if (auto window = platform::get_window(app, MAIN_WINDOW_LABEL)) window->load_url(address);
      },
  };
  return navigation_policy(app, url, effects);
}

void relay_window_focus(platform::Window& window, const platform::WindowEvent& event) {
  if (event.kind != platform::WindowEvent::Kind::Focused) return;
  if (auto found = platform::get_window(window.app(), window.label())) found->eval(std::string(FOCUS_SCRIPT));
}

}  // namespace vesmire
