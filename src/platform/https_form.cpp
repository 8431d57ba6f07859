/*
 * Compares the address as plain text, letter case included, and builds the app-origin address from
 * the part after the authority.
 */
#include "platform/https_form.hpp"

namespace vesmire::platform {

std::optional<std::string> app_origin_form(std::string_view url, std::string_view scheme, std::string_view host) {
  constexpr std::string_view https = "https://";
  if (!url.starts_with(https)) return std::nullopt;
  std::string_view rest = url.substr(https.size());
  std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string expected = std::string(scheme) + "." + std::string(host);
  if (authority != expected) return std::nullopt;
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  std::string mapped = std::string(scheme) + "://" + std::string(host);
  if (tail.empty() || tail.front() != '/') mapped += '/';
  mapped += tail;
  return mapped;
}

}  // namespace vesmire::platform
