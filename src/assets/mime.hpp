#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vesmire {

// MIME type of a served file: content signatures first (never for ".svg", and a
// signature that says "text/plain" does not count), then the path's ending.
std::string mime_type_of(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace vesmire
