// The real program under odd service-origin overrides and data folders: a
// refused override stops it at set-up with exit code 101, says why on standard
// error and leaves nothing on disk; a running program and its webview write
// only inside the application's folder. Runs under xvfb-run (set-up runs only
// once the display is open).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "assets/app_config.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Outcome {
  int code = -1;  // -1 when it was still running and was stopped
  std::string stderr_text;
};

fs::path scratch_home(const std::string& name) {
  fs::path home = fs::temp_directory_path() / ("proxy-program-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

// Every folder the program could write to lies under `home`; `settings` adds
// or replaces variables ("NAME=value", or "NAME" alone to leave it unset).
// Stops the program once `done` holds (checked while it runs), or after two minutes as a hang detector.
Outcome run_program(const fs::path& home, const std::vector<std::string>& settings, const fs::path& cwd,
                    const std::function<bool()>& done = [] { return false; }) {
  std::vector<std::string> chosen = {
      "HOME=" + (home / "user").string(),          "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_STATE_HOME=" + (home / "state").string(), "MESA_SHADER_CACHE_DISABLE=true",
  };
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  auto setting_names = [&](std::string_view name) {
    return std::any_of(settings.begin(), settings.end(), [&](const std::string& s) { return name_of(s) == name; });
  };
  std::vector<std::string> env_text;
  for (const auto& c : chosen)
    if (!setting_names(name_of(c))) env_text.push_back(c);
  for (const auto& s : settings)
    if (s.find('=') != std::string::npos) env_text.push_back(s);
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e), name = name_of(entry);
    bool ours = setting_names(name) || name == "HOME" || name == "MESA_SHADER_CACHE_DISABLE" ||
                name.starts_with("VESMIRE_") || name.starts_with("XDG_");
    if (!ours) env_text.emplace_back(entry);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  fs::path err = home / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  char* argv[] = {const_cast<char*>(VESMIRE_PROGRAM), nullptr};
  pid_t pid;
  Outcome outcome;
  if (posix_spawn(&pid, VESMIRE_PROGRAM, &actions, nullptr, argv, env.data()) == 0) {
    auto deadline = std::chrono::steady_clock::now() + 120s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (done() || std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  outcome.stderr_text = text.str();
  fs::remove(err);
  return outcome;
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
    fs::remove_all(home);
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
  fs::remove_all(home);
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
  fs::remove_all(home);
}
