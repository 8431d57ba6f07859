#pragma once
#include <optional>
#include <string>

#include "platform/app_handle.hpp"

namespace vesmire {

// The one-shot set-up, run on the UI thread when the loop is ready; an error
// text ends the program.
std::optional<std::string> setup_shell(platform::AppHandle app);

}  // namespace vesmire
