#pragma once
// Which script the page shows: 0 Simplified (at start), 1 Traditional. Only the
// language endpoint writes it; the menu and the update dialogs read it when
// they need a text.
#include <atomic>
#include <cstdint>

namespace vesmire {

inline std::atomic<std::uint8_t> TRADITIONAL{0};

}  // namespace vesmire
