#include "main/setup_shell.hpp"

#include "main/app_menu.hpp"
#include "main/main_window.hpp"
#include "main/shared_state.hpp"

namespace vesmire {

std::optional<std::string> setup_shell(platform::AppHandle app) {
  setup_shared_state(app);
  if (auto error = install_app_menu(app)) return error;
  start_update_check(app, false);
  return open_main_window(app);
}

}  // namespace vesmire
