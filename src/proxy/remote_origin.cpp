/*
 * Picks the address text, parses it, then checks scheme and host, so a caller gets either an
 * acceptable Url or an error. An override that is set but unusable is reported, not replaced by
 * the default; only bytes that are not UTF-8 fall back to it.
 */
#include "proxy/remote_origin.hpp"

#include <cstring>

#include "assets/utf8.hpp"

namespace vesmire {

std::string remote_text(const char* variable_value, std::string_view default_remote) {
  if (variable_value) {
    std::string_view value(variable_value);
    if (is_valid_utf8({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()})) return std::string(value);
  }
  return std::string(default_remote);
}

bool remote_allowed(const Url& remote, std::string_view service_host) {
  if (remote.scheme != "https" || remote.host.empty()) return false;
  const std::string& host = remote.host;
  // The character before the suffix must be a dot, with something before that: for example.com,
  // a.example.com passes, while badexample.com and .example.com fail.
  return host == service_host || (host.size() > service_host.size() + 1 && host.ends_with(service_host) &&
                                  host[host.size() - service_host.size() - 1] == '.');
}

Result<Url> choose_remote(const char* variable_value, std::string_view default_remote,
                                             std::string_view service_host) {
  UrlResult parsed = parse_url(remote_text(variable_value, default_remote));
  if (auto* error = std::get_if<Error>(&parsed))
    return Error{std::string(REMOTE_VARIABLE) + " 不是合法网址: " + error->message};
  Url remote = std::get<Url>(std::move(parsed));
  if (!remote_allowed(remote, service_host))
    return Error{std::string(REMOTE_VARIABLE) + " 只能指向 https 的 " + std::string(service_host)};
  return remote;
}

std::string cookie_file_name(const Url& remote) { return "cookies-" + remote.host + ".json"; }

}  // namespace vesmire
