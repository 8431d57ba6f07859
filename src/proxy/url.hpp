#pragma once
// The part of the URL Standard the shell needs: absolute http(s) addresses,
// relative references resolved against one of them, and their serialisation.
// Other schemes and internationalised host names are refused.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vesmire {

struct Url {
  std::string scheme;  // lower case, "http" or "https"
  std::string username, password;
  std::string host;              // lower case, percent-decoded ASCII; an IPv6 address keeps its brackets
  std::optional<unsigned> port;  // absent when it is the scheme's default
  std::string path;              // always begins with '/'
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string serialize() const;
  // The path, then '?' and the query when there is one.
  std::string path_and_query() const;
};

struct UrlError {
  std::string message;
};

using UrlResult = std::variant<Url, UrlError>;

UrlResult parse_url(std::string_view input);
// `input` read as a reference relative to `base`.
UrlResult resolve_url(const Url& base, std::string_view input);

}  // namespace vesmire
