#pragma once
#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/app_handle.hpp"

namespace vesmire {

// The one-shot set-up, run on the UI thread when the loop is ready; the
// error it returns ends the program.
Status setup_shell(platform::AppHandle app);

}  // namespace vesmire
