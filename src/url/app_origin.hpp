#pragma once
// The app origin: the service host split at its first dot gives the scheme
// and the host ("vesmire.app" gives "vesmire://app"), so that the https form
// of the app origin is the service's own origin.
#include <optional>
#include <string>
#include <string_view>

#include "assets/app_config.hpp"
#include "url/url.hpp"

namespace vesmire {

inline constexpr std::string_view APP_SCHEME = config::service_host.substr(0, config::service_host.find('.'));
inline constexpr std::string_view APP_HOST = config::service_host.substr(config::service_host.find('.') + 1);
static_assert(config::service_host.find('.') != std::string_view::npos, "the service host needs a dot");

inline const std::string APP_ORIGIN = std::string(APP_SCHEME) + "://" + std::string(APP_HOST);

// The one rule for the https form. The webview cannot serve a custom scheme
// as https, so an https address on exactly "<scheme>.<host>" (any port, any
// user information) is the origin "<scheme>://<host>" at the same path, query
// and fragment; nothing for every other address. It is never loaded from the
// network.
std::optional<std::string> app_origin_form(const Url& url, std::string_view scheme, std::string_view host);
std::optional<std::string> app_origin_form(std::string_view address, std::string_view scheme, std::string_view host);

}  // namespace vesmire
