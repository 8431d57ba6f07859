/*
 * Keeps cookies in memory and picks those that go out with a request. A Set-Cookie text passes
 * through `store`, which parses and checks it, works out its expiry, domain and path, and then
 * either removes the cookie it names or hands the new one to `put`. `insert` goes straight to
 * `put`, without those checks. `put` holds the count limits by evicting the oldest cookie. Two
 * maps share the state, `cookies_` by key and `by_age_` by creation number, and they must change
 * together. `cookie_header` only reads them.
 */
#include "proxy/cookie_jar.hpp"

#include <algorithm>
#include <iterator>

#include "assets/utf8.hpp"
#include "url/ascii.hpp"

namespace vesmire {

namespace {

// Counts a bracketed host, or one made only of digits and dots, as an IP address. Addresses have
// no subdomains, so `domain_matches` accepts them only when they are equal.
bool is_ip_address(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  return !host.empty() &&
         std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Changes only A to Z, so the bytes of longer UTF-8 characters stay as they are, whatever the
// locale.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool valid_utf8(std::string_view text) {
  return is_valid_utf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

// The dot before the suffix is what makes a subdomain. For "a.example.com" (13 bytes) and
// "example.com" (11), index 13 - 11 - 1 = 1 holds the dot and they match; "myexample.com" has 'y'
// there and does not. The comparison is by exact bytes, so both sides need the same letter case.
bool domain_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return !domain.empty() && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.' && !is_ip_address(host);
}

bool path_matches(std::string_view request_path, std::string_view cookie_path) {
  if (request_path == cookie_path) return true;
  if (!request_path.starts_with(cookie_path)) return false;
  // A prefix that is not equal is shorter, so this index is in range. Cookie path "/api" takes
  // "/api/x" but not "/apiary", where index 4 holds 'a'.
  return cookie_path.ends_with('/') || request_path[cookie_path.size()] == '/';
}

// Cuts at the last slash and drops it: "/api/user" gives "/api", while "/login" has its only slash
// at 0 and gives "/".
std::string default_cookie_path(std::string_view request_path) {
  if (request_path.empty() || request_path.front() != '/') return "/";
  std::size_t last = request_path.rfind('/');
  if (last == 0) return "/";
  return std::string(request_path.substr(0, last));
}

// The limits are inclusive: a raw text of 4096 bytes passes and one of 4097 does not.
bool within_cookie_limits(const StoredCookie& cookie) {
  // No control character either: the file would write one as six bytes.
  return raw_cookie_text(cookie.raw).size() <= MAX_COOKIE_BYTES && cookie.path.size() <= MAX_COOKIE_PATH_BYTES &&
         cookie.domain_key().size() <= MAX_COOKIE_DOMAIN_BYTES && !ascii::has_control(cookie.path) &&
         !ascii::has_control(cookie.domain_key());
}

bool CookieJar::store(std::string_view set_cookie, const Url& url, Instant now) {
  if (!valid_utf8(set_cookie)) return false;
  auto parsed = parse_set_cookie(set_cookie);
  if (!parsed) return false;
  if (parsed->secure && url.scheme != "https") return false;

  StoredCookie cookie;
  cookie.raw = std::move(*parsed);
  const SetCookie& raw = cookie.raw;
  if (raw.max_age) {
    // Max-Age wins over Expires; zero or less means "already gone".
    auto seconds = *raw.max_age;
    Instant latest = latest_instant();
    // Comparing with the seconds left before the latest instant keeps the sum from running past
    // it. With 100 seconds of room, Max-Age 99 gives now + 99, and 100 or more gives `latest`.
    auto room = std::chrono::duration_cast<std::chrono::seconds>(latest - now).count();
    cookie.expires = seconds <= 0 ? Instant{} : seconds >= room ? latest : now + std::chrono::seconds(seconds);
  } else if (raw.expires) {
    cookie.expires = std::min(*raw.expires, latest_instant());
  } else {
    cookie.expires = SessionEnd{};
  }

  if (raw.domain) {
    // Lowered first, because `domain_matches` compares case exactly.
    std::string domain = lowered(*raw.domain);
    if (!domain_matches(url.host, domain)) return false;
    cookie.domain = Suffix{std::move(domain)};
  } else {
    cookie.domain = HostOnly{url.host};
  }
  cookie.path_from_attribute = raw.path.has_value();
  cookie.path = raw.path ? *raw.path : default_cookie_path(url.path);

  if (!within_cookie_limits(cookie)) return false;

  // This comes after the domain check, so a host can remove a cookie only under a domain it
  // matches. The result is true even when there was nothing to remove.
  if (cookie.expired(now)) {
    auto found = cookies_.find(Key{std::string(cookie.domain_key()), cookie.path, cookie.raw.name});
    if (found != cookies_.end()) erase(found);
    return true;
  }
  // Expired cookies go first, so that `put` does not evict a live one while dead ones take up the
  // places.
  if (full_for(std::string(cookie.domain_key()))) drop_expired(now);
  put(std::move(cookie));
  return true;
}

void CookieJar::insert(StoredCookie cookie) { put(std::move(cookie)); }

void CookieJar::erase(std::map<Key, Entry>::iterator at) {
  // The creation number is read through `at`, so this line must run before the entry itself is
  // erased.
  by_age_.erase(at->second.created);
  cookies_.erase(at);
}

bool CookieJar::full_for(const std::string& domain_key) const {
  if (cookies_.size() >= MAX_COOKIES) return true;
  // The keys of one domain lie together, the domain key first.
  std::size_t count = 0;
  for (auto it = cookies_.lower_bound(Key{domain_key, "", ""});
       it != cookies_.end() && std::get<0>(it->first) == domain_key; ++it)
    if (++count >= MAX_COOKIES_PER_DOMAIN) return true;
  return false;
}

void CookieJar::drop_expired(Instant now) {
  for (auto it = cookies_.begin(); it != cookies_.end();) {
    // Taken before the erase, which invalidates only the erased iterator of a map.
    auto next = std::next(it);
    if (it->second.cookie.expired(now)) erase(it);
    it = next;
  }
}

// The one place that adds entries, so the count limits hold for `store` and `insert` alike.
void CookieJar::put(StoredCookie cookie) {
  Key key{std::string(cookie.domain_key()), cookie.path, cookie.raw.name};
  auto found = cookies_.find(key);
  if (found != cookies_.end()) {
    // The replacement keeps the old cookie's place in the sending order.
    found->second.cookie = std::move(cookie);
    return;
  }
  // Room for one more: the oldest of the same domain, else the oldest of all.
  auto domain_from = cookies_.lower_bound(Key{std::get<0>(key), "", ""});
  std::size_t in_domain = 0;
  auto oldest_in_domain = cookies_.end();
  for (auto it = domain_from; it != cookies_.end() && std::get<0>(it->first) == std::get<0>(key); ++it, ++in_domain)
    if (oldest_in_domain == cookies_.end() || it->second.created < oldest_in_domain->second.created)
      oldest_in_domain = it;
  // A full domain gives up its own oldest cookie, which also frees a place in the total, so one
  // eviction is enough. At 50 cookies the domain drops to 49 and the new one brings it back to 50.
  if (in_domain >= MAX_COOKIES_PER_DOMAIN)
    erase(oldest_in_domain);
  else if (cookies_.size() >= MAX_COOKIES)
    erase(cookies_.find(by_age_.begin()->second));
  // Numbers are not reused, so each one names a single entry in `by_age_`.
  std::uint64_t created = next_created_++;
  // The key is copied here before the next line moves it away.
  by_age_.emplace(created, key);
  cookies_.emplace(std::move(key), Entry{std::move(cookie), created});
}

std::string CookieJar::cookie_header(const Url& url, Instant now) const {
  // Pointers into the map, valid because nothing changes it during this call.
  std::vector<const Entry*> chosen;
  for (const auto& [key, entry] : cookies_) {
    const StoredCookie& c = entry.cookie;
    if (c.expired(now)) continue;
    if (auto* host = std::get_if<HostOnly>(&c.domain)) {
      if (host->host != url.host) continue;
    } else if (auto* suffix = std::get_if<Suffix>(&c.domain)) {
      if (!domain_matches(url.host, suffix->domain)) continue;
    } else {
      continue;
    }
    if (!path_matches(url.path, c.path)) continue;
    if (c.raw.secure && url.scheme != "https") continue;
    chosen.push_back(&entry);
  }
  // Paths "/", "/api/user" and "/api" go out as "/api/user", "/api", "/". For equal lengths the
  // lower creation number, the older cookie, goes first.
  std::stable_sort(chosen.begin(), chosen.end(), [](const Entry* a, const Entry* b) {
    if (a->cookie.path.size() != b->cookie.path.size()) return a->cookie.path.size() > b->cookie.path.size();
    return a->created < b->created;
  });
  std::string header;
  for (const Entry* entry : chosen) {
    if (!header.empty()) header += "; ";
    header += entry->cookie.raw.name + "=" + entry->cookie.raw.value;
  }
  return header;
}

// Returns copies, so later changes to the jar do not touch the result. Expired cookies that are
// still stored are included.
std::vector<StoredCookie> CookieJar::all() const {
  std::vector<StoredCookie> out;
  out.reserve(cookies_.size());
  for (const auto& [key, entry] : cookies_) out.push_back(entry.cookie);
  return out;
}

}  // namespace vesmire
