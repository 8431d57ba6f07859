/*
 * Maps an https address on the host "<scheme>.<host>" to the custom-scheme form; the text overload
 * reads it with read_address and hands the result to the Url overload.
 */
#include "url/app_origin.hpp"

namespace vesmire {

std::optional<std::string> app_origin_form(const Url& url, std::string_view scheme, std::string_view host) {
  if (url.scheme != "https") return std::nullopt;
  // The length test comes first and keeps the index in range: "vesmire.app" needs 7 + 1 + 3 = 11
  // characters.
  if (url.host.size() != scheme.size() + 1 + host.size() || !url.host.starts_with(scheme) ||
      url.host[scheme.size()] != '.' || !url.host.ends_with(host))
    return std::nullopt;
  std::string mapped = std::string(scheme) + "://" + std::string(host);
  mapped += url.path.empty() ? "/" : url.path;
  if (url.query) mapped.append("?").append(*url.query);
  if (url.fragment) mapped.append("#").append(*url.fragment);
  return mapped;
}

std::optional<std::string> app_origin_form(std::string_view address, std::string_view scheme, std::string_view host) {
  auto url = read_address(address);
  if (!url) return std::nullopt;
  return app_origin_form(*url, scheme, host);
}

}  // namespace vesmire
