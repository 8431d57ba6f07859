/*
 * Checks the UTF-8 validator, the two repair functions and the percent decoder against tables of
 * byte strings. One table drives the validator and both repairs at once, so they cannot drift
 * apart on what counts as well formed. The decoder has a table of its own, for it works on
 * escapes.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/percent_decode.hpp"
#include "assets/utf8.hpp"

namespace vesmire {
namespace {

// U+FFFD in UTF-8. It takes three bytes, so repairing a single bad byte makes the text longer.
const std::string R = "\xEF\xBF\xBD";

// A cut-off sequence that was valid so far counts as one error: F0 9F 80 gives one replacement. In
// F4 90 80 80 the second byte may not follow F4, so F4 fails alone and the three left over fail
// one by one, giving four.
TEST(Utf8, EachMaximalInvalidSubpartBecomesOneReplacement) {
  struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"ascii", "ascii"},
      {"来源", "来源"},
      {"\xF0\x9F\x80\x84", "\xF0\x9F\x80\x84"},  // four-byte sequence
      {"\xFF", R},
      {"a\x80" "b", "a" + R + "b"},
      {"\xE6\x9D", R},                 // cut-off three-byte sequence
      {"\xE6\x9D" "a", R + "a"},
      {"\xF0\x9F\x80", R},             // cut-off four-byte sequence
      {"\xC0\xAF", R + R},             // overlong: the lead byte never starts a sequence
      {"\xE0\x80\xAF", R + R + R},     // overlong three-byte form
      {"\xED\xA0\x80", R + R + R},     // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {"\xF5\x80", R + R},
      {"\xE6\x9D\xE6\x9D\xA5", R + "\xE6\x9D\xA5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out) << testing::PrintToString(c.in);
    std::vector<std::uint8_t> bytes(c.in.begin(), c.in.end());
    // Input is valid exactly when repair leaves it unchanged. This has to run before the next
    // call, which rewrites the bytes in place.
    EXPECT_EQ(is_valid_utf8(bytes), c.in == c.out) << testing::PrintToString(c.in);
    make_valid_utf8(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.out);
  }
}

// The accepted cases include the edges: C2 80 is U+0080, the lowest two-byte character, and F4 8F
// BF BF is U+10FFFF, the highest of all.
TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"找不到这个页面", true},
      {"\xc2\x80", true},
      {"\xf0\x9f\x80\x84", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xc0\x80", false},          // overlong
      {"\xe0\x80\x80", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe6\x89", false},          // cut short
      {"\x80", false},              // lone continuation
      {"\xe6\x89\x41", false},
      {"\xff", false},
  };
  for (const auto& [text, valid] : cases) {
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(is_valid_utf8(bytes), valid) << testing::PrintToString(text);
  }
}

TEST(Utf8, ValidatesPastLongAsciiRuns) {
  // The ASCII fast path must still see a bad byte at any position.
  for (std::size_t pos = 0; pos < 24; ++pos) {
    // One bad byte among 24, moved from the first place to the last.
    std::string s(24, 'a');
    s[pos] = '\xFF';
    std::vector<std::uint8_t> bytes(s.begin(), s.end());
    EXPECT_FALSE(is_valid_utf8(bytes)) << pos;
  }
}

// In "%%41" the first "%" is followed by "%4", which is no hex pair, so it stays and "%41" becomes
// "A". A "+" is not turned into a space. The zero byte is built by count, since a literal would
// end before it.
TEST(PercentDecode, DecodesPairsAndKeepsEverythingElse) {
  struct {
    std::string in, out;
  } cases[] = {
      {"%E6%9D%A5", "\xE6\x9D\xA5"},
      {"%e6%9d%a5", "\xE6\x9D\xA5"},
      {"a+b%20c", "a+b c"},
      {"%2F%2f", "//"},
      {"%", "%"},
      {"%%", "%%"},
      {"%4", "%4"},
      {"a%4", "a%4"},
      {"%G1", "%G1"},
      {"%1G", "%1G"},
      {"%%41", "%A"},
      {"%00", std::string(1, '\0')},
      {"100%", "100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vesmire
