/*
 * Checks how an asked path becomes a body and a type, or a report that the asset is missing or
 * corrupt. The parameterised cases use the fixture table and compare each body with the file on
 * disk; odd names, bad bytes and damaged entries use small tables made by TableBuilder. The cases
 * together trace the route: the path is percent-decoded, looked up as it is, then as a page with
 * ".html" added, and at last answered by "/index.html". Tests that expect an asset unwrap the
 * result through one helper, while those that expect a failure inspect the variant themselves.
 */
#include "assets/resolve_asset.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "table_builder.hpp"

const vesmire::FileTable& fixture_file_table();

namespace vesmire {
namespace {

using testing::TableBuilder;

// The names are UTF-8, so u8path is used to convert them to the platform's own path encoding. An
// unopened file is reported, since it would otherwise read as an empty body.
std::string fixture_bytes(const std::string& relative) {
  std::ifstream in(std::filesystem::path(VESMIRE_FIXTURE_WEB_DIR) / std::filesystem::u8path(relative),
                   std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string text(const Asset& a) { return std::string(a.bytes.begin(), a.bytes.end()); }

// Unwraps a result that has to be an asset. Anything else is recorded as a failure with the path,
// and an empty asset is returned so that the caller's comparisons can still run. Not for cases
// that expect a missing or corrupt result.
Asset found(const FileTable& table, std::string_view path) {
  auto result = resolve_asset(table, path);
  if (auto* a = std::get_if<Asset>(&result)) return std::move(*a);
  ADD_FAILURE() << "no asset for \"" << path << "\"";
  return {};
}

// The file is the one expected to answer, which need not be the one asked for: "bazi" expects
// "bazi.html" and an unknown page expects "index.html".
struct Case {
  std::string path;
  std::string file;  // relative to the fixture folder; empty for the empty entries
  std::string mime;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "\"" << c.path << "\" -> " << c.mime; }

class FixtureLookup : public ::testing::TestWithParam<Case> {};

// Checks body and type together, since a fallback could give the right type with the wrong page.
TEST_P(FixtureLookup, ServesTheFileWithItsType) {
  const Case& c = GetParam();
  const Asset a = found(fixture_file_table(), c.path);
  EXPECT_EQ(text(a), c.file.empty() ? "" : fixture_bytes(c.file));
  EXPECT_EQ(a.mime, c.mime);
}

// "bazi/" still finds "bazi.html", but "zhouyi/gua/" has no such sibling and gets the portal.
// "%2Fbazi" decodes to "/bazi" and is served like it. A single "/" means the portal, so the empty
// entry with that key needs "//".
INSTANTIATE_TEST_SUITE_P(
    Paths, FixtureLookup,
    ::testing::Values(
        // The portal, by every road that leads to it.
        Case{"", "index.html", "text/html"}, Case{"/", "index.html", "text/html"},
        Case{"index.html", "index.html", "text/html"}, Case{"/index.html", "index.html", "text/html"},
        // Pages without their ending, and with a trailing slash.
        Case{"bazi", "bazi.html", "text/html"}, Case{"bazi/", "bazi.html", "text/html"},
        Case{"/bazi", "bazi.html", "text/html"}, Case{"bazi.html", "bazi.html", "text/html"},
        Case{"bazi/rizhu/jiazi", "bazi/rizhu/jiazi.html", "text/html"},
        Case{"zhouyi/gua/01-qian", "zhouyi/gua/01-qian.html", "text/html"},
        // No file of its own and no sibling: the portal.
        Case{"zhouyi/gua/", "index.html", "text/html"},
        Case{"zhouyi/gua/index.html", "index.html", "text/html"},
        Case{"no-such-page", "index.html", "text/html"},
        Case{"bazi/rizhu/no-such-day", "index.html", "text/html"},
        // A fallback page is typed by its bytes, whatever the asked-for ending.
        Case{"no-such-picture.png", "index.html", "text/html"},
        Case{"shared/no-such-module.js", "index.html", "text/html"},
        // Percent-encoded names, and the raw name.
        Case{"shared/coins/%E6%9D%A5%E6%BA%90.md", "shared/coins/来源.md", "text/html"},
        Case{"shared/coins/%e6%9d%a5%e6%ba%90.md", "shared/coins/来源.md", "text/html"},
        Case{"shared/coins/来源.md", "shared/coins/来源.md", "text/html"},
        Case{"%62azi", "bazi.html", "text/html"}, Case{"%2Fbazi", "bazi.html", "text/html"},
        // Types by signature and by ending.
        Case{"sitemap.xml", "sitemap.xml", "text/xml"},
        Case{"manifest.webmanifest", "manifest.webmanifest", "text/html"},
        Case{"shared/ganzhi.js", "shared/ganzhi.js", "text/javascript"},
        Case{"shared/chrome.css", "shared/chrome.css", "text/css"},
        Case{"shared/icon/icon-192.png", "shared/icon/icon-192.png", "image/png"},
        Case{"shared/coins/kaiyuan-face.webp", "shared/coins/kaiyuan-face.webp", "image/webp"},
        Case{"favicon.ico", "favicon.ico", "image/vnd.microsoft.icon"},
        // Begins with an XML declaration, yet an .svg is never sniffed.
        Case{"shared/icon/favicon.svg", "shared/icon/favicon.svg", "image/svg+xml"},
        Case{"robots.txt", "robots.txt", "text/plain"}, Case{"LICENSE", "LICENSE", "text/html"},
        Case{"design.json", "design.json", "application/json"},
        // The two empty entries.
        Case{"=", "", "text/html"}, Case{"//", "", "text/html"}));

TEST(ResolveAsset, BinaryFilesComeBackByteForByte) {
  // PNG bytes are not UTF-8; only ".html" keys are repaired.
  const Asset a = found(fixture_file_table(), "shared/icon/icon-192.png");
  EXPECT_EQ(text(a), fixture_bytes("shared/icon/icon-192.png"));
}

// An escape without two hex digits stays as typed, and decoding runs once. In "%%2541" the first
// "%" is kept, "%25" becomes "%" and "41" stays, which gives the key "/%%41"; a second pass would
// turn "%41" into "A" and miss it.
TEST(ResolveAsset, MalformedEscapesStayLiteralAndNeverCrash) {
  TableBuilder b;
  b.file("/index.html", "<!doctype html>portal")
      .file("/100%", "percent")
      .file("/a%zz", "zz")
      .file("/b%4", "short")
      .file("/%%41", "double")
      .file("/\xEF\xBF\xBD.txt", "one replacement")
      .file("/\xEF\xBF\xBD\xEF\xBF\xBD.txt", "two replacements");
  // The table's keys and compressed bytes live in the builder, so the builder has to outlive the
  // table. Files may be added in any order, since table() sorts them.
  const FileTable t = b.table();
  struct {
    std::string_view path, body;
  } cases[] = {
      {"100%", "percent"},
      {"a%zz", "zz"},
      {"b%4", "short"},
      {"%%2541", "double"},  // "%" kept, then "%25" decodes to "%"
      {"%E6%9D.txt", "one replacement"},     // cut-off sequence: one U+FFFD
      {"%FF%FE.txt", "two replacements"},     // two stray bytes: two U+FFFD
      {"%ED%A0%80.txt", "<!doctype html>portal"},  // a surrogate is three bad bytes
      {"%", "<!doctype html>portal"},
      {"%%", "<!doctype html>portal"},
      {"%0", "<!doctype html>portal"},
      {"%00", "<!doctype html>portal"},
      {"/%", "<!doctype html>portal"},
      {"%2", "<!doctype html>portal"},
  };
  // A case that expects the portal shows that the decoded name matched no entry.
  for (const auto& c : cases) {
    EXPECT_EQ(text(found(t, c.path)), c.body) << c.path;
  }
}

// The stray \xFF and the cut-off pair \xE6\x9D each become one U+FFFD, while the same \xFF in a
// ".bin" file is kept. The literals are split before "b" because it is a hex digit.
TEST(ResolveAsset, HtmlIsRepairedAsUtf8AndOtherFilesAreNot) {
  TableBuilder b;
  b.file("/index.html", "<!doctype html>ok").file("/bad.html", "a\xFF" "b\xE6\x9D").file("/bad.bin", "a\xFF" "b");
  const FileTable t = b.table();
  EXPECT_EQ(text(found(t, "bad.html")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(text(found(t, "bad")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");  // matched key ends ".html"
  EXPECT_EQ(text(found(t, "bad.bin")), "a\xFF" "b");
}

// The portal here starts with nothing recognisable, so the ending decides, and it is that of the
// asked path: "x.css" gets the portal's bytes as text/css although the matched key ends in
// ".html".
TEST(ResolveAsset, TypeFollowsTheAskedPathNotTheKey) {
  TableBuilder b;
  b.file("/index.html", "portal without a doctype");
  const FileTable t = b.table();
  EXPECT_EQ(found(t, "x.css").mime, "text/css");
  EXPECT_EQ(found(t, "x").mime, "text/html");
}

// The fallback needs "/index.html"; without it a miss has nowhere to go. The hit on "bazi" shows
// that the table itself works, and the last check covers a table with no entries.
TEST(ResolveAsset, WithoutAPortalAMissIsNothing) {
  TableBuilder b;
  b.file("/bazi.html", "<!doctype html>bazi");
  const FileTable t = b.table();
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(resolve_asset(t, "")));
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(resolve_asset(t, "ziwei")));
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(resolve_asset(t, "%")));
  EXPECT_EQ(text(found(t, "bazi")), "<!doctype html>bazi");
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(resolve_asset(FileTable{}, "bazi")));
}

// Damage has to surface as AssetCorrupt with the matched key, not as an empty page or as missing.
TEST(ResolveAsset, CorruptEntriesAreReportedNeverServedEmpty) {
  const std::string page = "<!doctype html><title>portal</title>" + std::string(500, 'x');
  auto good = testing::brotli(page);
  // Two bytes short, the stream has no proper end; with one byte added below, it ends before its
  // input does. Both keep the right recorded size, so the size check alone could not explain the
  // result.
  auto truncated = std::vector<std::uint8_t>(good.begin(), good.end() - 2);
  auto trailing = good;
  trailing.push_back(0x00);
  struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t size;
  } cases[] = {
      {"garbage", {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02}, page.size()},
      {"nothing", {}, 0},
      {"size too large", good, page.size() + 1},
      {"size too small", good, page.size() - 1},
      {"size zero", good, 0},
      {"truncated", truncated, page.size()},
      {"bytes after the end", trailing, page.size()},
  };
  for (auto& c : cases) {
    // A new builder for each case, so only one damaged entry is in play.
    TableBuilder b;
    b.raw("/index.html", c.bytes, c.size).file("/bazi.html", "<!doctype html>bazi");
    const FileTable t = b.table();
    // Three ways to the same entry: the portal path, its own name and the fallback. The last shows
    // that a miss ending at a damaged portal is corrupt, not missing.
    for (std::string_view path : {"", "index.html", "no-such-page"}) {
      const auto result = resolve_asset(t, path);
      const auto* corrupt = std::get_if<AssetCorrupt>(&result);
      // Has to stop the test here, because the next line reads through the pointer.
      ASSERT_NE(corrupt, nullptr) << c.what << " / " << path;
      EXPECT_EQ(corrupt->key, "/index.html");
    }
    // Sound entries of the same table still serve.
    EXPECT_EQ(text(found(t, "bazi")), "<!doctype html>bazi") << c.what;
  }
}

// Overwrites the first result in place and asks again. If lookups shared a buffer, the second body
// would be all "x".
TEST(ResolveAsset, EachLookupGetsItsOwnBuffer) {
  auto first = found(fixture_file_table(), "bazi");
  first.bytes.assign(first.bytes.size(), 'x');
  EXPECT_EQ(text(found(fixture_file_table(), "bazi")), fixture_bytes("bazi.html"));
}

}  // namespace
}  // namespace vesmire
