#pragma once
// Every reply the shell makes up itself: plain text, one header.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/scheme.hpp"

namespace vesmire {

inline constexpr std::string_view PLAIN_TEXT_TYPE = "text/plain; charset=utf-8";

platform::SchemeResponse plain_reply(std::uint16_t status, std::span<const std::uint8_t> body);
platform::SchemeResponse plain_reply(std::uint16_t status, std::string_view body);

}  // namespace vesmire
