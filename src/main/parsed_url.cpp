/*
 * Splits an absolute address into scheme, host, port, path, query and fragment without decoding
 * any of them, and gives nothing when a part cannot be read. parse_address first screens every
 * byte, then cuts from the left: the scheme, then the authority, which read_host_port divides into
 * host and port. The fragment and the query are cut from what remains, and the rest is the path.
 */
#include "main/parsed_url.hpp"

#include <algorithm>

namespace vesmire {

namespace {

// Maps ASCII letters only and ignores the locale, unlike std::tolower, which is also undefined for
// negative char values.
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), to_lower);
  return out;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (to_lower(c) >= 'a' && to_lower(c) <= 'f'); }
bool host_char(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_'; }
bool scheme_char(char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; }

// "host", "host:port" or "[v6]:port", after any user information. A host
// that needs decoding (percent signs, non-ASCII) is not read at all.
bool read_host_port(std::string_view text, ParsedUrl& url) {
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay part of the host: "[::1]:8080" gives host "[::1]" and port 8080, while
    // "[::1]8080" is refused.
    host = text.substr(0, close + 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
    std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; }))
      return false;
  } else {
    // Splitting at the first colon leaves any second one in the port, where the digit test refuses
    // it, as in "a:1:2".
    std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (!std::all_of(host.begin(), host.end(), host_char)) return false;
  }
  // "host:" with nothing after the colon keeps the default port.
  if (port && !port->empty()) {
    // Digits only, and at most five of them, so std::stoul can neither throw nor overflow; "99999"
    // gets this far and fails the range test below.
    if (port->size() > 5 || !std::all_of(port->begin(), port->end(), is_digit)) return false;
    unsigned value = unsigned(std::stoul(std::string(*port)));
    if (value > 65535) return false;
    url.port = value;
  }
  url.host = lower(host);
  return true;
}

}  // namespace

std::optional<ParsedUrl> parse_address(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '\\') return std::nullopt;
  }
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text.front())) return std::nullopt;
  std::string_view scheme = text.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), scheme_char)) return std::nullopt;

  ParsedUrl url;
  url.text = std::string(text);
  url.scheme = lower(scheme);
  std::string_view rest = text.substr(colon + 1);

  bool web = url.scheme == "http" || url.scheme == "https";
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // The authority ends here before any "@" is looked for, so an "@" in the path cannot change
    // the host.
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    if (!read_host_port(authority, url)) return std::nullopt;
    if (web && url.host->empty()) return std::nullopt;
  } else if (web) {
    return std::nullopt;  // "https:host" is a guess at what was meant
  }

  // The fragment is cut before the query because a "?" after "#" belongs to the fragment: "/a#b?c"
  // has path "/a", fragment "b?c" and no query.
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path = std::string(rest);
  if (web && url.path.empty()) url.path.assign(1, '/');
  return url;
}

}  // namespace vesmire
