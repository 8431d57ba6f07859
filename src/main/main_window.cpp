/*
 * Opens the main window on the app origin and wires up its events: navigations go to
 * navigation_policy, clicks that lead outside are opened there, and page dialogs, downloads and an
 * ended page have handlers of their own. The navigation and link handlers hold a copy of the app
 * handle, since they can run after open_main_window has returned.
 */
#include "main/main_window.hpp"

#include <memory>

#include "url/app_origin.hpp"
#include "main/downloads.hpp"
#include "main/navigation_policy.hpp"
#include "main/shell_dialogs.hpp"
#include "main/outside_link.hpp"
#include "platform/application.hpp"
#include "platform/window.hpp"

namespace vesmire {

// The first end of a page is always followed by a reload; after that a gap of exactly
// PAGE_RELOAD_SPACING is enough. This keeps a page that ends on each load from being reloaded
// without pause.
bool reload_ended_page(std::optional<std::chrono::steady_clock::time_point> last_reload,
                       std::chrono::steady_clock::time_point now) {
  return !last_reload || now - *last_reload >= PAGE_RELOAD_SPACING;
}

namespace {

// The window's page is loaded again, or left as it is when it ended again
// too soon, and a notice over the window says which, in the page's script.
platform::PageEndedHandler show_ended_page_again() {
  // Shared, so that copies of the handler count from the same last reload, and so that the lambda
  // can change the time without being mutable.
  auto last_reload = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  return [last_reload](platform::Window& window) {
    const auto now = std::chrono::steady_clock::now();
    const bool again = reload_ended_page(*last_reload, now);
    // Only a reload that is made moves the time. If a page ends half a spacing after a reload, it
    // is left as it is, and an end one full spacing after that same reload loads it again.
    if (again) {
      *last_reload = now;
      window.reload();
    }
    platform::show_message(window.app(), page_ended_notice(again));
  };
}

}  // namespace

std::string main_window_script() { return std::string(LANGUAGE_SCRIPT) + "\n"; }

Status open_main_window(const platform::AppHandle& app) {
  platform::AppHandle policy_app = app;
  auto built = platform::WebviewWindowBuilder(app, std::string(MAIN_WINDOW_LABEL), APP_ORIGIN + "/")
                   .title(std::string(MAIN_WINDOW_TITLE))
                   .inner_size(1200, 820)
                   .min_inner_size(380, 560)
                   .use_https_scheme(true)
                   .initialization_script_for_main_only(main_window_script())
                   .on_navigation([policy_app](const std::string& url) { return navigation_policy(policy_app, url); })
                   .on_link_click([policy_app](const platform::LinkClick& click) {
                     // The service origin is asked for at each click and not stored when the
                     // window is built.
                     auto address = outside_address(click, service_origin(policy_app));
                     if (!address) return false;
                     open_outside(policy_app, *address);
                     return true;
                   })
                   .on_page_dialog(page_dialog)
                   .on_download(page_downloads())
                   .on_page_ended(show_ended_page_again())
                   .build();
  // Only an error is passed on; the built value itself is not kept here.
  if (const Error* error = error_of(built)) return *error;
  return std::nullopt;
}

}  // namespace vesmire
