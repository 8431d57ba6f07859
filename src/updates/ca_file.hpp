#pragma once
// A file of certificates to trust in place of the system's, checked once as
// curl will read it at every check: a regular file, of a sane size, holding
// at least one certificate.
#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace vesmire::updates {

// Far above any real bundle (Debian's, of some 140 authorities, is about
// 200 KB); curl would parse a larger one whole at every check.
inline constexpr std::size_t CA_FILE_LIMIT = std::size_t(8) << 20;

// Nothing when curl can take `path` as its CA file; else why not, in Chinese,
// ending with the path.
Status check_ca_file(const std::string& path);

}  // namespace vesmire::updates
