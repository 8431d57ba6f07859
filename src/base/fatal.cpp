/*
 * Writes a last message, then ends the process through std::exit, so static destructors still run.
 */
#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace vesmire {

void exit_fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(nullptr);
  std::exit(101);
}

}  // namespace vesmire
