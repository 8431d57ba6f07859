/*
 * Checks that auth_return_address puts auth=word in place of an address's whole query and gives no
 * address for about:blank, an empty text or one with a space.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "main/sign_in_return.hpp"

using namespace vesmire;

TEST(AuthReturnAddress, ReplacesTheQueryAndKeepsTheFragment) {
  // A question mark after the # belongs to the fragment, so a#b?c becomes a?auth=ok#b?c. An empty
  // query is replaced too, and an empty fragment keeps its #.
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"vesmire://app/bazi.html?d=1&x=2#top", "ok", "vesmire://app/bazi.html?auth=ok#top"},
      {"vesmire://app/bazi.html", "ok", "vesmire://app/bazi.html?auth=ok"},
      {"vesmire://app/bazi.html#top", "linked", "vesmire://app/bazi.html?auth=linked#top"},
      {"vesmire://app/?auth=ok", "google-failed", "vesmire://app/?auth=google-failed"},
      {"vesmire://app/a?", "ok", "vesmire://app/a?auth=ok"},
      {"vesmire://app/a#b?c", "ok", "vesmire://app/a?auth=ok#b?c"},
      {"vesmire://app/a?q#", "ok", "vesmire://app/a?auth=ok#"},
      {"vesmire://app:8080/a", "ok", "vesmire://app:8080/a?auth=ok"},
      {"about:blank", "ok", std::nullopt},
      {"", "ok", std::nullopt},
      {"vesmire://app/a b", "ok", std::nullopt},
  };
  for (const auto& [url, word, expected] : cases) EXPECT_EQ(auth_return_address(url, word), expected) << url;
}
