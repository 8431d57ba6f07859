#pragma once
// The custom-scheme request, its reply and the one-shot responder, as plain C++
// so that the request handling can be driven without a display.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesmire::platform {

// The most body bytes a request may bring: it is read whole into memory.
inline constexpr std::size_t MAX_REQUEST_BODY = std::size_t(64) << 20;

// Header names with their values, in the order they were added.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string method;
  std::string uri;  // absolute, as the webview asked for it
  HeaderList headers;
  std::vector<std::uint8_t> body;
  // The body was longer than MAX_REQUEST_BODY: the rest was left unread and
  // `body` holds nothing the handler may use.
  bool body_too_large = false;
};

struct SchemeResponse {
  std::uint16_t status = 200;
  HeaderList headers;
  std::vector<std::uint8_t> body;

  // First value of a header, names compared without regard to case.
  std::optional<std::string_view> header(std::string_view name) const;
};

// Answers one request exactly once. A responder dropped without an answer
// (a task that failed or was never run) still ends the request, as a failed
// load, so the page never waits forever.
class Responder {
 public:
  // The sink gets the reply, or nothing when the request was dropped.
  using Sink = std::function<void(std::optional<SchemeResponse>)>;

  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void respond(SchemeResponse response);
  bool answered() const { return !sink_; }

 private:
  Sink sink_;
};

}  // namespace vesmire::platform
