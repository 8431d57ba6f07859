#pragma once
// The in-memory cookie store of RFC 6265: at most one cookie per domain key,
// path and name. Not locked itself: `SharedJar` adds the one lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "proxy/cookie.hpp"
#include "url/url.hpp"

namespace vesmire {

// The floor RFC 6265 (section 6.1) asks of a cookie store, kept as its ceiling
// so that neither the jar nor its file can grow without end.
inline constexpr std::size_t MAX_COOKIE_BYTES = 4096;  // the Set-Cookie form: name, value, attributes
inline constexpr std::size_t MAX_COOKIES_PER_DOMAIN = 50;
inline constexpr std::size_t MAX_COOKIES = 3000;
// The stored path and domain key, which may come from the request address
// rather than the cookie's own text.
inline constexpr std::size_t MAX_COOKIE_PATH_BYTES = 1024;
inline constexpr std::size_t MAX_COOKIE_DOMAIN_BYTES = 255;

// Whether a cookie fits the sizes above, its path and domain free of control
// characters.
bool within_cookie_limits(const StoredCookie& cookie);

class CookieJar {
 public:
  // Takes one Set-Cookie header received from `url`; false when the cookie was
  // refused (bad text, not valid UTF-8, a domain the host does not match, a
  // secure cookie over plain http, too large). An already expired cookie
  // removes its namesake and is not kept. A new cookie past the counts above
  // first drops the expired ones, then the oldest of its domain or of all.
  bool store(std::string_view set_cookie, const Url& url, Instant now);

  // Puts a cookie read back from the file, replacing one with the same keys;
  // past the counts above the oldest goes.
  void insert(StoredCookie cookie);

  // "name=value; ..." of the cookies to send to `url`, longest path first;
  // empty when none match.
  std::string cookie_header(const Url& url, Instant now) const;

  // Every cookie, in the jar's order.
  std::vector<StoredCookie> all() const;
  std::size_t size() const { return cookies_.size(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // domain key, path, name
  struct Entry {
    StoredCookie cookie;
    std::uint64_t created;
  };
  void put(StoredCookie cookie);
  void erase(std::map<Key, Entry>::iterator at);
  bool full_for(const std::string& domain_key) const;
  void drop_expired(Instant now);

  std::map<Key, Entry> cookies_;
  std::map<std::uint64_t, Key> by_age_;  // creation order, oldest first
  std::uint64_t next_created_ = 0;
};

// The jar as the HTTP client and the cookie writer share it.
struct SharedJar {
  std::mutex mutex;
  CookieJar jar;
};

// RFC 6265 domain matching: the same host, or a subdomain of a name.
bool domain_matches(std::string_view host, std::string_view domain);
// RFC 6265 path matching.
bool path_matches(std::string_view request_path, std::string_view cookie_path);
// The default path of a cookie set from a request path.
std::string default_cookie_path(std::string_view request_path);

}  // namespace vesmire
