/*
 * Turns a request path into reply bytes and a MIME type: the path is cleaned into a table key, the
 * first entry found is decompressed, HTML is repaired to valid UTF-8, and the type is worked out
 * last, from the finished bytes.
 */
#include "assets/resolve_asset.hpp"

#include <array>

#include "assets/decompress.hpp"
#include "assets/mime.hpp"
#include "assets/percent_decode.hpp"
#include "assets/utf8.hpp"

namespace vesmire {

AssetLookup resolve_asset(const FileTable& table, std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string p = to_valid_utf8(percent_decode(path));
  if (p.empty()) {
    p = "index.html";
  } else if (p.front() == '/') {
    p.erase(0, 1);
  }

  // For "/about/" p is "about", so the keys tried are "/about", "/about.html", "/about/index.html"
  // and "/index.html".
  const std::array<std::string, 4> candidates{"/" + p, "/" + p + ".html", "/" + p + "/index.html",
                                              "/index.html"};
  const FileEntry* entry = nullptr;
  for (const auto& key : candidates) {
    if ((entry = table.find(key))) break;
  }
  if (!entry) return AssetMissing{};

  auto bytes = decompress_entry(*entry);
  if (!bytes) return AssetCorrupt{std::string(entry->key)};
  if (entry->key.ends_with(".html")) make_valid_utf8(*bytes);
  // The type follows the path as asked for, not the key that answered it.
  std::string mime = mime_type_of(p, *bytes);
  return Asset{std::move(*bytes), std::move(mime)};
}

}  // namespace vesmire
