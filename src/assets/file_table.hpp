#pragma once
// The built-in file table: every file of the web folder, brotli-compressed,
// keyed by "/" + its path as spelled on disk. Generated at build time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vesmire {

struct FileEntry {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
  std::size_t plain_size;
};

struct FileTable {
  std::span<const FileEntry> entries;  // sorted by key, byte order

  const FileEntry* find(std::string_view key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const FileEntry& e, std::string_view k) { return e.key < k; });
    return it != entries.end() && it->key == key ? &*it : nullptr;
  }
};

}  // namespace vesmire
