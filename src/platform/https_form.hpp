#pragma once
// The webview cannot serve a custom scheme in an https form. An https address
// whose host is the scheme name, a dot and the app origin's host (the service
// host) is therefore loaded at the same path, query and fragment on the app
// origin itself, and never from the network.
#include <optional>
#include <string>
#include <string_view>

namespace vesmire::platform {

// The app-origin address for `url`, or nothing when `url` is not https on
// exactly "<scheme>.<host>" (no port, no user information).
std::optional<std::string> app_origin_form(std::string_view url, std::string_view scheme, std::string_view host);

}  // namespace vesmire::platform
