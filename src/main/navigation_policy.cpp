/*
 * Sorts each address the main window is asked to load: it may load, be replaced by another
 * address, start the sign-in, go to the system, or be refused. The three-argument
 * navigation_policy holds the rules and acts only through the callbacks it is given; the
 * two-argument one supplies callbacks that act on the running application. The service's origin is
 * looked up anew for each decision.
 */
#include "main/navigation_policy.hpp"

#include <memory>

#include "assets/app_config.hpp"
#include "main/main_window.hpp"
#include "main/outside_link.hpp"
#include "platform/application.hpp"
#include "proxy/proxy.hpp"
#include "url/app_origin.hpp"

namespace vesmire {

bool is_internal_url(const Url& url) {
  if (url.scheme == "blob" || url.scheme == "about" || url.scheme == APP_SCHEME) return true;
  return app_origin_form(url, APP_SCHEME, APP_HOST).has_value();
}

std::optional<std::string> service_file_address(const Url& url, const Url& service) {
  bool app_origin = (url.scheme == APP_SCHEME && url.host == APP_HOST) || app_origin_form(url, APP_SCHEME, APP_HOST);
  // Encoded separators are refused as forwarding refuses them: the service
  // could decode them into a path out of the area.
  if (!app_origin || !url.path.starts_with(DOWNLOAD_PATH) || has_hidden_separator(url.path)) return std::nullopt;
  // Resolved as the service would: dot segments may not climb out of the area.
  UrlResult resolved = resolve_url(service, url.path_and_query());
  auto* file = std::get_if<Url>(&resolved);
  // A path such as /download/../x passes the prefix test above but resolves to /x, which fails
  // here.
  if (!file || file->host != service.host || file->port != service.port || !file->path.starts_with(DOWNLOAD_PATH))
    return std::nullopt;
  file->fragment.reset();
  return file->serialize();
}

Url service_origin(const platform::AppHandle& app) {
  if (const Proxy* proxy = app.try_state<Proxy>()) return proxy->remote;
  // std::get throws if the built-in address does not parse, so that constant must stay a valid
  // URL.
  return std::get<Url>(parse_url(config::default_service_origin));
}

bool navigation_policy(const platform::AppHandle& app, const std::string& text, const NavigationEffects& effects) {
  std::optional<Url> url = read_address(text);
  if (!url) return false;
  // Must come before the internal check: a download link on the app origin counts as internal too,
  // and would otherwise stay in the window.
  if (auto file = service_file_address(*url, service_origin(app))) {
    effects.open_with_system(*file);
    return false;
  }
  if (is_internal_url(*url)) {
    if (url->path == SIGN_IN_START_PATH) {
      effects.start_sign_in(SignInTask{app, url->query});
      return false;
    }
    if (auto mapped = app_origin_form(*url, APP_SCHEME, APP_HOST)) {
      effects.load_instead(*mapped);
      return false;
    }
    return true;
  }
  // Plain http is refused here, although opens_outside accepts it for a click.
  if (url->scheme == "https" || url->scheme == "mailto") effects.open_with_system(text);
  return false;
}

bool navigation_policy(const platform::AppHandle& app, const std::string& url) {
  // The callbacks hold app by reference, which is enough because effects does not outlive this
  // call.
  NavigationEffects effects{
      [&app](const std::string& address) {
        open_outside(app, address);
        return true;
      },
      [&app](SignInTask task) {
        // The sign-in polls for minutes: it gets a thread of its own.
        auto owned = std::make_shared<SignInTask>(std::move(task));
        // The task is moved out of its shared holder, so this closure must run only once.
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
