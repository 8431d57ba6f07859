#pragma once
// The decisions of the app origin's request handler: which road a request
// takes, the language report, and the reply for a built-in file.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/resolve_asset.hpp"
#include "base/script_flag.hpp"
#include "platform/scheme.hpp"

namespace vesmire {

inline constexpr std::string_view LANGUAGE_PATH = "/__shell/language";
inline constexpr std::string_view FORWARDED_PREFIX = "/api/";
inline constexpr std::string_view FORWARDED_SINGLE_PATH = "/analytics.js";
inline constexpr std::string_view TRADITIONAL_REPORT = "zh-Hant";
inline constexpr std::string_view NOT_FOUND_TEXT = "找不到这个页面";
inline constexpr std::string_view ANALYTICS_TAG = "<script async src=\"/analytics.js\"></script>\n</head>";
inline constexpr std::string_view CONTENT_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'self'; frame-src 'none'; "
    "form-action 'self'; worker-src 'self'";

// A request whose body is over the cap is answered whatever its road, in the
// service's own error form (JSON with `error` and `message`), so that the page
// shows the reason as it shows the service's.
inline constexpr std::string_view TOO_LARGE_ERROR = "too_large";
inline constexpr ScriptText TOO_LARGE_TEXT{"请求太大：超过 64 MiB 的上限，没有发出。",
                                           "請求太大：超過 64 MiB 的上限，沒有發出。"};

enum class Road { Language, Forward, File };

// The path as the URI carries it: after the authority, before '?' or '#',
// not decoded; "/" when empty. Nothing when the URI cannot be read.
std::optional<std::string> request_path(std::string_view uri);

// Compared byte for byte before any decoding; the method plays no part.
Road choose_road(std::string_view path);

// Sets TRADITIONAL from a report body; true when the flag changed.
bool record_language_report(std::span<const std::uint8_t> body);

// The key handed to the file lookup: leading '/' removed, "index.html"
// appended to an empty key or one ending in '/'.
std::string asset_key(std::string_view path);

// Bytes sent for a found file: the analytics tag before the first "</head>"
// of an HTML page that is valid UTF-8, anything else as it is.
std::vector<std::uint8_t> with_analytics_tag(std::vector<std::uint8_t> bytes, std::string_view mime);

using AssetResolver = std::function<AssetLookup(std::string_view key)>;

// 413 with TOO_LARGE_TEXT in the script the page shows now.
platform::SchemeResponse too_large_reply();

platform::SchemeResponse serve_builtin_file(std::string_view path, const AssetResolver& resolve);

}  // namespace vesmire
