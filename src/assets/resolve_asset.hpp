#pragma once
// Looks up a request path in the built-in file table.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/file_table.hpp"

namespace vesmire {

struct Asset {
  std::vector<std::uint8_t> bytes;  // decompressed, owned by the reply
  std::string mime;
};

// Nothing matched, not even the root "index.html".
struct AssetMissing {};

// The entry exists but its bytes do not decompress to its recorded size.
struct AssetCorrupt {
  std::string key;
};

using AssetLookup = std::variant<Asset, AssetMissing, AssetCorrupt>;

// Drops one trailing "/", percent-decodes (invalid UTF-8 becomes U+FFFD), turns
// an empty path into "index.html", drops one leading "/", then tries the path,
// path + ".html", path + "/index.html" and "/index.html"; the first hit wins.
AssetLookup resolve_asset(const FileTable& table, std::string_view path);

}  // namespace vesmire
