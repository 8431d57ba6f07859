// The lock that keeps one run of the program per data folder: refused while
// another process holds it, free once that process has ended however it
// ended, not kept by a program the holder started, and free for the new
// version an update restarts into.
#include "platform/folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../child_group.hpp"
#include "../scratch_home.hpp"
#include "platform/replace_process.hpp"

extern char** environ;

using vesmire::platform::FolderHold;
using vesmire::platform::hold_folder;
namespace fs = std::filesystem;

namespace {

fs::path scratch_folder(const std::string& name) {
  return fresh_folder("folder-lock-" + name);
}

// A process that holds the folder's lock (and, asked to, has started a
// program of its own that goes on running) until the test ends it. It leads
// a group of its own, so that what it started ends with it however the test
// leaves.
struct Holder {
  ChildGroup process;
  pid_t started = -1;  // the program it started, if any
  FolderHold held{};
};

Holder start_holder(const fs::path& dir, bool start_a_program) {
  int report[2];
  if (pipe(report) != 0) return {};
  Holder holder;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(report[0]);
    FolderHold held = hold_folder(dir);
    pid_t started = -1;
    if (start_a_program) {
      char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
      if (posix_spawnp(&started, "sleep", nullptr, nullptr, argv, environ) != 0) started = -1;
    }
    if (write(report[1], &held, sizeof held) != sizeof held || write(report[1], &started, sizeof started) < 0) _exit(1);
    close(report[1]);
    if (start_a_program) _exit(0);  // the program it started stays
    pause();
    _exit(0);
  }
  // Both sides set the group, so that it holds whichever runs first.
  if (pid > 0) setpgid(pid, pid);
  holder.process = ChildGroup(pid);
  close(report[1]);
  if (read(report[0], &holder.held, sizeof holder.held) != sizeof holder.held ||
      read(report[0], &holder.started, sizeof holder.started) != sizeof holder.started)
    holder.held = FolderHold::Unknown;
  close(report[0]);
  return holder;
}

void end_process(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(FolderLock, RefusedWhileAnotherProcessHoldsItAndFreeOnceItIsKilled) {
  fs::path dir = scratch_folder("killed");
  Holder holder = start_holder(dir, false);
  ASSERT_EQ(holder.held, FolderHold::Ours);
  EXPECT_EQ(hold_folder(dir), FolderHold::Elsewhere);
  EXPECT_EQ(hold_folder(dir), FolderHold::Elsewhere) << "a refusal is no hold";
  // A crash leaves nothing stale behind.
  holder.process.end_all();
  EXPECT_EQ(hold_folder(dir), FolderHold::Ours);
  EXPECT_EQ(hold_folder(dir), FolderHold::Ours) << "the same process holds it on";
  remove_home(dir);
}

TEST(FolderLock, AProgramTheHolderStartedDoesNotKeepIt) {
  fs::path dir = scratch_folder("started");
  Holder holder = start_holder(dir, true);
  ASSERT_EQ(holder.held, FolderHold::Ours);
  ASSERT_GT(holder.started, 0) << "sleep did not start";
  ASSERT_TRUE(holder.process.wait(std::chrono::seconds(30))) << "the holder did not end";
  // The spawn returned once the program's memory was replaced, a moment
  // before its exec closed what the holder marked close-on-exec: ask again
  // until then. The limit only ends a hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  FolderHold now;
  while ((now = hold_folder(dir)) == FolderHold::Elsewhere && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(now, FolderHold::Ours);
  end_process(holder.started);
  remove_home(dir);
}

TEST(FolderLock, TheProgramAnUpdateRestartsIntoTakesItAnew) {
  fs::path dir = scratch_folder("restart");
  // The new version stands in: it takes the same lock as util-linux's flock does.
  const fs::path program = dir / "new-version";
  std::ofstream(program) << "#!/bin/sh\nexec flock -n \"$(dirname \"$0\")/running.lock\" true\n";
  fs::permissions(program, fs::perms::owner_all);
  pid_t pid = fork();
  if (pid == 0) {
    if (hold_folder(dir) != FolderHold::Ours) _exit(3);
    vesmire::platform::replace_process(program.string());
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  remove_home(dir);
}

TEST(FolderLock, AFolderThatCannotHoldTheLockFileIsUnknown) {
  EXPECT_EQ(hold_folder(fs::temp_directory_path() / "folder-lock-missing" / "below"), FolderHold::Unknown);
}

TEST(FolderLock, AStartRefusedReadsTheScriptTheHolderNoted) {
  fs::path dir = scratch_folder("script");
  EXPECT_EQ(vesmire::platform::script_noted_in(dir), std::nullopt) << "nothing noted before any run";
  ASSERT_EQ(hold_folder(dir), FolderHold::Ours);
  for (std::uint8_t traditional : {1, 0, 1}) {
    vesmire::platform::note_script_in_held_folders(std::atomic<std::uint8_t>{traditional});
    EXPECT_EQ(vesmire::platform::script_noted_in(dir), traditional);
  }
}
