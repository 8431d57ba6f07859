#include "main/app_menu.hpp"

namespace vesmire {

// The window has no native menu yet; both steps succeed doing nothing.
std::optional<std::string> install_app_menu(const platform::AppHandle&) { return std::nullopt; }

void rebuild_app_menu(const platform::AppHandle&) {}

}  // namespace vesmire
