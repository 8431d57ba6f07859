#pragma once
// The app origin: the service host split at its first dot gives the scheme
// and the host ("vesmire.app" gives "vesmire://app"), so that the https form
// of the app origin is the service's own origin.
#include <string>
#include <string_view>

#include "assets/app_config.hpp"

namespace vesmire {

inline constexpr std::string_view APP_SCHEME = config::service_host.substr(0, config::service_host.find('.'));
inline constexpr std::string_view APP_HOST = config::service_host.substr(config::service_host.find('.') + 1);
static_assert(config::service_host.find('.') != std::string_view::npos, "the service host needs a dot");

inline const std::string APP_ORIGIN = std::string(APP_SCHEME) + "://" + std::string(APP_HOST);

}  // namespace vesmire
