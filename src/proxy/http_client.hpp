#pragma once
// The shell's one HTTP client: libcurl's multi interface driven by one thread
// of its own, so any number of requests are in flight at once and a slow one
// never holds up another. Fixed limits, no redirects, and the shared cookie
// jar in place of curl's own.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "platform/scheme.hpp"
#include "proxy/cookie_jar.hpp"
#include "url/url.hpp"

namespace vesmire {

// Bodies are held whole in memory: these bound what one request may take.
inline constexpr std::size_t MAX_REPLY_BODY = std::size_t(64) << 20;
inline constexpr std::size_t MAX_REQUEST_BODY = platform::MAX_REQUEST_BODY;

struct ClientSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{15000};  // until the whole body is in
  std::size_t max_reply_body = MAX_REPLY_BODY;
  std::size_t max_request_body = MAX_REQUEST_BODY;
  // Left empty by the program; tests trust their own certificate and send the
  // service host to loopback ("host:port:address", as curl takes it).
  std::string ca_file;
  std::vector<std::string> resolve;
};

struct OutgoingRequest {
  std::string method;  // an HTTP token; anything else is refused unsent
  Url url;
  platform::HeaderList headers;     // besides User-Agent, Cookie and the framing
  std::vector<std::uint8_t> body;   // owned by the transfer until it ends
};

struct ReplyHeaders {
  std::uint16_t status = 0;
  platform::HeaderList headers;  // in the order they came, repeated names too
  bool well_formed = true;       // false when a header line was not name: value
};

// A reply whose status and headers arrived; its body may have broken off, or
// have been given up at the size limit.
struct Received {
  ReplyHeaders head;
  std::vector<std::uint8_t> body;
  bool body_complete = false;
};

using SendResult = Result<Received>;
using SendDone = std::function<void(SendResult)>;

// RFC 9110 token characters, of which methods and header names are made.
bool is_http_token(std::string_view text);

class HttpClient {
 public:
  // Fails when libcurl cannot make a handle or speaks no TLS. Starts the
  // client's thread.
  static Result<HttpClient> build(ClientSettings settings, std::shared_ptr<SharedJar> jar);

  // Starts the request and returns at once. `done` runs exactly once, on the
  // client's thread (so it must not block), or at once on the caller's when
  // the request is refused unsent. Every Set-Cookie of the reply is in the
  // jar before `done` runs, the body complete or not. A client being
  // destroyed ends the requests still in flight with an error.
  void start(OutgoingRequest request, SendDone done) const;

  // Blocks until the reply is in or failed. Never call it on the client's
  // own thread.
  SendResult send(OutgoingRequest request) const;

  // Ends the requests in flight with an error, refuses every later one, and
  // returns once the client's thread has ended (at once when called on it).
  // For the end of the process, while tasks may still hold copies.
  void stop() const;

  class Loop;

 private:
  explicit HttpClient(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}
  std::shared_ptr<Loop> loop_;
  std::shared_ptr<SharedJar> jar_;
};

}  // namespace vesmire
