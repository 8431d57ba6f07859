#pragma once
// Forwarding one page request to the service through the shared client: the
// target address, the headers that cross, the cookie save, and the reply.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/scheme.hpp"
#include "proxy/proxy.hpp"

namespace vesmire {

inline constexpr std::array<std::string_view, 3> KEPT_REQUEST_HEADERS = {"Content-Type", "Accept", "Accept-Language"};
inline constexpr std::string_view BAD_ADDRESS_TEXT = "坏的接口地址";
inline constexpr std::string_view UNREACHABLE_TEXT = "连不上服务器";
inline constexpr std::string_view BODY_BROKEN_TEXT = "服务器回应未收完整";
inline constexpr std::string_view REPLY_BROKEN_TEXT = "回应坏了";

// The path and query of an absolute request URI ("/" when it has neither).
std::string uri_path_and_query(std::string_view uri);

// True when a resolved path may be forwarded: under "/api/" or exactly
// "/analytics.js", with no backslash and no encoded dot, slash or backslash
// left that a server could read as a way out of "/api/".
bool forwardable_path(std::string_view path);

// A Location inside the service origin moved onto the app origin; anything
// else as it came.
std::string rewrite_location(std::string_view value, std::string_view remote_text, std::string_view app_origin);

// True when `target` has the service's origin (and no credentials of its own).
bool same_origin(const Url& target, const Url& remote);

using ReplySink = std::function<void(platform::SchemeResponse)>;
// Runs work elsewhere: what follows a reply (the cookie save and the answer)
// leaves the client's thread through it, so no file work holds the network.
using Resume = std::function<void(std::function<void()>)>;

// Never fails: every failure is one of the plain-text replies. Returns at once;
// `done` gets the reply, through `resume`. The request's body moves into the
// outgoing request. `proxy` must outlive the request.
void forward_request(const Proxy& proxy, platform::SchemeRequest request, Resume resume, ReplySink done);

// The same, waiting for the reply; for callers that may block.
platform::SchemeResponse forward_request(const Proxy& proxy, platform::SchemeRequest request);

}  // namespace vesmire
