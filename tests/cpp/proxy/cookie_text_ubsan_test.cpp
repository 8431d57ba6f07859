// The cookie text readers on hostile text, built with UndefinedBehaviorSanitizer
// set to stop at the first fault: an overflow fails the run, not just a value.
#include <gtest/gtest.h>

#include <string>

#include "proxy/cookie.hpp"

using namespace vesmire;

TEST(CookieTextUnderSanitizer, OverlongNumbersAreReadWithoutOverflow) {
  const std::string digits(40, '9');
  const std::string dates[] = {
      "99999999999",
      digits,
      "06 Nov " + digits + " 08:49:37",
      digits + " Nov 1994 08:49:37",
      "06 Nov 1994 " + digits + ":00:00",
      "9999-12-31T23:59:59-23:59",
  };
  for (const auto& date : dates) {
    auto cookie = parse_set_cookie("a=b; Expires=" + date);
    ASSERT_TRUE(cookie) << date;
    EXPECT_FALSE(cookie->expires) << date;
  }
  auto huge = parse_set_cookie("a=b; Max-Age=" + digits);
  ASSERT_TRUE(huge && huge->max_age);
  auto below = parse_set_cookie("a=b; Max-Age=-" + digits);
  ASSERT_TRUE(below && below->max_age);
  EXPECT_LT(*below->max_age, 0);
}

TEST(CookieTextUnderSanitizer, InstantsPastTheLastYearAreClamped) {
  auto late = parse_rfc3339("9999-12-31T23:59:59-23:59");
  ASSERT_TRUE(late);
  EXPECT_EQ(utc_text(*late), "9999-12-31T23:59:59Z");
  auto early = parse_rfc3339("0000-01-01T00:00:00+23:59");
  ASSERT_TRUE(early);
  EXPECT_EQ(utc_text(*early), "0000-01-01T00:00:00Z");
}
