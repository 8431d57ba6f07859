#pragma once
#include "platform/app_handle.hpp"

namespace vesmire {

// The service origin, the cookie jar, the HTTP client and the shared state
// that forwarding reads. Stops the program itself when the shell cannot work.
void setup_shared_state(const platform::AppHandle& app);

// Starts the update check (manual = false: a dialog only when one is found).
void start_update_check(const platform::AppHandle& app, bool manual);

}  // namespace vesmire
