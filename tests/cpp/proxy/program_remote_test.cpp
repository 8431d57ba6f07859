// The real program under odd service-origin overrides and data folders: a
// refused override stops it at set-up with exit code 101, says why on standard
// error and leaves nothing on disk; a running program and its webview write
// only inside the application's folder. Runs under xvfb-run (set-up runs only
// once the display is open).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "../scratch_home.hpp"
#include "../run_program.hpp"
#include "assets/app_config.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using program_run::Outcome;

namespace {

fs::path scratch_home(const std::string& name) {
  return fresh_folder("proxy-program-" + name);
}

Outcome run_program(const fs::path& home, const std::vector<std::string>& settings, const fs::path& cwd,
                    const std::function<bool()>& done = [] { return false; }) {
  return program_run::run_program(VESMIRE_PROGRAM, home, settings, cwd, done);
}

// Every file under `root`, relative to it.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    if (!it->is_directory()) files.push_back(fs::relative(it->path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

bool has_file_named(const fs::path& root, const std::string& name) {
  for (const auto& file : files_under(root))
    if (fs::path(file).filename() == name) return true;
  return false;
}

// The webview writes its HSTS store soon after it starts: by then the
// network side of the webview has laid out its folders.
constexpr const char* HSTS_STORE = "hsts-storage.sqlite";

}  // namespace

TEST(ProgramRemote, RefusedOverrideStopsTheProgramAndLeavesNothing) {
  const std::string host(vesmire::config::service_host);
  const std::string long_host = std::string(60, 's') + "." + std::string(60, 's') + "." + std::string(60, 's') + "." +
                                std::string(60, 's') + "." + host;
  const std::pair<std::string, std::string> cases[] = {
      {"http://" + host, "VESMIRE_REMOTE 只能指向 https 的 " + host + "\n"},
      {"https://" + host + ".evil.test/", "VESMIRE_REMOTE 只能指向 https 的 " + host + "\n"},
      {"", "VESMIRE_REMOTE 不是合法网址: "},
      // Too long to name the cookie file, whose saves would all fail.
      {"https://" + long_host + "/", "VESMIRE_REMOTE 的主机名太长，无法用作 cookie 文件名\n"},
  };
  for (const auto& [remote, message] : cases) {
    fs::path home = scratch_home("refused");
    Outcome outcome = run_program(home, {"VESMIRE_REMOTE=" + remote}, home);
    EXPECT_EQ(outcome.code, 101) << remote << ": " << outcome.stderr_text;
    EXPECT_TRUE(outcome.stderr_text.starts_with(message)) << remote << ": " << outcome.stderr_text;
    // Set-up stops at the override: no data folder, nothing at all.
    EXPECT_EQ(files_under(home), std::vector<std::string>{}) << remote;
    EXPECT_FALSE(fs::exists(home / "data")) << remote;
    remove_home(home);
  }
}

TEST(ProgramRemote, EveryFileItWritesLivesInTheApplicationFolder) {
  fs::path home = scratch_home("files");
  const fs::path app_dir = fs::path("data") / vesmire::config::identifier;
  Outcome outcome = run_program(home, {}, home, [&] { return has_file_named(home, HSTS_STORE); });
  EXPECT_EQ(outcome.code, -1) << "it should still have been running: " << outcome.stderr_text;
  EXPECT_TRUE(has_file_named(home / app_dir, HSTS_STORE)) << "the HSTS store is outside the application folder";
  std::vector<std::string> files = files_under(home);
  EXPECT_FALSE(files.empty());
  for (const auto& file : files) EXPECT_TRUE(file.starts_with(app_dir.string() + "/")) << file;
  remove_home(home);
}

TEST(ProgramRemote, ARelativeDataHomeIsIgnored) {
  fs::path home = scratch_home("relative");
  fs::create_directories(home / "work");
  Outcome outcome =
      run_program(home, {"XDG_DATA_HOME=relative"}, home / "work", [&] { return has_file_named(home, HSTS_STORE); });
  EXPECT_EQ(outcome.code, -1) << "it should still have been running: " << outcome.stderr_text;
  EXPECT_FALSE(fs::exists(home / "work" / "relative"));
  const fs::path app_dir = home / "user" / ".local" / "share" / vesmire::config::identifier;
  EXPECT_TRUE(has_file_named(app_dir, HSTS_STORE));
  remove_home(home);
}
