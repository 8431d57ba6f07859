#pragma once
// Where the online service lives for this run: the built-in origin, or an
// override that must stay on the service host or one of its subdomains.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "url/url.hpp"

namespace vesmire {

inline constexpr std::string_view REMOTE_VARIABLE = "VESMIRE_REMOTE";

// The text to parse: the variable's value when it is set and valid UTF-8
// (empty included), the default otherwise.
std::string remote_text(const char* variable_value, std::string_view default_remote);

// https, with a host that is the service host or ends in "." and it.
bool remote_allowed(const Url& remote, std::string_view service_host);

// Parses and checks the chosen text; the error carries the fixed message.
Result<Url> choose_remote(const char* variable_value, std::string_view default_remote,
                                             std::string_view service_host);

// "cookies-<host>.json"
std::string cookie_file_name(const Url& remote);

}  // namespace vesmire
