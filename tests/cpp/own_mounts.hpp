#pragma once
// Runs the current test again in a child copy of this test program that has
// user and mount namespaces of its own (unshare), where it may mount a small
// or read-only file system, or a folder over a system one, without touching
// the machine. The child sees OWN_MOUNTS_PHASE set and does the part that
// needs the mounts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace own_mounts {

inline constexpr const char* PHASE = "OWN_MOUNTS_PHASE";

inline bool in_child() { return std::getenv(PHASE) != nullptr; }

// The wait status of `args` run with `extra` added to the environment; -1
// when it could not be started. `started`, if given, gets its process id.
inline int run_waiting(std::vector<std::string> args, const std::vector<std::string>& extra = {},
                       pid_t* started = nullptr) {
  std::vector<std::string> env_text(extra);
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> env, argv;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  if (started) *started = pid;
  int status = 0;
  while (waitpid(pid, &status, 0) == -1)
    if (errno != EINTR) return -1;
  return status;
}

inline bool available() {
  int status = run_waiting({"unshare", "--user", "--map-root-user", "--mount", "true"});
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the current test in the child with `extra` ("NAME=value") in its
// environment; how it ended, "exit 0" when it passed there.
inline std::string run_this_test(const std::vector<std::string>& extra = {}) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> env(extra);
  env.push_back(std::string(PHASE) + "=1");
  int status = run_waiting({"unshare", "--user", "--map-root-user", "--mount",
                            std::filesystem::read_symlink("/proc/self/exe").string(),
                            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
                           env);
  if (status == -1) return "not started";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "wait status " + std::to_string(status);
}

}  // namespace own_mounts
