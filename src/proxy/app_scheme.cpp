/*
 * Works out how a request to the app's origin is answered. The raw path from request_path goes to
 * choose_road, which only names the road; following it is left to the caller. Built-in files go
 * through serve_builtin_file, which joins the key lookup, the analytics tag and the response
 * headers. The one state changed here is the TRADITIONAL flag, set by record_language_report.
 */
#include "proxy/app_scheme.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "proxy/plain_reply.hpp"
#include "base/script_flag.hpp"
#include "assets/utf8.hpp"
#include "url/url.hpp"

namespace vesmire {

std::optional<std::string> request_path(std::string_view uri) {
  auto address = read_address(uri);
  if (!address) return std::nullopt;
  if (address->path.empty()) return "/";
  // A member of the optional is not moved on return by itself; std::move spares the copy.
  return std::move(address->path);
}

Road choose_road(std::string_view path) {
  if (path == LANGUAGE_PATH) return Road::Language;
  // The prefix ends in a slash, so "/api/x" is forwarded while "/api" is looked up as a file.
  if (path.starts_with(FORWARDED_PREFIX) || path == FORWARDED_SINGLE_PATH) return Road::Forward;
  return Road::File;
}

bool record_language_report(std::span<const std::uint8_t> body) {
  // Replacement characters for bad bytes can never spell the report, so the
  // bytes themselves are compared.
  bool traditional = std::equal(body.begin(), body.end(), TRADITIONAL_REPORT.begin(), TRADITIONAL_REPORT.end(),
                                [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
  // Any other body, an empty one included, clears the flag. Storing and fetching the old value in
  // one exchange leaves no gap for another report between the two.
  std::uint8_t old = TRADITIONAL.exchange(traditional ? 1 : 0);
  return old != (traditional ? 1 : 0);
}

std::string asset_key(std::string_view path) {
  // For an empty or all-slash path the search gives npos; std::min cuts it to the size, since
  // substr would throw past the end. "//" becomes "index.html", "/docs/" becomes
  // "docs/index.html".
  std::string key(path.substr(std::min(path.find_first_not_of('/'), path.size())));
  if (key.empty() || key.back() == '/') key += "index.html";
  return key;
}

std::vector<std::uint8_t> with_analytics_tag(std::vector<std::uint8_t> bytes, std::string_view mime) {
  if (!mime.starts_with("text/html") || !is_valid_utf8(bytes)) return bytes;
  constexpr std::string_view head_end = "</head>";
  auto at = std::search(bytes.begin(), bytes.end(), head_end.begin(), head_end.end(),
                        [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
  if (at == bytes.end()) return bytes;
  // Kept as a number because erase invalidates the iterator. ANALYTICS_TAG ends in its own
  // "</head>", which replaces the erased one.
  auto offset = at - bytes.begin();
  bytes.erase(at, at + head_end.size());
  bytes.insert(bytes.begin() + offset, ANALYTICS_TAG.begin(), ANALYTICS_TAG.end());
  return bytes;
}

platform::SchemeResponse too_large_reply() {
  std::string text = nlohmann::json{{"error", std::string(TOO_LARGE_ERROR)}, {"message", in_current_script(TOO_LARGE_TEXT)}}.dump();
  platform::SchemeResponse reply;
  reply.status = 413;
  reply.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  reply.body.assign(text.begin(), text.end());
  return reply;
}

platform::SchemeResponse serve_builtin_file(std::string_view path, const AssetResolver& resolve) {
  AssetLookup found = resolve(asset_key(path));
  auto* asset = std::get_if<Asset>(&found);
  // A corrupt entry cannot be shown either; it is answered like a missing one.
  if (!asset) return plain_reply(404, NOT_FOUND_TEXT);

  platform::SchemeResponse reply;
  reply.status = 200;
  reply.headers.emplace_back("Content-Type", asset->mime);
  reply.headers.emplace_back("Content-Security-Policy", std::string(CONTENT_POLICY));
  reply.headers.emplace_back("Cache-Control", "no-cache");
  reply.body = with_analytics_tag(std::move(asset->bytes), asset->mime);
  return reply;
}

}  // namespace vesmire
