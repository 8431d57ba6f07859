// Cookies as RFC 6265 reads, keeps and sends them, and the date forms they use.
#include "proxy/cookie_jar.hpp"

#include <gtest/gtest.h>

using namespace vesmire;
using namespace std::chrono;

namespace {

// std::get throws when the address didn't parse, so a mistyped one ends the test at once instead
// of giving a wrong match further on.
Url url(const std::string& text) { return std::get<Url>(parse_url(text)); }

// Reads a cookie and writes it back as text. A rejected one becomes the word "refused", so a
// single table can hold both outcomes.
std::string written(const std::string& set_cookie) {
  auto parsed = parse_set_cookie(set_cookie);
  return parsed ? raw_cookie_text(*parsed) : "refused";
}

// Turns a missing instant into "none", so rows that must fail sit beside rows that must parse.
std::string date(std::optional<Instant> at) { return at ? utc_text(*at) : "none"; }

// The fixed clock handed to the jar. Expiry is tested by adding seconds to it, so no result
// depends on the real time.
const Instant NOW = *parse_rfc3339("2026-06-01T12:00:00Z");

}  // namespace

// Name and value are trimmed but inner spaces stay, and attribute names match in any case. An
// attribute that can't be read is dropped while the cookie is kept. A missing name, a missing "="
// or a control character refuses the whole cookie. Only the first "=" splits, so "a=x=y" has the
// value "x=y". SameSite=None and Partitioned each bring Secure with them.
TEST(SetCookieText, ReadAndWrittenBackInTheFixedOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"sid=abc", "sid=abc"},
      {" sid = a b ; path=/api; DOMAIN=.Vesmire.app; secure; httponly; samesite=lax; max-age=60;"
       " expires=Wed, 21 Oct 2026 07:28:00 GMT",
       "sid=a b; HttpOnly; SameSite=Lax; Secure; Path=/api; Domain=Vesmire.app; Max-Age=60; "
       "Expires=Wed, 21 Oct 2026 07:28:00 GMT"},
      {"a=1; SameSite=None", "a=1; SameSite=None; Secure"},
      {"a=1; Partitioned", "a=1; Partitioned; Secure"},
      {"a=1; SameSite=Sideways; Path=relative; Domain=", "a=1"},
      {"a=1; Max-Age=soon; Expires=nonsense", "a=1"},
      {"a=1; Max-Age=-5", "a=1; Max-Age=-5"},
      {"a=", "a="},
      {"a=x=y", "a=x=y"},
      {"\xE5\x80\xBC=\xE5\x80\xBC", "\xE5\x80\xBC=\xE5\x80\xBC"},
      {"noequals", "refused"},
      {"=value", "refused"},
      {" =value", "refused"},
      {"a=b\x01", "refused"},
      {"a=b\x7F", "refused"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(written(text), expected) << text;
}

// The weekday may be missing, a two-digit 94 means 1994, and time fields may have one digit. Days
// are checked against the calendar, so 30 Feb gives nothing instead of rolling into March, and
// overlong numbers give nothing instead of wrapping.
TEST(CookieDates, SetCookieDatesAreReadLeniently) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37Z"},
      {"6 november 2069 8:9:7", "2069-11-06T08:09:07Z"},
      {"Thu, 01 Jan 1970 00:00:00 GMT", "1970-01-01T00:00:00Z"},
      {"06 Nov 1600 08:49:37", "none"},
      {"32 Nov 1994 08:49:37", "none"},
      {"30 Feb 2024 00:00:00", "none"},
      {"06 Nov 1994 24:00:00", "none"},
      {"06 Nov 1994", "none"},
      {"", "none"},
      {"99999999999", "none"},
      {"06 Nov 99999999999 08:49:37", "none"},
      {"99999999999 Nov 1994 08:49:37", "none"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(date(parse_cookie_date(text)), expected) << text;
  // The fraction is cut, not rounded: 37.9 seconds is written as 37.
  EXPECT_EQ(imf_fixdate(*parse_rfc3339("1994-11-06T08:49:37.9Z")), "Sun, 06 Nov 1994 08:49:37 GMT");
}

