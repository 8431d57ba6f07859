#pragma once
// Full decompression of one file-table entry into a new buffer.
#include <brotli/decode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/file_table.hpp"

namespace vesmire {

// The plain bytes, or nothing when the stream is damaged, does not end, has bytes
// after its end, or does not come to exactly the recorded size.
inline std::optional<std::vector<std::uint8_t>> decompress_entry(const FileEntry& entry) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out(entry.plain_size);
  std::size_t in_left = entry.compressed.size();
  const std::uint8_t* in = entry.compressed.data();
  std::size_t out_left = out.size();
  std::uint8_t* next_out = out.data();
  const BrotliDecoderResult result =
      BrotliDecoderDecompressStream(state.get(), &in_left, &in, &out_left, &next_out, nullptr);
  // NEEDS_MORE_OUTPUT means the entry is larger than recorded, NEEDS_MORE_INPUT
  // that it was cut short; leftover input means trailing bytes after the end.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_left != 0 || in_left != 0) return std::nullopt;
  return out;
}

}  // namespace vesmire
