// A restart whose program file cannot run comes back with the reason, and
// this process goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../scratch_home.hpp"
#include "platform/replace_process.hpp"

namespace {

namespace fs = std::filesystem;

// Passes replace_process four program paths that cannot be executed and checks the message of the
// error that comes back. A successful call would replace the test process itself, so returning at
// all is part of what is tested.
TEST(ReplaceProcess, AProgramThatCannotRunComesBackWithTheReason) {
  const fs::path dir = fresh_folder("replace-process");
  // Mode 0644 lacks the execute bit and 0755 has it, so the second file gets past the permission
  // check and is refused for its content.
  auto file = [&](const char* name, const char* text, fs::perms perms) {
    fs::path path = dir / name;
    std::ofstream(path) << text;
    fs::permissions(path, perms);
    return path.string();
  };
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "missing").string(), "找不到程序文件"},
      {file("not-executable", "\x7f" "ELF", fs::perms(0644)), "没有执行权限"},
      {file("not-a-program", "neither ELF nor a script", fs::perms(0755)), "不是本机能运行的程序"},
      {(dir / std::string(300, 'n')).string(), "文件名太长。"},
  };
  for (const auto& [program, why] : cases) {
    SCOPED_TRACE(program);
    vesmire::Error error = vesmire::platform::replace_process(program);
    EXPECT_EQ(error.message, "无法启动 " + program + "：" + why);
  }
  fs::remove_all(dir);
}

}  // namespace
