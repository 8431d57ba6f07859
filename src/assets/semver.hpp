/*
 * Splits a version text from its end: the build part is cut at the first "+", then the pre-release
 * part at the first "-" of what is left, and only then are the three numbers read. parse_semver
 * gives nullopt at the first part that breaks a rule; read_semver turns that into an exception.
 */
#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts).
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesmire {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
  // Kept without the leading "-" or "+". Empty means the text had no such part, since a sign with
  // nothing after it is refused.
  std::string pre, build;
};

namespace detail {

inline bool is_ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

inline bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Dot-separated, non-empty identifiers; numeric ones without leading zeros
// where `strict_numbers` says so (pre-release, not build).
inline bool valid_identifiers(std::string_view s, bool strict_numbers) {
  while (true) {
    const auto dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_ident_char(c)) return false;
    }
    // Refuses "01" but lets "0" and "0a" pass.
    if (strict_numbers && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    // A trailing dot, as in "rc.", does not end here: it leaves an empty identifier for the next
    // round, which is refused.
    if (dot == std::string_view::npos) return true;
    s.remove_prefix(dot + 1);
  }
}

inline bool read_number(std::string_view s, unsigned& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number too large for unsigned fails here through ec.
  return ec == std::errc{} && end == s.data() + s.size();
}

}  // namespace detail

inline std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  // The build part goes first because it may hold a "-": in "1.0.0+a-b" that dash must not start a
  // pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = text.substr(plus + 1);
    if (!detail::valid_identifiers(v.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = text.substr(dash + 1);
    if (!detail::valid_identifiers(v.pre, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto d1 = text.find('.');
  const auto d2 = d1 == std::string_view::npos ? d1 : text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  if (!detail::read_number(text.substr(0, d1), v.major) ||
      !detail::read_number(text.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !detail::read_number(text.substr(d2 + 1), v.patch)) {
    return std::nullopt;
  }
  return v;
}

// As parse_semver, but a text that is no semantic version is an error.
inline SemVer read_semver(std::string_view text) {
  if (auto v = parse_semver(text)) return *v;
  throw std::runtime_error("not a semantic version: " + std::string(text));
}

}  // namespace vesmire
