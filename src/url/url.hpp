#pragma once
// The shell's one form of an address, and its two readings: the part of the
// URL Standard that forwarding needs (absolute http(s) addresses, relative
// references resolved against one of them, and their serialisation), and a
// strict reading of any address the webview hands over. Internationalised
// host names are refused.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"

namespace vesmire {

struct Url {
  std::string scheme;  // lower case
  std::string username, password;
  std::string host;              // lower case ASCII; an IPv6 address keeps its brackets; empty without "//"
  std::optional<unsigned> port;  // absent when it is the scheme's default (parse_url) or not written (read_address)
  std::string path;              // begins with '/' for http(s)
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string serialize() const;
  // The path, then '?' and the query when there is one.
  std::string path_and_query() const;
};

using UrlResult = Result<Url>;

UrlResult parse_url(std::string_view input);
// `input` read as a reference relative to `base`.
UrlResult resolve_url(const Url& base, std::string_view input);

// An absolute address of any scheme as the webview hands it over (already
// serialised by its own parser), with user information, path, query and
// fragment kept as written. What it cannot read with certainty it refuses,
// so that a doubtful address is never opened: nothing for an address that is
// not absolute, holds spaces, controls, backslashes or non-ASCII bytes, or has
// an unreadable host or port; http(s) needs "//" and a host.
std::optional<Url> read_address(std::string_view text);

// True when `path` holds a backslash or an encoded dot, slash or backslash:
// what a server could decode into a way out of the folder the path names.
bool has_hidden_separator(std::string_view path);

}  // namespace vesmire
