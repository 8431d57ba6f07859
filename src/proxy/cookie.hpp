#pragma once
// One cookie as the jar keeps it and the cookie file stores it: what its
// Set-Cookie text said, and where and until when it applies.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proxy/instant.hpp"

namespace vesmire {

enum class SameSite { Strict, Lax, None };

// Name, value and attributes as a Set-Cookie header carries them.
struct SetCookie {
  std::string name, value;
  bool http_only = false, secure = false, partitioned = false;
  std::optional<SameSite> same_site;
  std::optional<std::string> path, domain;  // attribute texts
  std::optional<long long> max_age;         // seconds
  std::optional<Instant> expires;
};

// A Set-Cookie text: a non-empty name, "=", a value, then attributes. Nothing
// when there is no such pair or the text holds a control character.
std::optional<SetCookie> parse_set_cookie(std::string_view text);

// The Set-Cookie form written back, attributes in a fixed order.
std::string raw_cookie_text(const SetCookie& cookie);

struct HostOnly {
  std::string host;
};
struct Suffix {
  std::string domain;
};
struct NotPresent {};
struct EmptyDomain {};
using CookieDomain = std::variant<HostOnly, Suffix, NotPresent, EmptyDomain>;

struct SessionEnd {};
using CookieExpiry = std::variant<Instant, SessionEnd>;

struct StoredCookie {
  SetCookie raw;
  std::string path;
  bool path_from_attribute = false;
  CookieDomain domain;
  CookieExpiry expires;

  bool expired(Instant now) const {
    auto* at = std::get_if<Instant>(&expires);
    return at && *at <= now;
  }
  bool persistent() const { return std::holds_alternative<Instant>(expires); }
  // The host or domain text; empty for the two forms without one.
  std::string_view domain_key() const;
};

}  // namespace vesmire
