/*
 * Builds a reply from a status and a copy of the body, so the caller's buffer need not outlive the
 * call; the text overload forwards its bytes to the other.
 */
#include "proxy/plain_reply.hpp"

namespace vesmire {

platform::SchemeResponse plain_reply(std::uint16_t status, std::span<const std::uint8_t> body) {
  platform::SchemeResponse reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", std::string(PLAIN_TEXT_TYPE));
  reply.body.assign(body.begin(), body.end());
  return reply;
}

platform::SchemeResponse plain_reply(std::uint16_t status, std::string_view body) {
  auto bytes = reinterpret_cast<const std::uint8_t*>(body.data());
  return plain_reply(status, std::span<const std::uint8_t>(bytes, body.size()));
}

}  // namespace vesmire
