// Runs one phase of a window test in a child copy of this test program: the
// child gets the test service's address and certificate and a home of its own,
// so a second phase in the same home is a real restart.
#pragma once

#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fake_service.hpp"

extern char** environ;

namespace fake {

struct PhaseNames {
  const char* phase;  // set in the child, so the phase test runs there only
  const char* ca;
  const char* port;
};

// How a child run ended: its wait status, or why it was not started or not
// waited for.
struct ChildEnd {
  int status = 0;
  std::string failure;  // empty when `status` holds
};

inline ChildEnd run_phase_child(const PhaseNames& names, const Service& service, const std::filesystem::path& home,
                                const std::string& test_name) {
  std::vector<std::string> env_text = {
      std::string(names.phase) + "=1",
      std::string(names.ca) + "=" + service.client().ca_file,
      std::string(names.port) + "=" + std::to_string(service.port()),
      "VESMIRE_REMOTE=" + service.origin(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "MESA_SHADER_CACHE_DISABLE=true",
  };
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("VESMIRE_REMOTE=") && !entry.starts_with("XDG_DATA_HOME=") &&
        !entry.starts_with("XDG_CACHE_HOME="))
      env_text.emplace_back(entry);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test_name;
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid;
  if (int failed = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()))
    return {0, "not started (" + self + "): " + strerror(failed)};
  ChildEnd end;
  pid_t waited;
  do waited = waitpid(pid, &end.status, 0);
  while (waited == -1 && errno == EINTR);
  if (waited != pid) end.failure = std::string("not waited for: ") + strerror(errno);
  return end;
}

// How the child ended, in words a failing test can print: "exit 0" for a
// phase that passed.
inline std::string ending_of(const ChildEnd& end) {
  if (!end.failure.empty()) return end.failure;
  const int status = end.status;
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "wait status " + std::to_string(status);
}

}  // namespace fake
