#pragma once
// Runs a built program as a user would start it, with every folder it could
// write to under a scratch home of the test's own, and reports how it ended.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "probe/hang_limit.hpp"

extern char** environ;

namespace program_run {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;  // -1 when it was still running and was stopped
  std::string stdout_text, stderr_text;
};

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every folder the program could write to lies under `home`; `settings` adds
// or replaces variables ("NAME=value", or "NAME" alone to leave it unset),
// and no other VESMIRE_ or XDG_ variable of the test reaches it. Stops the
// program once `done` holds (checked while it runs) or after `limit`.
inline Outcome run_program(const fs::path& program, const fs::path& home, const std::vector<std::string>& settings,
                           const fs::path& cwd, const std::function<bool()>& done = [] { return false; },
                           std::chrono::seconds limit = std::chrono::seconds(120)) {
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

  // Beside the home, not in it: tests look at every file under the home.
  const fs::path out = home.parent_path() / (home.filename().string() + ".program.stdout");
  const fs::path err = home.parent_path() / (home.filename().string() + ".program.stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid;
  Outcome outcome;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data()) == 0) {
    int status = 0;
    pid_t ended = 0;
    if (!vesmire::platform::wait_until([&] { return (ended = waitpid(pid, &status, WNOHANG)) != 0 || done(); }, limit,
                                       std::chrono::milliseconds(50)) ||
        ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.stdout_text = read_text(out);
  outcome.stderr_text = read_text(err);
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

}  // namespace program_run
