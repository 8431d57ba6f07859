#pragma once
// The one way the shell ends itself on a fault it cannot work around.
#include <string_view>

namespace vesmire {

// Writes the message and a line feed to standard error, flushes every stream
// and ends the process with exit code 101.
[[noreturn]] void exit_fatal(std::string_view message);

}  // namespace vesmire
