/*
 * Looks up reply headers and keeps the responder to a single answer. A non-empty sink_ means the
 * request is still open; each path that answers or drops it leaves the sink empty or destroyed.
 */
#include "platform/scheme.hpp"

#include <algorithm>

namespace vesmire::platform {

namespace {
// Folds ASCII letters only, whatever the locale: "Content-Type" equals "content-type".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}
}  // namespace

std::optional<std::string_view> SchemeResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return value;
  return std::nullopt;
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The request held so far is ended as dropped before its sink is overwritten.
    if (sink_) sink_(std::nullopt);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) {
    try {
      sink_(std::nullopt);
    } catch (...) {
      // A destructor must not throw; the request is lost either way.
    }
  }
}

void Responder::respond(SchemeResponse response) {
  if (!sink_) return;
  // Emptied before the call, so that a sink that throws or comes back to this responder cannot be
  // called twice.
  auto sink = std::exchange(sink_, nullptr);
  sink(std::move(response));
}

}  // namespace vesmire::platform
