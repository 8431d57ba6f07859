/*
 * Runs the start-up steps in a fixed order and stops at the first that returns an error, which
 * goes to the caller.
 */
#include "main/setup_shell.hpp"

#include "main/app_menu.hpp"
#include "main/main_window.hpp"
#include "main/page_script.hpp"
#include "main/shell_dialogs.hpp"
#include "main/shared_state.hpp"
#include "updates/update_check.hpp"
#include "updates/update_settings.hpp"

namespace vesmire {

Status setup_shell(platform::AppHandle app) {
  // Before anything is made on disk: a refused override leaves nothing behind.
  if (auto error = updates::setup_update_settings(app)) return error;
  if (auto error = setup_shared_state(app)) return error;
  app.manage(platform::NoticeButton{notice_button_label});
  apply_page_script_languages(app);
  if (auto error = install_app_menu(app)) return error;
  start_update_check(app, false);
  // Opened last: until setup_shared_state has stored the Proxy, service_origin would judge the
  // page's links by the built-in address.
  if (auto error = open_main_window(app)) return error;
  return std::nullopt;
}

}  // namespace vesmire
