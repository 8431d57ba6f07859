#pragma once
#include <string>

#include "platform/app_handle.hpp"
#include "platform/window.hpp"

namespace vesmire {

// Decides each navigation of the main window's page: true lets it happen.
bool navigation_policy(const platform::AppHandle& app, const std::string& url);

// The window-event handler registered at start-up.
void relay_window_focus(platform::Window& window, const platform::WindowEvent& event);

}  // namespace vesmire
