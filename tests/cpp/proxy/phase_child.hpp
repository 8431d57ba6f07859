// Runs one phase of a window test in a child copy of this test program: the
// child gets the test service's address and certificate and a home of its own,
// so a second phase in the same home is a real restart.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The child's wait status, or -1 when it could not be started.
inline int run_phase_child(const PhaseNames& names, const Service& service, const std::filesystem::path& home,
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
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// The child's exit code, or -1 when it did not exit by itself.
inline int exit_code_of(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace fake
