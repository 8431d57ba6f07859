// The generated tables hold exactly the files of their folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "assets/decompress.hpp"
#include "assets/file_table.hpp"
#include "assets/resolve_asset.hpp"

// Both accessors are declared here by hand at global scope, so their definitions have to sit
// outside namespace vesmire too; moved inside it, they would no longer link.
const vesmire::FileTable& fixture_file_table();
const vesmire::FileTable& web_file_table();

namespace vesmire {
namespace {

namespace fs = std::filesystem;

// Maps each regular file under the root to its bytes, keyed as the table keys it: "/" plus the
// relative path with forward slashes, so root/shared/a.js becomes "/shared/a.js". Binary mode
// keeps line endings as they are on disk.
std::map<std::string, std::string> files_below(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::string key = "/";
    key += item.path().lexically_relative(root).generic_string();
    files[key] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Compares table and folder in both directions, so a file left out and an entry left over both
// fail. An ASSERT in here ends only this helper, not the test that called it.
void expect_table_holds_folder(const FileTable& table, const fs::path& root) {
  const auto files = files_below(root);
  // With an empty folder the loops over the files would check nothing and pass.
  ASSERT_FALSE(files.empty()) << root;

  std::map<std::string, std::string> entries;
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const FileEntry& e = table.entries[i];
    if (i > 0) {
      // Strictly less, so a repeated key fails as well as a misplaced one. The map filled below
      // would hide a repeat by overwriting it.
      EXPECT_LT(table.entries[i - 1].key, e.key) << "entries must be sorted and unique";
    }
    const auto plain = decompress_entry(e);
    ASSERT_TRUE(plain.has_value()) << e.key;
    entries[std::string(e.key)] = std::string(plain->begin(), plain->end());
  }
  // The two empty entries with no file behind them.
  ASSERT_EQ(entries.count("/"), 1u);
  ASSERT_EQ(entries.count("/="), 1u);
  // The two counts above must come first: operator[] adds an empty string for an absent key, and
  // these checks would then pass without the entry.
  EXPECT_EQ(entries["/"], "");
  EXPECT_EQ(entries["/="], "");
  // Taken out so that the search for entries with no file on disk does not report them.
  entries.erase("/");
  entries.erase("/=");

  for (const auto& [key, bytes] : files) {
    auto it = entries.find(key);
    if (it == entries.end()) {
      ADD_FAILURE() << "missing from the table: " << key;
      continue;
    }
    // Compared inside EXPECT_TRUE so that a failure prints the key and not two whole files.
    EXPECT_TRUE(it->second == bytes) << "bytes differ: " << key;
  }
  for (const auto& [key, bytes] : entries) {
    EXPECT_EQ(files.count(key), 1u) << "in the table but not on disk: " << key;
  }
  // The loops above read the entries directly; this one goes through the table's own lookup.
  for (const auto& [key, bytes] : files) EXPECT_NE(table.find(key), nullptr) << key;
}

TEST(FileTable, FixtureTableHoldsEveryFixtureFile) {
  expect_table_holds_folder(fixture_file_table(), VESMIRE_FIXTURE_WEB_DIR);
  EXPECT_NE(fixture_file_table().find("/shared/coins/\xE6\x9D\xA5\xE6\xBA\x90.md"), nullptr);
}

TEST(FileTable, RealTableHoldsEveryFileOfTheWebFolder) {
  expect_table_holds_folder(web_file_table(), VESMIRE_WEB_DIR);
}

// Every file of the real folder is served with the type its kind should get.
TEST(FileTable, RealFilesGetTheirTypes) {
  // The .md and .webmanifest endings come out as pages.
  const std::map<std::string, std::string> by_ending = {
      {".html", "text/html"},   {".js", "text/javascript"},  {".css", "text/css"},
      {".png", "image/png"},    {".webp", "image/webp"},     {".ico", "image/vnd.microsoft.icon"},
      {".svg", "image/svg+xml"}, {".xml", "text/xml"},       {".txt", "text/plain"},
      {".json", "application/json"}, {".md", "text/html"},  {".webmanifest", "text/html"},
  };
  std::size_t checked = 0;
  for (const FileEntry& e : web_file_table().entries) {
    // Drops the leading "/" of the key, since paths are asked for without it.
    const std::string path(e.key.substr(1));
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    std::string expected;
    // A dot before the last slash belongs to a folder: in "v1.2/readme" the dot is at 2 and the
    // slash at 4, so there is no ending.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
      expected = "text/html";  // no ending: licence files, the entry "/="
    } else if (auto it = by_ending.find(path.substr(dot)); it != by_ending.end()) {
      expected = it->second;
    } else {
      continue;
    }
    if (path.empty()) continue;  // "/" is reached only through "//"
    const auto result = resolve_asset(web_file_table(), path);
    const auto* asset = std::get_if<Asset>(&result);
    ASSERT_NE(asset, nullptr) << e.key;
    EXPECT_EQ(asset->mime, expected) << e.key;
    ++checked;
  }
  // Fails if the skips above left nothing to check.
  EXPECT_GT(checked, 0u);
}

TEST(FileTable, FindMissesCleanly) {
  const FileTable& t = fixture_file_table();
  // The lookup is exact: it adds no slash or ending and drops none. "" sorts before the keys and
  // "/\xFF" after them, so both edges of the table are tried.
  for (std::string_view key : {"", "bazi.html", "/bazi", "/bazi.html/", "/zzz", "/\xFF"}) {
    EXPECT_EQ(t.find(key), nullptr) << key;
  }
  EXPECT_EQ(t.find("/bazi.html")->key, "/bazi.html");
}

}  // namespace
}  // namespace vesmire
