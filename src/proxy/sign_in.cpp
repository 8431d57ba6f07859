#include "proxy/sign_in.hpp"

#include <nlohmann/json.hpp>

#include "url/ascii.hpp"

namespace vesmire {

std::atomic<bool> SIGN_IN_POLLING{false};

namespace {

const std::string* first_header(const platform::HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (ascii::equal_ignoring_case(key, name)) return &value;
  return nullptr;
}

// The remote's scheme, host and port with `path`, and no query or fragment.
Result<Url> join_remote(const Url& remote, std::string_view path) {
  UrlResult joined = resolve_url(remote, path);
  if (auto* url = std::get_if<Url>(&joined)) {
    url->query.reset();
    url->fragment.reset();
  }
  return joined;
}

// Gives the poller role back on every way out of the poll loop.
class PollingRole {
 public:
  explicit PollingRole(std::atomic<bool>& flag) : flag_(flag) {}
  ~PollingRole() { flag_.exchange(false); }
  PollingRole(const PollingRole&) = delete;
  PollingRole& operator=(const PollingRole&) = delete;

 private:
  std::atomic<bool>& flag_;
};

enum class Claim { Again, Stop };

Claim claim_once(const Proxy& proxy, const SignInPorts& ports) {
  Result<Url> url = join_remote(proxy.remote, SIGN_IN_CLAIM_PATH);
  if (error_of(url)) return Claim::Stop;
  OutgoingRequest request{"POST", std::get<Url>(std::move(url)), {{"Content-Type", "application/json"}}, {'{', '}'}};
  SendResult sent = proxy.client.send(std::move(request));
  auto* reply = std::get_if<Received>(&sent);
  if (!reply) return Claim::Again;  // no reply at all: the attempt counts, polling goes on
  // Nothing is left to claim; whatever this reply set stays out of the file.
  if (reply->head.status == 410) return Claim::Stop;
  bool set_cookies = first_header(reply->head.headers, "Set-Cookie") != nullptr;
  if (!reply->body_complete) return Claim::Stop;
  nlohmann::json body = nlohmann::json::parse(reply->body.begin(), reply->body.end(), nullptr, false);
  if (body.is_discarded()) return Claim::Stop;
  if (set_cookies) save_cookie_jar(proxy);
  if (!body.is_object()) return Claim::Stop;
  auto status = body.find("status");
  if (status == body.end() || !status->is_string()) return Claim::Stop;
  if (*status == "pending") return Claim::Again;
  if (*status == "ok") {
    auto mode = body.find("mode");
    bool linked = mode != body.end() && mode->is_string() && *mode == "link";
    ports.reload_with_auth(linked ? "linked" : "ok");
  }
  return Claim::Stop;
}

}  // namespace

bool sign_in_location_accepted(std::string_view location) {
  if (location.empty()) return false;
  for (char c : location) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != 0x09 && (byte < 0x20 || byte > 0x7E)) return false;
  }
  if (!location.starts_with(SIGN_IN_ORIGIN)) return false;
  return location.substr(SIGN_IN_ORIGIN.size()).starts_with('/');
}

Result<Url> sign_in_start_url(const Url& remote, const std::optional<std::string>& query) {
  Result<Url> url = join_remote(remote, SIGN_IN_START_PATH);
  // The query goes on as the page wrote it: serialising appends it unread,
  // where a URL builder would encode it once more.
  if (auto* joined = std::get_if<Url>(&url)) joined->query = query;
  return url;
}

void run_sign_in(const Proxy& proxy, const std::optional<std::string>& query, std::atomic<bool>& polling,
                 const SignInPorts& ports) {
  auto failed = [&] { ports.reload_with_auth("google-failed"); };

  Result<Url> start = sign_in_start_url(proxy.remote, query);
  if (error_of(start)) return failed();
  OutgoingRequest request{"GET", std::get<Url>(std::move(start)), {{"X-Vesmire-Shell", "desktop"}}, {}};
  SendResult sent = proxy.client.send(std::move(request));
  auto* reply = std::get_if<Received>(&sent);
  if (!reply || reply->head.status < 300 || reply->head.status > 399) return failed();
  // The cookies that name the pending sign-in must survive a restart, whatever
  // the Location turns out to be.
  save_cookie_jar(proxy);
  const std::string* location = first_header(reply->head.headers, "Location");
  if (!location || !sign_in_location_accepted(*location)) return failed();
  std::string target = *location;
  sent = Error{};  // the reply is dropped unread

  if (!ports.open_browser(target)) return failed();
  // Another task polls already; its claims carry the same jar, so they serve
  // this browser page too.
  if (polling.exchange(true)) return;
  PollingRole role(polling);
  for (int attempts = 0; attempts < SIGN_IN_POLL_LIMIT; ++attempts) {
    ports.sleep(SIGN_IN_POLL_INTERVAL);
    if (claim_once(proxy, ports) == Claim::Stop) return;
  }
}

}  // namespace vesmire
