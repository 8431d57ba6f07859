/*
 * Checks the version parsers and build_app_context by their results: which version texts are taken
 * or refused, and what a context holds once built from the configuration and a file table. The
 * tests are independent; the context test builds its own table.
 */
#include "assets/app_context.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "table_builder.hpp"

namespace vesmire {
namespace {

TEST(SemVer, ReadsValidVersions) {
  // A row pairs a text with its five expected parts. 4294967295 is the largest 32-bit unsigned
  // value, and "001" shows that build metadata may have leading zeros.
  struct {
    const char* text;
    unsigned major, minor, patch;
    const char *pre, *build;
  } cases[] = {
      {"0.1.13", 0, 1, 13, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
      {"1.0.0-x-y.z--", 1, 0, 0, "x-y.z--", ""},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85"},
      {"1.0.0+001", 1, 0, 0, "", "001"},
      {"4294967295.0.0", 4294967295u, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    const auto v = parse_semver(c.text);
    // ASSERT ends the test here, because the lines below dereference `v`.
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
  }
}

TEST(SemVer, RefusesEverythingElse) {
  // Both entry points must refuse the same texts, one by returning nothing and the other by
  // throwing. "4294967296.0.0" is one above the largest accepted number, and "0.1.13-01" has a
  // leading zero in a numeric pre-release part.
  for (const char* text : {"", "0.1", "0.1.13.0", "v0.1.13", "01.1.13", "0.01.13", "0.1.013", "0.1.13-",
                           "0.1.13+", "0.1.13-01", "0.1.13-a..b", "0.1.13+a..b", "0.1.13-a_b", "0..13",
                           "0.1.x", "-0.1.13", "0.1.13 ", " 0.1.13", "4294967296.0.0", "+1.0.0"}) {
    EXPECT_FALSE(parse_semver(text).has_value()) << text;
    EXPECT_THROW(read_semver(text), std::runtime_error) << text;
  }
}

TEST(AppContext, CarriesTheConfigurationAndTheTable) {
  testing::TableBuilder b;
  b.file("/index.html", "<!doctype html>portal");
  const FileTable table = b.table();
  const AppContext ctx = std::get<AppContext>(build_app_context(table));
  EXPECT_EQ(ctx.product_name, "Vesmire");
  EXPECT_EQ(ctx.version.major, 0u);
  EXPECT_EQ(ctx.version.minor, 1u);
  EXPECT_EQ(ctx.version.patch, 13u);
  EXPECT_TRUE(ctx.version.pre.empty());
  EXPECT_TRUE(ctx.require_signed_version);
  EXPECT_EQ(ctx.install_mode, "passive");
  EXPECT_TRUE(ctx.updater_endpoint.starts_with("https://"));
  EXPECT_TRUE(ctx.updater_endpoint.ends_with("/download/latest.json"));
  EXPECT_EQ(ctx.updater_pubkey.size(), 152u);
  // Reverse-domain form: at least two labels joined by dots.
  EXPECT_NE(ctx.identifier.find('.'), std::string_view::npos);
  // The test adds only "/index.html" to the table, so HTML for "anything" shows that an unknown
  // path still gets a page.
  const auto asset = ctx.resolve_asset("anything");
  ASSERT_TRUE(std::holds_alternative<Asset>(asset));
  EXPECT_EQ(std::get<Asset>(asset).mime, "text/html");
}

}  // namespace
}  // namespace vesmire
