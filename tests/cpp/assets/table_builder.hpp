#pragma once
// Builds small file tables in memory, the way the generator lays them out.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "assets/file_table.hpp"

namespace vesmire::testing {

inline std::vector<std::uint8_t> brotli(std::string_view plain, int quality = 5) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::vector<std::uint8_t> out(size);
  BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  out.resize(size);
  return out;
}

class TableBuilder {
 public:
  // Adds an entry whose compressed bytes and recorded size are given as they are.
  TableBuilder& raw(std::string key, std::vector<std::uint8_t> compressed, std::size_t plain_size) {
    keys_.push_back(std::move(key));
    blobs_.push_back(std::move(compressed));
    entries_.push_back(FileEntry{keys_.back(), blobs_.back(), plain_size});
    return *this;
  }
  TableBuilder& file(std::string key, std::string_view plain) {
    return raw(std::move(key), brotli(plain), plain.size());
  }
  FileTable table() {
    std::sort(entries_.begin(), entries_.end(), [](const FileEntry& a, const FileEntry& b) { return a.key < b.key; });
    return FileTable{entries_};
  }

 private:
  std::deque<std::string> keys_;  // deque: entries point into these
  std::deque<std::vector<std::uint8_t>> blobs_;
  std::vector<FileEntry> entries_;
};

}  // namespace vesmire::testing
