#pragma once
// Runs the current test again in a child copy of this test program that has
// user and mount namespaces of its own (unshare), where it may mount a small,
// read-only or FUSE file system, or a folder over a system one, without
// touching the machine. The child sees OWN_MOUNTS_PHASE set and does the part that
// needs the mounts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// How the child is made: a user namespace lets anyone mount a small or FUSE
// file system; a disk's own file system (ext4 on a loop device) only mounts
// for the machine's root, in a mount namespace alone.
enum class As { User, MachineRoot };

inline std::vector<std::string> unshare(As as) {
  if (as == As::MachineRoot) return {"unshare", "--mount"};
  return {"unshare", "--user", "--map-root-user", "--mount"};
}

inline bool available(As as = As::User) {
  if (as == As::MachineRoot && geteuid() != 0) return false;
  std::vector<std::string> args = unshare(as);
  args.push_back("true");
  int status = run_waiting(args);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the child cannot be had on this machine: the test is then skipped,
// and fails under CI, where it must run.
inline bool unavailable(As as = As::User) {
  if (available(as)) return false;
  const char* why = as == As::User ? "no user and mount namespaces on this machine"
                                   : "a disk's file system mounts only for the machine's root";
  if (std::getenv("CI")) ADD_FAILURE() << why;
  [why] { GTEST_SKIP() << why; }();
  return true;
}

// In the child: `at` (a folder or a file) turns read-only where it is.
inline void make_read_only(const std::filesystem::path& at) {
  ASSERT_EQ(::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
}

// Runs the current test in the child with `extra` ("NAME=value") in its
// environment; how it ended, "exit 0" when it passed there.
inline std::string run_this_test(const std::vector<std::string>& extra = {}, As as = As::User) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> env(extra);
  env.push_back(std::string(PHASE) + "=1");
  std::vector<std::string> args = unshare(as);
  args.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  args.push_back(std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name());
  int status = run_waiting(args, env);
  if (status == -1) return "not started";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "wait status " + std::to_string(status);
}

}  // namespace own_mounts
