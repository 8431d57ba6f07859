#pragma once
// UTF-8 checks and lossy repair, as browsers repair text: each maximal invalid
// subpart of a sequence becomes one U+FFFD.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesmire {
namespace detail {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at p, or the negated length of the maximal
// invalid subpart there (at least 1).
inline int sequence_at(const std::uint8_t* p, std::size_t n) {
  const std::uint8_t b = p[0];
  if (b < 0x80) return 1;
  int len;
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= n) return -i;
    const std::uint8_t c = p[i];
    const bool ok = i == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -i;
  }
  return len;
}

}  // namespace detail

inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  auto cont = [](std::uint8_t c) { return (c & 0xC0) == 0x80; };
  while (p < end) {
    // Plain ASCII dominates the pages; skip it eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const std::uint8_t b = *p;
    const std::ptrdiff_t left = end - p;
    if (b < 0x80) {
      ++p;
    } else if (b >= 0xE1 && b <= 0xEC && left >= 3 && cont(p[1]) && cont(p[2])) {
      p += 3;  // the common case for Chinese text
    } else {
      const int len = detail::sequence_at(p, static_cast<std::size_t>(left));
      if (len < 0) return false;
      p += len;
    }
  }
  return true;
}

// The bytes with every invalid sequence replaced by U+FFFD.
inline std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t n = bytes.size();
  while (n > 0) {
    const int len = detail::sequence_at(p, n);
    const std::size_t step = static_cast<std::size_t>(len < 0 ? -len : len);
    if (len < 0) {
      out += detail::kReplacement;
    } else {
      out.append(reinterpret_cast<const char*>(p), step);
    }
    p += step;
    n -= step;
  }
  return out;
}

// Repairs in place; leaves an already valid buffer as it is.
inline void make_valid_utf8(std::vector<std::uint8_t>& bytes) {
  if (is_valid_utf8(bytes)) return;
  const std::string fixed =
      to_valid_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  bytes.assign(fixed.begin(), fixed.end());
}

}  // namespace vesmire
