#pragma once
// The browser sign-in: started when the page navigates to the start path.
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_handle.hpp"
#include "proxy/sign_in.hpp"

namespace vesmire {

struct SignInTask {
  platform::AppHandle app;
  // The start address's query as written (still percent-encoded); absent when
  // the address has no "?", empty for a "?" alone.
  std::optional<std::string> query;
};

// Runs as a task of its own, never on the UI thread.
void google_sign_in(SignInTask task);

}  // namespace vesmire
