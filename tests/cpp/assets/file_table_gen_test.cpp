// The generator run on a scratch folder: what it takes in, and that an unchanged
// folder leaves its outputs alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch folder with an input tree, an output folder and a neighbour
// folder that links lead to. generate() uses whatever web_ and out_ hold when it is called, so a
// test redirects a run by assigning to them.
class FileTableGen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file-table-gen-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    web_ = scratch_ / "web";
    out_ = scratch_ / "out";
    fs::create_directories(web_ / "sub");
    fs::create_directories(scratch_ / "outside");
    write(web_ / "a.txt", "alpha");
    write(web_ / "sub" / "b.js", "export const b = 1;\n");
    write(web_ / fs::u8path("名字.md"), "# 名字\n");
    write(scratch_ / "outside" / "secret.txt", "not for the table");
    // Two links lead out of the input folder, one to a file and one to a folder. "in.txt" stays
    // inside, and "loop" points back at web_ itself, so a walk that followed it unchecked would go
    // round in circles.
    fs::create_symlink(scratch_ / "outside" / "secret.txt", web_ / "out.txt");
    fs::create_directory_symlink(scratch_ / "outside", web_ / "outdir");
    fs::create_symlink("a.txt", web_ / "in.txt");
    fs::create_directory_symlink("..", web_ / "sub" / "loop");
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // The temporary stream is destroyed at the end of the statement, which closes the file before a
  // generator run reads it.
  static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int generate(const std::string& accessor = "scratch_table") {
    // The quotes keep a path or accessor with spaces as one argument. Callers compare the returned
    // status only with 0.
    const std::string cmd = std::string("\"") + VESMIRE_FILE_TABLE_GEN + "\" \"" + web_.string() + "\" \"" +
                            out_.string() + "\" \"" + accessor + "\" 2>/dev/null";
    return std::system(cmd.c_str());
  }
  std::string source() { return read(out_ / "scratch_table.cpp"); }

  fs::path scratch_, web_, out_;
};

TEST_F(FileTableGen, TakesEveryFileButNothingOutsideTheFolder) {
  ASSERT_EQ(generate(), 0);
  const std::string cpp = source();
  // Keys in byte order, names outside printable ASCII as octal escapes.
  const char* keys[] = {"{\"/\"sv,", "{\"/=\"sv,", "{\"/a.txt\"sv,", "{\"/in.txt\"sv,",
                        "{\"/sub/b.js\"sv,", "{\"/\\345\\220\\215\\345\\255\\227.md\"sv,"};
  // Each key must stand after the one before it. The octal escape 345 is the byte 229, above all
  // ASCII, so the non-ASCII name sorts last.
  std::size_t last = 0;
  for (const char* key : keys) {
    const auto pos = cpp.find(key);
    ASSERT_NE(pos, std::string::npos) << key;
    EXPECT_GT(pos, last) << key;
    last = pos;
  }
  // Links that leave the folder and the loop must be absent by name, while "in.txt" is expected
  // above because its target lies inside.
  EXPECT_EQ(cpp.find("out.txt"), std::string::npos);
  EXPECT_EQ(cpp.find("outdir"), std::string::npos);
  EXPECT_EQ(cpp.find("/sub/loop"), std::string::npos);
  EXPECT_NE(cpp.find(".incbin"), std::string::npos);
  EXPECT_NE(cpp.find("const vesmire::FileTable& scratch_table()"), std::string::npos);
}

TEST_F(FileTableGen, RewritesOutputsOnlyWhenTheFolderChanged) {
  ASSERT_EQ(generate(), 0);
  const auto cpp_time = fs::last_write_time(out_ / "scratch_table.cpp");
  const auto bin_time = fs::last_write_time(out_ / "scratch_table.bin");
  const std::string bin = read(out_ / "scratch_table.bin");

  write(web_ / "a.txt", "alpha");  // same bytes, newer file
  ASSERT_EQ(generate(), 0);
  // Equal times show that the outputs were left alone, which a comparison of contents could not
  // tell from an identical rewrite.
  EXPECT_EQ(fs::last_write_time(out_ / "scratch_table.cpp"), cpp_time);
  EXPECT_EQ(fs::last_write_time(out_ / "scratch_table.bin"), bin_time);

  write(web_ / "a.txt", "alpha, changed");
  ASSERT_EQ(generate(), 0);
  EXPECT_NE(read(out_ / "scratch_table.bin"), bin);

  // Kept before the removal, since source() reads the file from disk at each call.
  const std::string before = source();
  fs::remove(web_ / "sub" / "b.js");
  ASSERT_EQ(generate(), 0);
  EXPECT_NE(source(), before);
  EXPECT_EQ(source().find("/sub/b.js"), std::string::npos);
}

// A change recompresses only what changed, yet the blob is byte for byte what a
// run from nothing gives, also when the cache beside it is damaged.
TEST_F(FileTableGen, ReusedFilesGiveTheSameBlobAsAFreshRun) {
  ASSERT_EQ(generate(), 0);
  write(web_ / "a.txt", "alpha, changed");
  write(web_ / "sub" / "c.css", "body { color: red; }\n");
  ASSERT_EQ(generate(), 0);
  const std::string incremental = read(out_ / "scratch_table.bin");

  const fs::path kept = out_;
  // Pointing out_ at an unused folder gives this run no earlier cache to draw on; `kept` remembers
  // the first folder.
  out_ = scratch_ / "fresh";
  ASSERT_EQ(generate(), 0);
  EXPECT_EQ(read(out_ / "scratch_table.bin"), incremental);
  EXPECT_EQ(read(out_ / "scratch_table.cache"), read(kept / "scratch_table.cache"));

  // The list is built before the loop starts, so its third entry, the first 20 bytes of the cache,
  // comes from the undamaged file.
  for (const std::string& bad : {std::string("x 0 999999\n"), std::string("garbage"),
                                read(kept / "scratch_table.cache").substr(0, 20)}) {
    write(kept / "scratch_table.cache", bad);
    // The size of the bad text differs between the first two rounds (11 and 7), so a.txt changes
    // and the run has new work beside the damaged cache.
    write(web_ / "a.txt", "alpha, changed again " + std::to_string(bad.size()));
    out_ = kept;
    ASSERT_EQ(generate(), 0);
    const std::string again = read(kept / "scratch_table.bin");
    // This folder still has the cache of its own last run, so each round compares a damaged cache
    // with an intact one.
    out_ = scratch_ / "fresh";
    ASSERT_EQ(generate(), 0);
    EXPECT_EQ(read(out_ / "scratch_table.bin"), again) << bad;
  }
}

TEST_F(FileTableGen, RefusesBadArguments) {
  EXPECT_NE(generate("not an identifier"), 0);
  EXPECT_NE(generate("9lives"), 0);
  // Changed only after the accessor checks, so each of the three failures has a single cause.
  web_ = scratch_ / "no-such-folder";
  EXPECT_NE(generate(), 0);
}

}  // namespace
