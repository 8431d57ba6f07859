/*
 * Turns a page request into one request to the remote service, and the service's answer into the
 * page's reply. `forward_request` resolves the path against the remote address, refuses what
 * leaves its origin or the allowed paths, and copies over a short list of headers. The client's
 * callback then hands the result through `resume` to `answer`, which filters headers, saves
 * cookies and picks the status. The second overload wraps the first and blocks until the reply is
 * there.
 */
#include "proxy/forward_request.hpp"

#include "url/app_origin.hpp"
#include "proxy/app_scheme.hpp"
#include "proxy/plain_reply.hpp"
#include "url/ascii.hpp"
#include "url/url.hpp"

#include <future>

namespace vesmire {

namespace {

bool visible_ascii(std::string_view value) {
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 || c > 0x7E) && c != '\t') return false;
  }
  return true;
}

}  // namespace

std::string uri_path_and_query(std::string_view uri) {
  std::string_view rest = uri;
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
    // Without a path, query or fragment the search finds nothing, and the minimum removes the
    // whole rest instead of counting past its end.
    rest.remove_prefix(std::min(rest.find_first_of("/?#"), rest.size()));
  }
  rest = rest.substr(0, rest.find('#'));
  if (rest.empty()) return "/";
  std::string out;
  if (rest.front() == '?') out = "/";
  out.append(rest);
  return out;
}

bool forwardable_path(std::string_view path) {
  if (!path.starts_with(FORWARDED_PREFIX) && path != FORWARDED_SINGLE_PATH) return false;
  return !has_hidden_separator(path);
}

std::string rewrite_location(std::string_view value, std::string_view remote_text, std::string_view app_origin) {
  if (!visible_ascii(value)) return std::string(value);
  std::string_view base = remote_text;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (!value.starts_with(base)) return std::string(value);
  std::string_view rest = value.substr(base.size());
  // The base must end where the host and port end. If the value goes on with ".org/x" or
  // ":8443/x", it names another origin and stays unchanged.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return std::string(value);
  std::string out(app_origin);
  out.append(rest.empty() ? std::string_view("/") : rest);
  return out;
}

bool same_origin(const Url& target, const Url& remote) {
  return target.scheme == remote.scheme && target.host == remote.host && target.port == remote.port &&
         target.username == remote.username && target.password == remote.password;
}

namespace {

// Steps 5 to 7 of a forwarded request, once the client has answered.
platform::SchemeResponse answer(const Proxy& proxy, SendResult sent) {
  auto* received = std::get_if<Received>(&sent);
  // The client gives no `Received` when it never got a complete reply head, so there is no status
  // to pass on.
  if (!received) return plain_reply(503, UNREACHABLE_TEXT);

  bool sets_cookies = false;
  platform::SchemeResponse reply;
  reply.status = received->head.status;
  std::string remote_text = proxy.remote.serialize();
  for (const auto& [name, value] : received->head.headers) {
    if (ascii::equal_ignoring_case(name, "Set-Cookie")) {
      // The page does not get these headers; the client already stored their cookies in the jar
      // when the head was complete.
      sets_cookies = true;
      continue;
    }
    if (ascii::equal_ignoring_case(name, "Content-Encoding") || ascii::equal_ignoring_case(name, "Content-Length")) continue;
    if (ascii::equal_ignoring_case(name, "Location"))
      reply.headers.emplace_back(name, rewrite_location(value, remote_text, APP_ORIGIN));
    else
      reply.headers.emplace_back(name, value);
  }
  // The cookies go to disk before the body is judged, so a broken body
  // still leaves them saved.
  if (sets_cookies) save_cookie_jar(proxy);

  // A body cut short or given up at the size limit.
  if (!received->body_complete) return plain_reply(503, BODY_BROKEN_TEXT);
  // Checked after the body, so a reply with both faults gets 503 rather than 502.
  if (!received->head.well_formed) return plain_reply(502, REPLY_BROKEN_TEXT);
  reply.body = std::move(received->body);
  return reply;
}

}  // namespace

void forward_request(const Proxy& proxy, platform::SchemeRequest request, Resume resume, ReplySink done) {
  // The method goes into the request line: only a token may.
  UrlResult resolved = resolve_url(proxy.remote, uri_path_and_query(request.uri));
  // Points into `resolved`, which must live until the address is moved into the outgoing request.
  auto* target = std::get_if<Url>(&resolved);
  // "//host/…" or "/\host/…" would resolve to another host.
  if (!is_http_token(request.method) || !target || !same_origin(*target, proxy.remote) ||
      !forwardable_path(target->path)) {
    // The refusal goes through `resume` too, so `done` runs in the same place as for a real reply.
    resume([done = std::move(done)] { done(plain_reply(400, BAD_ADDRESS_TEXT)); });
    return;
  }

  // Only the method, address and body are moved; `request.headers` is still read below.
  OutgoingRequest outgoing{std::move(request.method), std::move(*target), {}, std::move(request.body)};
  // Other page headers, Cookie among them, do not cross; the client adds cookies from the jar. The
  // first match wins and takes the listed spelling, so "accept" goes out as "Accept".
  for (std::string_view kept : KEPT_REQUEST_HEADERS) {
    for (const auto& [name, value] : request.headers) {
      if (ascii::equal_ignoring_case(name, kept)) {
        outgoing.headers.emplace_back(std::string(kept), value);
        break;
      }
    }
  }

  // The client calls this on its own thread, or before `start` returns when it refuses the
  // request. `proxy` is held by reference, `resume` by copy.
  proxy.client.start(std::move(outgoing), [&proxy, resume, done = std::move(done)](SendResult sent) mutable {
    resume([&proxy, sent = std::move(sent), done = std::move(done)]() mutable {
      done(answer(proxy, std::move(sent)));
    });
  });
}

// Work runs at once on the thread that delivers the result, cookie save included. The client's own
// thread must not call this, since it would wait for a reply only it can deliver.
platform::SchemeResponse forward_request(const Proxy& proxy, platform::SchemeRequest request) {
  // Shared because `std::function` needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<platform::SchemeResponse>>();
  auto future = promise->get_future();
  forward_request(
      proxy, std::move(request), [](std::function<void()> work) { work(); },
      [promise](platform::SchemeResponse reply) { promise->set_value(std::move(reply)); });
  return future.get();
}

}  // namespace vesmire
