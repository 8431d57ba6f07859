#pragma once
#include "platform/app_handle.hpp"

namespace vesmire {

// Answers every request of the app origin: the language endpoint, forwarding
// and the built-in files. Called on the UI thread; never waits on the network.
void serve_app_scheme(platform::SchemeContext context, platform::SchemeRequest request, platform::Responder responder);

}  // namespace vesmire
