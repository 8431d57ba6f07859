#pragma once
// The updater's own transfers: https only (redirects too), a time limit on
// the whole transfer and a cap on the body, which is held in memory. The
// shell's cookie jar and user agent play no part.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace vesmire::updates {

struct FetchLimits {
  std::chrono::milliseconds timeout;
  std::size_t max_bytes;
};

// Left empty by the program; tests trust their own certificate, in place of
// every certificate of the system, and send the service host to loopback
// ("host:port:address", as curl takes it).
struct FetchTrust {
  std::string ca_file;
  std::vector<std::string> resolve;
};

// The body of a 200 reply, whole; the error describes what went wrong.
Result<std::vector<std::uint8_t>> fetch(const std::string& url, const FetchLimits& limits, const FetchTrust& trust);

}  // namespace vesmire::updates
