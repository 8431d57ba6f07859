#include "assets/mime.hpp"
namespace vesmire {
std::string mime_type_of(std::string_view, std::span<const std::uint8_t>) { return "text/html"; }  // placeholder
}
