/*
 * Turns Set-Cookie text into a SetCookie and back. The parser is strict about the name and value
 * pair and lenient about attributes: an unknown or unusable one is skipped, and a later usable one
 * replaces an earlier one of the same name. The cookie file stores the text of raw_cookie_text and
 * reads it with parse_set_cookie, so a change to one form has to fit the other.
 */
#include "proxy/cookie.hpp"
#include "url/ascii.hpp"

#include <charconv>

namespace vesmire {

namespace {

// Takes digits with an optional leading '-'; "+5", "1.5" and a lone "-" give nothing.
std::optional<long long> parse_max_age(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t digits_from = text.front() == '-' ? 1 : 0;
  if (digits_from == text.size()) return std::nullopt;
  for (std::size_t i = digits_from; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  long long value = 0;
  // The sign stays out of the conversion, so both directions overflow alike. from_chars leaves the
  // value untouched on overflow, which is why the maximum is set by hand; its negative still fits
  // a long long.
  auto [end, error] = std::from_chars(text.data() + digits_from, text.data() + text.size(), value);
  // Too many digits to hold: as long as it can be.
  if (error == std::errc::result_out_of_range) value = std::numeric_limits<long long>::max();
  return digits_from ? -value : value;
}

}  // namespace

std::optional<SetCookie> parse_set_cookie(std::string_view text) {
  if (ascii::has_control(text)) return std::nullopt;
  std::size_t semicolon = std::min(text.find(';'), text.size());
  std::string_view pair = text.substr(0, semicolon);
  // Only the first '=' divides the pair: "a=b=c" is the name "a" with the value "b=c".
  std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  SetCookie cookie;
  cookie.name = ascii::trim_blanks(pair.substr(0, equals));
  cookie.value = ascii::trim_blanks(pair.substr(equals + 1));
  if (cookie.name.empty()) return std::nullopt;

  std::string_view rest = text.substr(semicolon);
  // Here the rest is empty or starts with ';', so each turn shortens it and the loop ends. The
  // empty attribute in "a=b;;Secure" matches no key.
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ';'
    std::size_t end = std::min(rest.find(';'), rest.size());
    std::string_view attribute = rest.substr(0, end);
    rest.remove_prefix(end);
    std::size_t eq = std::min(attribute.find('='), attribute.size());
    std::string_view key = ascii::trim_blanks(attribute.substr(0, eq));
    // An attribute without '=' has an empty value. The flags below ignore theirs, so
    // "Secure=false" sets secure too.
    std::string_view value = eq < attribute.size() ? ascii::trim_blanks(attribute.substr(eq + 1)) : std::string_view();
    if (ascii::equal_ignoring_case(key, "Expires")) {
      if (auto at = parse_cookie_date(value)) cookie.expires = at;
    } else if (ascii::equal_ignoring_case(key, "Max-Age")) {
      if (auto seconds = parse_max_age(value)) cookie.max_age = seconds;
    } else if (ascii::equal_ignoring_case(key, "Domain")) {
      // One leading dot is dropped: ".example.com" is kept as "example.com".
      if (!value.empty()) cookie.domain = std::string(value.front() == '.' ? value.substr(1) : value);
    } else if (ascii::equal_ignoring_case(key, "Path")) {
      if (!value.empty() && value.front() == '/') cookie.path = std::string(value);
    } else if (ascii::equal_ignoring_case(key, "Secure")) {
      cookie.secure = true;
    } else if (ascii::equal_ignoring_case(key, "HttpOnly")) {
      cookie.http_only = true;
    } else if (ascii::equal_ignoring_case(key, "Partitioned")) {
      cookie.partitioned = true;
    } else if (ascii::equal_ignoring_case(key, "SameSite")) {
      if (ascii::equal_ignoring_case(value, "Strict"))
        cookie.same_site = SameSite::Strict;
      else if (ascii::equal_ignoring_case(value, "Lax"))
        cookie.same_site = SameSite::Lax;
      else if (ascii::equal_ignoring_case(value, "None"))
        cookie.same_site = SameSite::None;
    }
  }
  return cookie;
}

std::string raw_cookie_text(const SetCookie& cookie) {
  std::string out = cookie.name + "=" + cookie.value;
  if (cookie.http_only) out += "; HttpOnly";
  if (cookie.same_site) {
    // Indexed by the enum's value, so the order must stay that of SameSite.
    static constexpr const char* names[] = {"Strict", "Lax", "None"};
    out += std::string("; SameSite=") + names[static_cast<int>(*cookie.same_site)];
  }
  if (cookie.partitioned) out += "; Partitioned";
  // Partitioned and SameSite=None bring Secure along, so such a cookie reads back with secure set
  // even if it was not before.
  if (cookie.secure || cookie.partitioned || cookie.same_site == SameSite::None) out += "; Secure";
  if (cookie.path) out += "; Path=" + *cookie.path;
  if (cookie.domain) out += "; Domain=" + *cookie.domain;
  if (cookie.max_age) out += "; Max-Age=" + std::to_string(*cookie.max_age);
  if (cookie.expires) out += "; Expires=" + imf_fixdate(*cookie.expires);
  return out;
}

// The view points into this cookie's own text and must not outlive it or a change of its domain.
std::string_view StoredCookie::domain_key() const {
  if (auto* host = std::get_if<HostOnly>(&domain)) return host->host;
  if (auto* suffix = std::get_if<Suffix>(&domain)) return suffix->domain;
  return {};
}

}  // namespace vesmire
