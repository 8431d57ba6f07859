#pragma once
#include <optional>
#include <string>

#include "platform/app_handle.hpp"

namespace vesmire {

// Builds the application menu, sets it and registers its handler; an error
// text when that failed.
std::optional<std::string> install_app_menu(const platform::AppHandle& app);

// Builds the menu anew in the script that TRADITIONAL names; its own errors
// are dropped. Runs on the UI thread.
void rebuild_app_menu(const platform::AppHandle& app);

}  // namespace vesmire
