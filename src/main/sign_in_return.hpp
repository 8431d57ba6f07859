#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_handle.hpp"

namespace vesmire {

// `url` with its query replaced by "auth=" and the word; the fragment stays.
// Nothing when `url` cannot be read or has no host.
std::optional<std::string> auth_return_address(std::string_view url, std::string_view word);

// Reloads window "main" at its current address with the query "auth=<word>".
// Callable from any thread; does nothing when there is no such window.
void reload_main_with_auth(const platform::AppHandle& app, const std::string& word);

}  // namespace vesmire
