#pragma once
// A small, strict reader of absolute addresses as the webview hands them over
// (already serialised by its own parser). What it cannot read with certainty
// it refuses, so that a doubtful address is never opened.
#include <optional>
#include <string>
#include <string_view>

namespace vesmire {

struct ParsedUrl {
  std::string text;                     // the whole address as given
  std::string scheme;                   // lower-case
  std::optional<std::string> host;      // lower-case; only for "scheme://" forms
  std::optional<unsigned> port;         // only when written
  std::string path;                     // as written (percent-encoded, case kept)
  std::optional<std::string> query;     // without "?"; present and empty for a bare "?"
  std::optional<std::string> fragment;  // without "#"
};

// Nothing for an address that is not absolute, holds spaces, controls,
// backslashes or non-ASCII bytes, or has an unreadable host or port.
std::optional<ParsedUrl> parse_address(std::string_view text);

}  // namespace vesmire
