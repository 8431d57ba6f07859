#include "main/main_window.hpp"

#include "url/app_origin.hpp"
#include "main/downloads.hpp"
#include "main/navigation_policy.hpp"
#include "main/shell_dialogs.hpp"
#include "main/outside_link.hpp"
#include "platform/application.hpp"
#include "platform/window.hpp"

namespace vesmire {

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
                     auto address = outside_address(click, service_origin(policy_app));
                     if (!address) return false;
                     open_outside(policy_app, *address);
                     return true;
                   })
                   .on_page_dialog(page_dialog)
                   .on_download(page_downloads())
                   .build();
  if (const Error* error = error_of(built)) return *error;
  return std::nullopt;
}

}  // namespace vesmire
