// A test's scratch home is its own: never a folder an earlier process left.
#include "scratch_home.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(ScratchHome, IsNewAndEmptyWhereAnEarlierProcessOfThisIdLeftItsFolder) {
  // What an earlier process with this process's id left behind.
  const fs::path left = fs::temp_directory_path() / ("scratch-home-test-" + std::to_string(::getpid()));
  fs::create_directories(left / "下载" / "小盘");
  std::ofstream(left / "running.lock") << "1";

  const fs::path first = use_scratch_home("scratch-home-test");
  const fs::path second = fresh_folder("scratch-home-test");
  for (const fs::path& home : {first, second}) {
    SCOPED_TRACE(home);
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_NE(home, left);
  }
  EXPECT_NE(first, second);
  const char* data = std::getenv("XDG_DATA_HOME");
  EXPECT_EQ(data ? data : "", (first / "data").string());

  for (const fs::path& folder : {left, first, second}) remove_home(folder);
}

TEST(ScratchHome, AFolderThatCannotBeMadeIsAnError) {
  EXPECT_THROW(fresh_folder("not-made/below"), fs::filesystem_error);
}

}  // namespace
