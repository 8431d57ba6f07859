#include "main/shared_state.hpp"

namespace vesmire {

// Forwarding answers every request itself for now, so there is no shared
// state to build yet.
void setup_shared_state(const platform::AppHandle&) {}

// There is no updater yet: the check finds nothing.
void start_update_check(const platform::AppHandle&, bool) {}

}  // namespace vesmire
