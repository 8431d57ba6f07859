#pragma once
// The shell's one HTTP client: libcurl with one easy handle per request, fixed
// limits, no redirects, and the shared cookie jar in place of curl's own.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/scheme.hpp"
#include "proxy/cookie_jar.hpp"
#include "url/url.hpp"

namespace vesmire {

struct ClientSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{15000};  // until the whole body is in
  // Left empty by the program; tests trust their own certificate and send the
  // service host to loopback ("host:port:address", as curl takes it).
  std::string ca_file;
  std::vector<std::string> resolve;
};

struct OutgoingRequest {
  std::string method;
  Url url;
  platform::HeaderList headers;  // besides User-Agent, Cookie and the framing
  const std::vector<std::uint8_t>* body = nullptr;
};

struct ReplyHeaders {
  std::uint16_t status = 0;
  platform::HeaderList headers;  // in the order they came, repeated names too
  bool well_formed = true;       // false when a header line was not name: value
};

// A reply whose status and headers arrived; its body may have broken off.
struct Received {
  ReplyHeaders head;
  std::vector<std::uint8_t> body;
  bool body_complete = false;
};

struct SendError {
  std::string message;
};

using SendResult = std::variant<Received, SendError>;

class HttpClient {
 public:
  // Fails when libcurl cannot make a handle or speaks no TLS.
  static std::variant<HttpClient, SendError> build(ClientSettings settings, std::shared_ptr<SharedJar> jar);

  // Blocks until the reply is in or failed. Every Set-Cookie of the reply is
  // in the jar before this returns, the body complete or not.
  SendResult send(const OutgoingRequest& request) const;

 private:
  HttpClient(ClientSettings settings, std::shared_ptr<SharedJar> jar)
      : settings_(std::make_shared<const ClientSettings>(std::move(settings))), jar_(std::move(jar)) {}

  std::shared_ptr<const ClientSettings> settings_;
  std::shared_ptr<SharedJar> jar_;
};

}  // namespace vesmire