// The offset is subtracted to reach UTC: 03:04:05+08:00 is 19:04:05 the day before, and
// 23:50:00-00:30 is 00:20:00 the day after. Unlike cookie dates, the form is strict: a space for
// the T, an offset without its colon, a bare dot or a trailing space gives nothing.
TEST(CookieDates, Rfc3339WithFractionsAndOffsets) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-01-02T03:04:05Z", "2026-01-02T03:04:05Z"},
      {"2026-01-02t03:04:05.999999z", "2026-01-02T03:04:05Z"},
      {"2026-01-02T03:04:05+08:00", "2026-01-01T19:04:05Z"},
      {"2026-01-02T23:50:00-00:30", "2026-01-03T00:20:00Z"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
      // Offsets past the four-digit years: clamped to the range the file can write.
      {"9999-12-31T23:59:59-23:59", "9999-12-31T23:59:59Z"},
      {"9999-12-31T23:59:59.5Z", "9999-12-31T23:59:59Z"},
      {"0000-01-01T00:00:00+00:01", "0000-01-01T00:00:00Z"},
      {"2026-01-02 03:04:05Z", "none"},
      {"2026-13-01T00:00:00Z", "none"},
      {"2026-02-29T00:00:00Z", "none"},
      {"2026-01-02T03:04:05", "none"},
      {"2026-01-02T03:04:05.Z", "none"},
      {"2026-01-02T03:04:05+0800", "none"},
      {"2026-01-02T03:04:05Z ", "none"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(date(parse_rfc3339(text)), expected) << text;
}

TEST(CookieMatching, DomainAndPathRules) {
  EXPECT_TRUE(domain_matches("vesmire.app", "vesmire.app"));
  EXPECT_TRUE(domain_matches("api.vesmire.app", "vesmire.app"));
  // A plain suffix test would pass here; the match must begin at a label, right after a dot.
  EXPECT_FALSE(domain_matches("evilvesmire.app", "vesmire.app"));
  EXPECT_FALSE(domain_matches("vesmire.app", "api.vesmire.app"));
  // An IP address matches only as a whole, even though "2.3.4" follows a dot.
  EXPECT_FALSE(domain_matches("1.2.3.4", "2.3.4"));
  // A cookie path covers a request path only up to a slash, so "/api" covers "/api/x" but not
  // "/apix".
  const std::tuple<const char*, const char*, bool> paths[] = {
      {"/api", "/api", true},   {"/api/x", "/api", true}, {"/api/x", "/api/", true},
      {"/apix", "/api", false}, {"/", "/api", false},     {"/anything", "/", true},
  };
  for (auto [request, cookie, ok] : paths) EXPECT_EQ(path_matches(request, cookie), ok) << request << " " << cookie;
  // The default path drops the last segment and its slash. When nothing is left, it is "/".
  EXPECT_EQ(default_cookie_path("/api/auth/login"), "/api/auth");
  EXPECT_EQ(default_cookie_path("/login"), "/");
  EXPECT_EQ(default_cookie_path(""), "/");
}

TEST(CookieJarStore, WhereCookiesAreSent) {
  CookieJar jar;
  Url login = url("https://vesmire.app/api/auth/login");
  // With neither Path nor Domain, this cookie gets the default path "/api/auth" and stays with the
  // exact host. That is why it is missing below for "/api/other" and for the subdomain.
  EXPECT_TRUE(jar.store("host=1", login, NOW));
  EXPECT_TRUE(jar.store("wide=2; Domain=Vesmire.app; Path=/", login, NOW));
  EXPECT_TRUE(jar.store("deep=3; Path=/api/auth/login", login, NOW));
  EXPECT_FALSE(jar.store("foreign=4; Domain=other.test", login, NOW));
  EXPECT_FALSE(jar.store("bad=\xFF", login, NOW));
  // The host matches; the cookie is refused because a plain http reply may not set a Secure one.
  EXPECT_FALSE(jar.store("plain=5; Secure", url("http://vesmire.app/api/x"), NOW));

  // Longer paths come first, whatever the order of storing: "/api/auth/login", then "/api/auth",
  // then "/".
  EXPECT_EQ(jar.cookie_header(url("https://vesmire.app/api/auth/login"), NOW), "deep=3; host=1; wide=2");
  EXPECT_EQ(jar.cookie_header(url("https://vesmire.app/api/auth"), NOW), "host=1; wide=2");
  EXPECT_EQ(jar.cookie_header(url("https://vesmire.app/api/other"), NOW), "wide=2");
  EXPECT_EQ(jar.cookie_header(url("https://sub.vesmire.app/api/auth/x"), NOW), "wide=2");
  EXPECT_EQ(jar.cookie_header(url("https://other.test/"), NOW), "");
  EXPECT_EQ(jar.size(), 3u);
}

TEST(CookieJarStore, ExpiryReplacementAndOrder) {
  CookieJar jar;
  Url api = url("https://vesmire.app/api/x");
  jar.store("a=1; Path=/", api, NOW);
  jar.store("b=1; Path=/", api, NOW);
  jar.store("a=2; Path=/; Max-Age=10", api, NOW);  // replaces, keeps its place
  EXPECT_EQ(jar.cookie_header(api, NOW), "a=2; b=1");
  EXPECT_EQ(jar.cookie_header(api, NOW + seconds(9)), "a=2; b=1");
  EXPECT_EQ(jar.cookie_header(api, NOW + seconds(10)), "b=1");  // at its instant it is gone

  // A zero age deletes the stored cookie of that name, leaving only "a".
  jar.store("b=gone; Path=/; Max-Age=0", api, NOW);
  EXPECT_EQ(jar.size(), 1u);
  jar.store("c=1; Path=/; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT", api, NOW);  // Max-Age wins
  jar.store("d=1; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT", api, NOW);
  jar.store("e=1; Path=/; Max-Age=99999999999999999999", api, NOW);
  EXPECT_EQ(jar.cookie_header(api, NOW), "a=2; c=1; e=1");

  // These checks are skipped if the name isn't found, but the header above has already shown that
  // "c" and "e" are in the jar.
  for (const auto& cookie : jar.all()) {
    if (cookie.raw.name == "e") {
      // The oversized age is clamped to the last instant that can be written.
      EXPECT_EQ(utc_text(std::get<Instant>(cookie.expires)), "9999-12-31T23:59:59Z");
    }
    if (cookie.raw.name == "c") {
      EXPECT_EQ(utc_text(std::get<Instant>(cookie.expires)), "2026-06-01T12:01:00Z");
    }
  }
  jar.store("s=1; Path=/", api, NOW);
  for (const auto& cookie : jar.all())
    if (cookie.raw.name == "s") {
      // Without Max-Age or Expires, a cookie lasts only for the session.
      EXPECT_FALSE(cookie.persistent());
    }
}

TEST(CookieJarStore, SecureCookiesStayOffPlainHttp) {
  CookieJar jar;
  jar.store("s=1; Secure; Path=/", url("https://vesmire.app/"), NOW);
  EXPECT_EQ(jar.cookie_header(url("https://vesmire.app/api"), NOW), "s=1");
  EXPECT_EQ(jar.cookie_header(url("http://vesmire.app/api"), NOW), "");
}

// insert takes a finished cookie without the checks store makes against an address. Such cookies
// count towards the size, yet no host receives them.
TEST(CookieJarStore, CookiesWithoutADomainMatchNothing) {
  CookieJar jar;
  jar.insert({*parse_set_cookie("np=1"), "/", false, NotPresent{}, SessionEnd{}});
  jar.insert({*parse_set_cookie("em=1"), "/", false, EmptyDomain{}, SessionEnd{}});
  EXPECT_EQ(jar.size(), 2u);
  EXPECT_EQ(jar.cookie_header(url("https://vesmire.app/"), NOW), "");
}

TEST(CookieJarLimits, SizesOfOneCookie) {
  CookieJar jar;
  Url api = url("https://vesmire.app/api/x");
  // "a=" takes two bytes, so the whole text is exactly the length asked for; bytes must be at
  // least 2.
  auto sized = [](std::size_t bytes) { return "a=" + std::string(bytes - 2, 'v'); };
  EXPECT_TRUE(jar.store(sized(MAX_COOKIE_BYTES), api, NOW));
  EXPECT_FALSE(jar.store(sized(MAX_COOKIE_BYTES + 1), api, NOW));
  // The attributes count too, as written back.
  EXPECT_FALSE(jar.store(sized(MAX_COOKIE_BYTES - 9) + "; HttpOnly", api, NOW));
  // The slash counts too: one byte plus MAX_COOKIE_PATH_BYTES - 1 lands exactly on the limit.
  EXPECT_TRUE(jar.store("p=1; Path=/" + std::string(MAX_COOKIE_PATH_BYTES - 1, 'p'), api, NOW));
  EXPECT_FALSE(jar.store("p=1; Path=/" + std::string(MAX_COOKIE_PATH_BYTES, 'p'), api, NOW));
  // A default path taken from a long request path is held to the same length.
  EXPECT_FALSE(jar.store("q=1", url("https://vesmire.app/" + std::string(MAX_COOKIE_PATH_BYTES, 'q') + "/x"), NOW));
  EXPECT_EQ(jar.size(), 2u);
}

TEST(CookieJarLimits, CountsPerDomainAndInAll) {
  CookieJar jar;
  Url api = url("https://vesmire.app/api/x");
  for (int i = 0; i < 60; ++i) jar.store(std::string("c").append(std::to_string(i)).append("=1; Max-Age=60"), api, NOW);
  EXPECT_EQ(jar.size(), MAX_COOKIES_PER_DOMAIN);
  std::string sent = jar.cookie_header(api, NOW);
  // The "=" keeps "c9=" from matching a longer name. Together with "c10=" below, it pins the exact
  // place of the cut.
  EXPECT_EQ(sent.find("c9="), std::string::npos) << "the oldest ten went";
  EXPECT_NE(sent.find("c10="), std::string::npos);
  EXPECT_NE(sent.find("c59="), std::string::npos);

  // Expired cookies make room before a live one goes.
  CookieJar aging;
  // c30 has expired by the time "late" arrives ten seconds on, so it gives up its place and c0,
  // the oldest, stays.
  for (int i = 0; i < 50; ++i) aging.store(std::string("c").append(std::to_string(i)).append(i == 30 ? "=1; Max-Age=5" : "=1; Max-Age=60"), api, NOW);
  aging.store("late=1; Max-Age=60", api, NOW + seconds(10));
  EXPECT_NE(aging.cookie_header(api, NOW + seconds(10)).find("c0="), std::string::npos);
  EXPECT_EQ(aging.size(), MAX_COOKIES_PER_DOMAIN);

  // Across domains: at most MAX_COOKIES, the oldest of all going first.
  CookieJar wide;
  // The <= fills one domain more than the whole jar can hold, which pushes out every cookie of s0
  // and none from s1 on.
  for (std::size_t d = 0; d <= MAX_COOKIES / MAX_COOKIES_PER_DOMAIN; ++d) {
    Url site = url(std::string("https://s").append(std::to_string(d)).append(".vesmire.app/"));
    for (std::size_t i = 0; i < MAX_COOKIES_PER_DOMAIN; ++i)
      wide.insert({*parse_set_cookie(std::string("c").append(std::to_string(i)).append("=1")), "/", false, HostOnly{site.host},
                   NOW + hours(1)});
  }
  EXPECT_EQ(wide.size(), MAX_COOKIES);
  EXPECT_EQ(wide.cookie_header(url("https://s0.vesmire.app/"), NOW), "");
  EXPECT_NE(wide.cookie_header(url("https://s1.vesmire.app/"), NOW), "");
}
