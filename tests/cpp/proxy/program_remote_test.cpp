// The real program with a service-origin override it must refuse: it stops at
// set-up with exit code 101 and says why on standard error. Runs under
// xvfb-run (set-up runs only once the display is open).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "assets/app_config.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Outcome {
  int code = -1;
  std::string stderr_text;
};

Outcome run_program(const std::string& remote) {
  fs::path home = fs::temp_directory_path() / ("proxy-program-" + std::to_string(getpid()));
  fs::create_directories(home);
  std::vector<std::string> env_text = {"VESMIRE_REMOTE=" + remote, "XDG_DATA_HOME=" + (home / "data").string(),
                                       "XDG_CACHE_HOME=" + (home / "cache").string()};
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("VESMIRE_REMOTE=") && !entry.starts_with("XDG_")) env_text.emplace_back(entry);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  fs::path err = home / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>(VESMIRE_PROGRAM), nullptr};
  pid_t pid;
  Outcome outcome;
  if (posix_spawn(&pid, VESMIRE_PROGRAM, &actions, nullptr, argv, env.data()) == 0) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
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
  fs::remove_all(home);
  return outcome;
}

}  // namespace

TEST(ProgramRemote, RefusedOverrideStopsTheProgram) {
  const std::string host(vesmire::config::service_host);
  const std::pair<std::string, std::string> cases[] = {
      {"http://" + host, "VESMIRE_REMOTE 只能指向 https 的 " + host + "\n"},
      {"https://" + host + ".evil.test/", "VESMIRE_REMOTE 只能指向 https 的 " + host + "\n"},
      {"", "VESMIRE_REMOTE 不是合法网址: "},
  };
  for (const auto& [remote, message] : cases) {
    Outcome outcome = run_program(remote);
    EXPECT_EQ(outcome.code, 101) << remote << ": " << outcome.stderr_text;
    EXPECT_TRUE(outcome.stderr_text.starts_with(message)) << remote << ": " << outcome.stderr_text;
  }
}
